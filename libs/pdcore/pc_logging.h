/* Logging: the log state, its option list, the interface-call trace and
 * the dump helpers.  Messages belong to numbered classes; a message of level
 * n is written when its class's level in the current row is at least n. */
#ifndef PC_LOGGING_H
#define PC_LOGGING_H

#include <cstdarg>
#include <cstdio>

#include "pc_core.h"
#include "pc_util.h"

/* log classes (keywords of pdf_protoclass_keylist) */
typedef enum {
    trc_other = 0,
    trc_api = 1,
    trc_encoding = 2,
    trc_digsig = 3,
    trc_filesearch = 4,
    trc_font = 5,
    trc_image = 6,
    trc_memory = 7,
    trc_optlist = 8,
    trc_kwob = 9,
    trc_qxi = 10,
    trc_resource = 11,
    trc_shadow = 12,
    trc_text = 13,
    trc_textflow = 14,
    trc_table = 15,
    trc_user = 16,
    trc_warning = 17,
    trc_wordfinder = 18,
    trc_xmp = 19,
    trc_zones = 20
} pdc_logg_class;

#define PDC_CLASSLIST_SIZE 32   /* entries per level row */
#define PDC_CLASSLIST_SAVE 10   /* level rows (save/restore depth) */
#define PDC_LOGG_NCLASSES 21    /* classes with a keyword */

/* class names (matched without regard to case) and string forms */
extern const pdc_keyconn pdf_protoclass_keylist[];
extern const pdc_keyconn pdc_strform_keylist[];

struct pdc_loggdef_s {
    pdc_bool enabled;
    char *filename;         /* "stdout"/"stderr" name the standard streams */
    int fromenviron;        /* 0; -1 until FOLVEXLOGFILE is applied; then 1 */
    pdc_bool header;
    pdc_bool flush;
    FILE *fp;               /* NULL in flush mode */
    pdc_strform_kind strform;
    int maxchar;
    int sri;                /* current row of classlist */
    char classlist[PDC_CLASSLIST_SAVE][PDC_CLASSLIST_SIZE];
    pdc_bool classapi;      /* levels are exactly api=1 warning=1 */
};

void pdc_set_logg_options(pdc_core *pdc, const char *optlist);
void pdc_logg_enable(pdc_core *pdc, pdc_bool enable);

void pdc_logg(pdc_core *pdc, const char *fmt, ...);
void pdc_logg_cond(pdc_core *pdc, int level, int pclass, const char *fmt, ...);
pdc_bool pdc_logg_is_enabled(pdc_core *pdc, int level, int pclass);
int pdc_logg_getlevel(pdc_core *pdc, int pclass);

/* interface-call entry and exit */
/* true once the logging environment has been read and API calls are not
 * traced: an entry then needs no trace */
pdc_bool pdc_api_untraced(pdc_core *pdc);
pdc_bool pdc_enter_api_logg(pdc_core *pdc, const char *funame,
                            pdc_bool enter_api, const char *fmt, va_list args);
void pdc_logg_exit_api(pdc_core *pdc, pdc_bool cleanup, const char *fmt, ...);

/* str rendered for the log (temporary memory) */
const char *pdc_print_loggstring(pdc_core *pdc, const char *str, int len);

/* dumps (written only while logging is on) */
void pdc_logg_bitarr(pdc_core *pdc, const char *msg, const char *bitarr,
                     int nbit);
void pdc_logg_hexdump(pdc_core *pdc, const char *msg, const char *prefix,
                      const char *text, int tlen);
void pdc_logg_unichar(pdc_core *pdc, int unichar, pdc_bool kfill,
                      pdc_bool newline);
void pdc_logg_unitext(pdc_core *pdc, pdc_ushort *ustext, int len,
                      pdc_bool newline);

void pdc_delete_logg(pdc_core *pdc);

#endif /* PC_LOGGING_H */
