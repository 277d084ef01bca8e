/* Hypertext parts of the document writer: the document information
 * dictionary.
 *
 * The client's entries hang from the library context as a list, newest
 * first; document begin feeds their keys into the document digest and
 * document end writes them, followed by the dates and the producer entry,
 * as the information dictionary. */

#include <cstdio>
#include <cstring>

#include "p_hyper.h"
#include "p_font.h"
#include "p_util.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_util.h"

/* ---- document information ------------------------------------------------- */

/* the product as the producer entry names it */
static const char pdf_info_product[] = "Folvex Vosk";
static const char pdf_info_version[] = "7.0.5";
static const char pdf_info_suffix[] = "";
static const char pdf_info_platform[] = "Linux";

/* the keys the library writes itself or that belong to left-out features */
static const char *const forbidden_keys[] = {
    "Producer",
    "CreationDate",
    "ModDate",
    "GTS_PDFXVersion",
    "GTS_PDFXConformance",
    "ISO_PDFEVersion"
};

/* the only values of the key "Trapped" */
static const char *const trapped_values[] = { "True", "False", "Unknown" };

/* raises errnum and frees the owned strings a and b once the message,
 * which may quote them, has been built */
static void info_raise_and_free(PDF *p, int errnum, const char *parm1,
                                const char *parm2, char *a, char *b)
{
    bool thrown = pdc_try(p->pdc, [&] {
        pdc_error(p->pdc, errnum, parm1, parm2, NULL, NULL);
    });
    pdc_free(p->pdc, a);
    pdc_free(p->pdc, b);
    if (thrown)
        pdc_rethrow(p->pdc);
}

void pdf__set_info(PDF *p, const char *key, const char *value, int len)
{
    static const char fn[] = "pdf__set_info";
    pdc_core *pdc = p->pdc;

    if (key == NULL || *key == 0) {
        pdc_error(pdc, 1100, "key", NULL, NULL, NULL);
        return;
    }

    /* NULL counts as empty; 0 means up to the NUL */
    len = pdc_check_text_length(pdc, &value, len, PDF_MAX_INFOVALUE);
    if (len < 0)
        return;

    /* the key is checked in its converted form: that is the form written */
    char *key_buf = pdf_convert_name(p, key, 0, 0);
    if (key_buf == NULL || *key_buf == 0) {
        info_raise_and_free(p, 1100, "key", NULL, key_buf, NULL);
        return;
    }
    for (const char *forbidden : forbidden_keys) {
        if (std::strcmp(key_buf, forbidden) == 0) {
            info_raise_and_free(p, 1110, "key", key_buf, key_buf, NULL);
            return;
        }
    }

    char *val_buf = NULL;
    int vallen = 0;
    if (pdc_try(pdc, [&] {
            pdf_get_hypertextencoding_param(p, NULL);
            val_buf = pdf_convert_hypertext(p, value, len,
                                            p->hypertextformat,
                                            p->hypertextencoding,
                                            p->hypertextcodepage, &vallen,
                                            pdc_false, pdc_true);
        })) {
        pdc_free(pdc, key_buf);
        pdc_rethrow(pdc);
        return;
    }
    if (val_buf == NULL || vallen <= 0) {
        info_raise_and_free(p, 1100, "value", NULL, key_buf, val_buf);
        return;
    }

    if (std::strcmp(key_buf, "Trapped") == 0) {
        bool known = false;
        for (const char *word : trapped_values)
            if ((size_t) vallen == std::strlen(word) &&
                std::memcmp(val_buf, word, (size_t) vallen) == 0)
                known = true;
        if (!known) {
            info_raise_and_free(p, 1206, val_buf, key_buf, key_buf,
                                val_buf);
            return;
        }
    }

    pdf_info *info = pdf_have_infokey(p, key_buf);
    if (info != NULL) {
        /* the entry keeps its place; only its value changes */
        pdc_free(pdc, key_buf);
        pdc_free(pdc, info->value);
        info->value = val_buf;
        info->vallen = vallen;
        return;
    }

    if (pdc_try(pdc, [&] {
            info = (pdf_info *) pdc_malloc(pdc, sizeof(pdf_info), fn);
        }) || info == NULL) {
        pdc_free(pdc, key_buf);
        pdc_free(pdc, val_buf);
        pdc_rethrow(pdc);
        return;
    }
    info->key = key_buf;
    info->value = val_buf;
    info->vallen = vallen;
    info->next = p->userinfo;
    p->userinfo = info;
}

pdf_info *pdf_have_infokey(PDF *p, const char *key)
{
    if (key == NULL)
        return NULL;
    for (pdf_info *info = p->userinfo; info != NULL; info = info->next)
        if (std::strcmp(info->key, key) == 0)
            return info;
    return NULL;
}

void pdf_feed_digest_info(PDF *p)
{
    for (pdf_info *info = p->userinfo; info != NULL; info = info->next)
        pdc_update_digest(p->out, (unsigned char *) info->key,
                          (unsigned) std::strlen(info->key));
}

pdc_id pdf_write_info(PDF *p, pdc_bool moddate)
{
    pdc_output *out = p->out;
    char time_str[PDC_TIME_SBUF_SIZE];
    char producer[256];

    pdc_logg_cond(p->pdc, 1, trc_api, "[Full product name: \"%s\"]\n",
                  pdf_info_product);

    pdc_id info_id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<<");

    for (pdf_info *info = p->userinfo; info != NULL; info = info->next) {
        pdc_put_pdfname(out, info->key, std::strlen(info->key));
        pdc_puts(out, " ");
        if (std::strcmp(info->key, "Trapped") == 0)
            pdc_put_pdfname(out, info->value, (size_t) info->vallen);
        else
            pdc_put_pdfstring(out, info->value, info->vallen);
        pdc_puts(out, "\n");
    }

    pdc_get_timestr(time_str, pdc_false);
    pdc_puts(out, "/CreationDate ");
    pdc_put_pdfstring(out, time_str, (int) std::strlen(time_str));
    pdc_puts(out, "\n");
    if (moddate) {
        pdc_puts(out, "/ModDate ");
        pdc_put_pdfstring(out, time_str, (int) std::strlen(time_str));
        pdc_puts(out, "\n");
    }

    const char *binding = p->pdc->binding;
    if (binding != NULL && *binding != 0)
        std::snprintf(producer, sizeof producer, "%s %s%s (%s/%s)",
                      pdf_info_product, pdf_info_version, pdf_info_suffix,
                      binding, pdf_info_platform);
    else
        std::snprintf(producer, sizeof producer, "%s %s%s (%s)",
                      pdf_info_product, pdf_info_version, pdf_info_suffix,
                      pdf_info_platform);
    pdc_puts(out, "/Producer ");
    pdc_put_pdfstring(out, producer, (int) std::strlen(producer));
    pdc_puts(out, "\n");

    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    return info_id;
}

void pdf_cleanup_info(PDF *p)
{
    pdf_info *info = p->userinfo;

    while (info != NULL) {
        pdf_info *next = info->next;
        pdc_free(p->pdc, info->key);
        pdc_free(p->pdc, info->value);
        pdc_free(p->pdc, info);
        info = next;
    }
    p->userinfo = NULL;
}
