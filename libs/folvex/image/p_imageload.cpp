/* Image loading: the type keyword or detection, the load options and
 * their per-type rules, the hand-off to a reader, the error policy. */
#include "p_image.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "p_color.h"
#include "p_document.h"
#include "p_extgstate.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_resource.h"
#include "pc_util.h"

/* ---- keyword tables ----------------------------------------------------- */

/* the type names in messages and in the log, indexed by pdf_image_type */
static const char *const pdf_image_typenames[] = {
    "AUTO", "BMP", "CCITT", "GIF", "JPEG", "JPEG2000", "PNG", "RAW", "TIFF"
};

/* alternative extensions of an "auto" file that is not found, in the order
 * they are tried */
static const char *const pdf_extension_names[] = {
    ".bmp", ".ccitt", ".g3", ".g4", ".fax", ".gif", ".jpg", ".jpeg", ".jpx",
    ".jp2", ".jpf", ".jpm", ".j2k", ".png", ".raw", ".tif", ".tiff"
};
// The count comes from the array itself, so a new extension joins the search loop in
// pdf__load_image without another edit. It has to fit, with its terminating null, into the 16
// spare bytes of that function's name buffer.
#define PDF_N_EXTENSIONS \
    ((int) (sizeof pdf_extension_names / sizeof pdf_extension_names[0]))

// The bpc option accepts keywords only, so these five depths are the complete set of legal values;
// bpc=3 already fails in the option parser.
static const pdc_keyconn pdf_bpcvalues[] = {
    {"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"16", 16}, {NULL, 0}
};

static const pdc_keyconn pdf_compvalues[] = {
    {"1", 1}, {"3", 3}, {"4", 4}, {NULL, 0}
};

static const pdc_keyconn pdf_reftype_keys[] = {
    {"direct", pdf_ref_direct},
    {"fileref", pdf_ref_file},
    {"url", pdf_ref_url},
    {NULL, 0}
};

/* the options of a load */
extern const pdc_defopt pdf_open_image_options[] = {
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"bitreverse", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"bpc", pdc_integerlist, pdc_optflag_keywordsonly, 1, 1, 0.0, 0.0,
     pdf_bpcvalues},
    {"components", pdc_integerlist, pdc_optflag_keywordsonly, 1, 1, 0.0, 0.0,
     pdf_compvalues},
    {"height", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, NULL},
    {"width", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, NULL},
    {"honoriccprofile", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     NULL},
    {"iccprofile", pdc_iccprofilehandle, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     NULL},
    {"colorize", pdc_colorhandle, pdc_optflag_yieldprev1, 1, 1, 0.0, 0.0,
     NULL},
    {"mask", pdc_booleanlist, pdc_optflag_yieldprev2, 1, 1, 0.0, 0.0, NULL},
    {"honorclippingpath", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0,
     0.0, NULL},
    {"clippingpathname", pdc_stringlist, pdc_optflag_refused, 1, 1, 1.0,
     255.0, NULL},
    {"ignoremask", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"ignoreorientation", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"imagewarning", pdc_booleanlist, pdc_optflag_deprecated, 1, 1, 0.0, 0.0,
     NULL},
    {"inline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"interpolate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"invert", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"jpegoptimize", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"passthrough", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"K", pdc_integerlist, 0, 1, 1, -1.0, 1.0, NULL},
    {"masked", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, NULL},
    {"page", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, NULL},
    {"renderingintent", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_renderingintent_pdfkeylist},
    {"reftype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_reftype_keys},
    {"template", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"iconname", pdc_stringlist, 0, 1, 1, 1.0, 127.0, NULL},
    {"OPI-1.3", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0, 255.0, NULL},
    {"OPI-2.0", pdc_stringlist, pdc_optflag_refused | pdc_optflag_yieldprev1,
     1, 1, 0.0, 255.0, NULL},
    {"metadata", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0, 255.0,
     NULL},
    {"layer", pdc_layerhandle, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist},
    PDC_OPT_TERMINATE
};

/* ---- type detection of this edition ------------------------------------- */

pdc_bool pdf_is_JPX_file(PDF *p, pdc_file *fp)
{
    (void) p;
    (void) fp;
    // With this constant answer detect_type cannot return pdf_img_jpeg2000. Under "auto" such a
    // file ends as an unknown type with message 2434, and only the explicit type keyword leads to
    // message 2032.
    return pdc_false;
}

/* ---- loading ------------------------------------------------------------ */

/* a failed load: the slot is released, then the policy decides.  An
 * output that refused bytes while the image was written is no fault of the
 * image: that failure is never soft. */
static int load_failed(PDF *p, int im, pdc_bool verbose)
{
    // Callers pass -1 while no slot has been taken yet, for example when the file name is too long
    // or the file is not found.
    if (im >= 0)
        pdf_cleanup_image(p, im);
    // This has to come before the policy test: with a soft policy the function would otherwise
    // return -1 and hide the output failure.
    if (p->out != NULL)
        pdc_check_output(p->out);
    // The caller, or the function it called, must have recorded a message before coming here. With
    // verbose set it is raised as an exception; otherwise it stays recorded and the client just
    // sees -1.
    if (verbose)
        pdc_rethrow(p->pdc);
    return -1;
}

/* opens an image file through the file search */
static pdc_file *open_image_file(PDF *p, const char *name,
                                 const char *qualifier)
{
    return pdc_fsearch_fopen(p->pdc, name, NULL, qualifier, PDC_FILE_BINARY);
}

/* the detection tests in their order; pdf_img_auto when none matches */
static pdf_image_type detect_type(PDF *p, pdc_file *fp)
{
    pdf_tiff_info tiff;

    std::memset(&tiff, 0, sizeof tiff);
    // The first match wins, so the order matters if two tests could accept the same data. All
    // tests share one file handle and nothing here rewinds it between them, so a new test must not
    // count on the read position it finds.
    if (pdf_is_BMP_file(p, fp))
        return pdf_img_bmp;
    if (pdf_is_GIF_file(p, fp))
        return pdf_img_gif;
    if (pdf_is_PNG_file(p, fp))
        return pdf_img_png;
    // The TIFF test needs a place for its findings, but only the yes or no is used here; the
    // contents of tiff are dropped on return.
    if (pdf_is_TIFF_file(p, fp, &tiff, pdc_true))
        return pdf_img_tiff;
    if (pdf_is_JPEG_file(p, fp))
        return pdf_img_jpeg;
    if (pdf_is_JPX_file(p, fp))
        return pdf_img_jpeg2000;
    return pdf_img_auto;
}

/* what the options and the reader of a type need to know about it */
static pdc_bool can_reference(pdf_image_type t)
{
    // The same set decides two things: which types may stay outside the document as a reference,
    // and which may be written inline. A type added here gets both abilities, and pdf__load_image
    // then also skips the file search for its references.
    return t == pdf_img_ccitt || t == pdf_img_jpeg || t == pdf_img_raw;
}

/* Applies the options to the slot (the loading sequence's option rules).
 * Returns 0, or the number of a load failure whose message is set. */
static int apply_load_options(PDF *p, pdf_image *image, pdf_image_type type,
                              pdc_resopt *resopts, int *colorize,
                              pdc_bool *templ)
{
    pdc_core *pdc = p->pdc;
    // The type is settled by now: "auto" has either been replaced by the detected type or ended
    // the load. The name therefore shows the real type in the warnings below.
    const char *tname = pdf_image_typenames[type];
    int ival;
    pdc_bool bval;

    // A reference that the type does not support is no failure: after the warning the image is
    // loaded as direct data. This must be settled first, because the geometry, bitreverse and
    // inline rules below all read image->reference.
    if (pdc_get_optvalues("reftype", resopts, &ival, NULL)) {
        image->reference = (pdf_ref_type) ival;
        if (ival != pdf_ref_direct && !can_reference(type)) {
            pdc_warning(pdc, 2428, "reftype", tname, 0, 0);
            image->reference = pdf_ref_direct;
        }
    }
    pdc_bool byref =
        type == pdf_img_jpeg && image->reference != pdf_ref_direct;
    // These are the cases in which bpc and components have to come from the client: raw data, and
    // a JPEG that is only referred to. For CCITT both are fixed at 1 later, so the options draw a
    // warning there.
    pdc_bool geom = type == pdf_img_raw || byref;

    if (pdc_get_optvalues("bpc", resopts, &image->bpc, NULL)) {
        if (!geom)
            pdc_warning(pdc, 2430, "bpc", tname, 0, 0);
        // The 16-bit limit holds for each type, including those for which the option has just
        // drawn a warning. Compatibility 14 with bpc=16 gives load failure 1432, while 15 passes.
        if (image->bpc == 16 && p->compatibility < 15) {
            pdc_set_errmsg(pdc, 1432, "bpc=16",
                           pdc_get_pdfversion(pdc, p->compatibility), 0, 0);
            return 1432;
        }
    }
    if (pdc_get_optvalues("components", resopts, &image->components, NULL) &&
        !geom)
        pdc_warning(pdc, 2430, "components", tname, 0, 0);

    // Height and width are also meaningful for CCITT, in contrast to bpc and components, so the
    // set of accepted types is one wider here.
    pdc_bool pixgeom = geom || type == pdf_img_ccitt;
    if (pdc_get_optvalues("height", resopts, &image->height_pixel, NULL) &&
        !pixgeom)
        pdc_warning(pdc, 2430, "height", tname, 0, 0);
    if (pdc_get_optvalues("width", resopts, &image->width_pixel, NULL) &&
        !pixgeom)
        pdc_warning(pdc, 2430, "width", tname, 0, 0);

    // Only a true value draws the warning, so bitreverse=false is accepted silently for all types.
    // For CCITT the option counts only if the data is embedded, not referenced.
    if (pdc_get_optvalues("bitreverse", resopts, &image->bitreverse, NULL) &&
        image->bitreverse &&
        !(type == pdf_img_ccitt && image->reference == pdf_ref_direct))
        pdc_warning(pdc, 2430, "bitreverse", tname, 0, 0);

    pdc_get_optvalues("colorize", resopts, colorize, NULL);

    if (pdc_get_optvalues("ignoremask", resopts, &image->ignoremask, NULL) &&
        (type == pdf_img_bmp || type == pdf_img_ccitt || type == pdf_img_raw))
        pdc_warning(pdc, 2428, "ignoremask", tname, 0, 0);

    if (pdc_get_optvalues("ignoreorientation", resopts, &image->ignoreorient,
                          NULL) &&
        type != pdf_img_tiff)
        pdc_warning(pdc, 2428, "ignoreorientation", tname, 0, 0);

    if (pdc_get_optvalues("inline", resopts, &image->doinline, NULL) &&
        image->doinline) {
        // The two tests differ only in the message: the type can never be inline, or it could be
        // but is a reference here. Either way doinline is cleared, and the template and iconname
        // rules below as well as the later scope check rely on that final value.
        if (!can_reference(type)) {
            pdc_warning(pdc, 2428, "inline", tname, 0, 0);
            image->doinline = pdc_false;
        } else if (image->reference != pdf_ref_direct) {
            pdc_warning(pdc, 2430, "inline", tname, 0, 0);
            image->doinline = pdc_false;
        }
    }

    pdc_get_optvalues("interpolate", resopts, &image->interpolate, NULL);
    pdc_get_optvalues("invert", resopts, &image->invert, NULL);
    pdc_get_optvalues("jpegoptimize", resopts, &image->jpegoptimize, NULL);
    pdc_get_optvalues("passthrough", resopts, &image->passthrough, NULL);

    if (pdc_get_optvalues("K", resopts, &image->K, NULL) &&
        type != pdf_img_ccitt)
        pdc_warning(pdc, 2430, "K", tname, 0, 0);

    pdc_get_optvalues("mask", resopts, &image->imagemask, NULL);

    if (pdc_get_optvalues("masked", resopts, &ival, NULL)) {
        const pdf_image *mimage = &p->images[ival];
        // Clients that work with handles starting at 1 must see their own number in the message:
        // slot 4 is shown as 5 if hastobepos is set, otherwise as 4.
        const char *shown =
            pdc_errprintf(pdc, "%d", pdc->hastobepos ? ival + 1 : ival);

        image->mask = ival;
        // A mask must be a live image in a single strip. At compatibility 13 it must also be a
        // stencil mask with 1 bit, so an 8-bit gray mask fails there with 2432 but gets past this
        // test at 14.
        if (!mimage->in_use || mimage->strips != 1 ||
            (p->compatibility == 13 &&
             (!mimage->imagemask || mimage->bpc != 1))) {
            pdc_set_errmsg(pdc, 2432, "masked", shown, 0, 0);
            return 2432;
        }
        pdf_colorspacetype mt =
            (pdf_colorspacetype) pdf_get_image_colorspace(p, ival);
        if (mt == NoColor) {
            pdc_set_errmsg(pdc, 2432, "masked", shown, 0, 0);
            return 2432;
        }
        // Of the remaining colour spaces only DeviceGray can serve as a mask. An RGB image, for
        // instance, fails with 2406, and the message names the mask's file, not the file being
        // loaded.
        if (mt != NoColor && mt != DeviceGray) {
            pdc_set_errmsg(pdc, 2406, pdf_get_image_filename(p,
                           &p->images[ival]), 0, 0, 0);
            return 2406;
        }
    }

    if (pdc_get_optvalues("renderingintent", resopts, &ival, NULL))
        image->ri = ival;

    if (pdc_get_optvalues("page", resopts, &image->page, NULL) &&
        type != pdf_img_tiff) {
        // Page 1 of a single-page type is the image itself, so asking for it is merely pointless
        // and draws a warning. Page 3 of a PNG does not exist and fails the load with 2402.
        if (image->page == 1) {
            pdc_warning(pdc, 2428, "page", tname, 0, 0);
        } else {
            pdc_set_errmsg(pdc, 2402, pdc_errprintf(pdc, "%d", image->page),
                           tname, pdf_get_image_filename(p, image), 0);
            return 2402;
        }
    }

    if (pdc_get_optvalues("template", resopts, &bval, NULL) && bval) {
        // Inline wins over template: an inline image leaves no slot that could be embedded later,
        // so the template wish is dropped with a warning.
        if (image->doinline)
            pdc_warning(pdc, 1436, "template", "inline", 0, 0);
        else
            *templ = pdc_true;
    }

    // Without a target for the value this call only tells whether the option was given. The text
    // itself is fetched further down, once its encoding is known.
    if (pdc_get_optvalues("iconname", resopts, NULL, NULL)) {
        if (image->doinline) {
            pdc_warning(pdc, 1436, "iconname", "inline", 0, 0);
        } else {
            int cp = 0;
            pdc_encoding enc =
                pdf_get_hypertextencoding_opt(p, resopts, &cp, pdc_true);
            char *text = NULL;

            if (pdf_get_opt_textlist(p, "iconname", resopts, enc, cp,
                                     pdc_true, NULL, &text, NULL) > 0) {
                // The name must outlive the parsed option list, so it is kept for the slot. An
                // icon name also turns the image into a template, even if the template option is
                // absent or false.
                image->iconname =
                    (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);
                *templ = pdc_true;
            }
        }
    }
    return 0;
}

/* calls the reader of the slot's type */
static int call_reader(PDF *p, int im, pdf_image_type type)
{
    switch (type) {
    case pdf_img_bmp:
        return pdf_process_BMP_data(p, im);
    case pdf_img_ccitt:
        return pdf_process_CCITT_data(p, im);
    case pdf_img_gif:
        return pdf_process_GIF_data(p, im);
    case pdf_img_jpeg:
        return pdf_process_JPEG_data(p, im);
    case pdf_img_png:
        return pdf_process_PNG_data(p, im);
    case pdf_img_raw:
        return pdf_process_RAW_data(p, im);
    case pdf_img_tiff:
        return pdf_process_TIFF_data(p, im);
    default:
        // "auto" and JPEG2000 would land here, but pdf__load_image ends the load for both before
        // it calls a reader. A new type needs its own case above.
        PDC_ASSERT(p->pdc, false);
        return -1;
    }
}

int pdf__load_image(PDF *p, const char *type, const char *filename,
                    const char *optlist)
{
    pdc_core *pdc = p->pdc;

    /* 1: the type keyword */
    if (type == NULL || *type == 0) {
        pdc_error(pdc, 1100, "type", 0, 0, 0);
        return -1;
    }
    int code = pdc_get_keycode_ci(type, pdf_image_keylist);
    // Errors in the type keyword are raised at once through pdc_error: the option list has not
    // been parsed yet, so no errorpolicy can soften them.
    if (code == pdc_code_notfound) {
        pdc_error(pdc, 1110, "type", type, 0, 0);
        return -1;
    }
    pdf_image_type imgtype = (pdf_image_type) code;

    /* 2: options and the failure mode */
    pdc_resopt *resopts = NULL;
    // The failure mode is built in layers: the debug flag 'i' gives the default, the imagewarning
    // option may replace it, and the result is handed to pdf_get_errorpolicy as the value to start
    // from.
    pdc_bool verbose = p->debug[(int) 'i'] != 0;

    if (optlist != NULL && *optlist != 0) {
        pdc_clientdata cdata;

        pdf_set_clientdata(p, &cdata);
        resopts = pdc_parse_optionlist(pdc, optlist, pdf_open_image_options,
                                       &cdata, pdc_true);
        pdc_get_optvalues("imagewarning", resopts, &verbose, NULL);
    }
    verbose = pdf_get_errorpolicy(p, resopts, verbose);

    /* An external reference of a type that can be one names a file that
     * need not be here (a URL above all): it is not searched. */
    int reftype = pdf_ref_direct;
    if (resopts != NULL)
        pdc_get_optvalues("reftype", resopts, &reftype, NULL);
    // An "auto" image is searched even with reftype=url, because its type can only be found by
    // reading the file. With type "jpeg" and reftype=url nothing is opened, and the name is taken
    // as it stands.
    pdc_bool search = !(reftype != pdf_ref_direct && can_reference(imgtype));

    /* 3 to 5: find the file, detect the type */
    if (filename == NULL)
        filename = "";
    size_t namelen = std::strlen(filename);
    // The 16 extra bytes leave room for an alternative extension, which is written directly behind
    // the client's name.
    char name[PDC_FILENAMELEN + 16];

    if (namelen >= PDC_FILENAMELEN) {
        pdc_set_errmsg(pdc, 1068, filename, 0, 0, 0);
        return load_failed(p, -1, verbose);
    }
    std::memcpy(name, filename, namelen + 1);

    pdc_logg_cond(pdc, 1, trc_image, "\tImage file \"%s\"\n", name);

    if (search) {
        pdc_file *fp = open_image_file(p, name, "image ");

        if (fp == NULL && imgtype == pdf_img_auto) {
            pdc_logg_cond(pdc, 1, trc_image,
                          "\tImage file not found; searching for files "
                          "with alternative extensions\n");
            // The first pass tries all extensions in lower case, the second in upper case, and the
            // first file that opens ends both loops. With 17 extensions a missing file costs up to
            // 34 further searches.
            for (int upper = 0; upper < 2 && fp == NULL; upper++) {
                for (int i = 0; i < PDF_N_EXTENSIONS && fp == NULL; i++) {
                    size_t el = std::strlen(pdf_extension_names[i]);

                    if (namelen + el >= PDC_FILENAMELEN)
                        continue;
                    std::memcpy(name + namelen, pdf_extension_names[i],
                                el + 1);
                    // Only the appended part is converted; the client's own name keeps its case,
                    // so "logo" is tried as "logo.BMP" and not as "LOGO.BMP".
                    if (upper)
                        pdc_strtoupper(name + namelen);
                    fp = open_image_file(p, name, "image ");
                }
            }
            if (fp != NULL) {
                pdc_logg_cond(pdc, 1, trc_image,
                              "\tImage file \"%s\" found\n", name);
            } else {
                /* the message names the file as the client gave it */
                name[namelen] = 0;
                // The failed attempts have left messages about names the client never gave.
                // Opening the original name once more makes the recorded message refer to that
                // one.
                fp = open_image_file(p, name, "image ");
            }
        }

        if (fp == NULL)
            return load_failed(p, -1, verbose);

        if (imgtype == pdf_img_auto) {
            pdf_image_type found = pdf_img_auto;

            // An exception from a detection test must not leak the open file, so it is caught, the
            // file is closed and the exception is raised again, whatever the error policy says.
            if (pdc_try(pdc, [&] { found = detect_type(p, fp); })) {
                pdc_fclose(fp);
                pdc_rethrow(pdc);
                return -1;
            }
            if (found == pdf_img_auto) {
                pdc_fclose(fp);
                pdc_set_errmsg(pdc, 2434, name, 0, 0, 0);
                return load_failed(p, -1, verbose);
            }
            imgtype = found;
        }
        // The handle served only for finding and detecting the file. A direct image is opened
        // again in step 10, so the reader starts with a fresh file position.
        pdc_fclose(fp);
    }

    pdc_logg_cond(pdc, 1, trc_image, "\tImage type \"%s\" detected\n",
                  pdf_image_typenames[imgtype]);

    if (imgtype == pdf_img_jpeg2000) {
        pdc_set_errmsg(pdc, 2032, 0, 0, 0, 0);
        return load_failed(p, -1, verbose);
    }

    /* 6: the slot */
    int im = pdf_new_image_slot(p);
    pdf_image *image = &p->images[im];
    int result = -1;

    // The slot gets its own copy of the name, including an extension found by the search, because
    // name is a local buffer.
    image->filename = pdc_strdup(pdc, name);
    image->verbose = verbose;
    image->ri = p->rendintent;

    try {
        int colorize = -1;
        pdc_bool templ = pdc_false;

        if (resopts != NULL &&
            apply_load_options(p, image, imgtype, resopts, &colorize,
                               &templ) != 0)
            return load_failed(p, im, verbose);

        /* 7: scope */
        int scope = (int) PDF_GET_STATE(p);
        // Inline data is part of a content stream, so it needs a scope that has one. A template
        // can only be made at document level. Other images may be loaded in document, page or font
        // scope.
        int allowed = image->doinline
            ? (pdf_state_page | pdf_state_pattern | pdf_state_template |
               pdf_state_glyph)
            : templ ? pdf_state_document
                    : (pdf_state_document | pdf_state_page | pdf_state_font);
        // A wrong scope is a programming error of the client and is raised even under a soft error
        // policy; the handler at the end releases the slot.
        if (!(scope & allowed))
            pdc_error(pdc, 2100, pdf_current_scope(p), 0, 0, 0);

        /* 8: geometry that only options can give */
        if (imgtype == pdf_img_raw || imgtype == pdf_img_ccitt ||
            (imgtype == pdf_img_jpeg && image->reference != pdf_ref_direct)) {
            const char *missing = NULL;

            // The value -1 marks a dimension the client has not given. Width and height are taken
            // over only as a pair.
            if (image->height_pixel == -1) {
                missing = "height";
            } else if (image->width_pixel == -1) {
                missing = "width";
            } else {
                image->width = image->width_pixel;
                image->height = image->height_pixel;
            }
            // This must precede the tests below: CCITT data has one component with one bit, so
            // neither option can be reported as missing for it.
            if (imgtype == pdf_img_ccitt) {
                image->components = 1;
                image->bpc = 1;
            }
            // A single option is reported per load, and a missing bpc or components replaces a
            // missing height or width in the message.
            if (image->bpc == -1)
                missing = "bpc";
            else if (image->components == -1)
                missing = "components";
            if (missing != NULL) {
                pdc_set_errmsg(pdc, 1428, missing, 0, 0, 0);
                return load_failed(p, im, verbose);
            }
        }

        /* 9: the colour space preset */
        if (colorize != -1)
            image->colorspace = colorize;
        else if (image->imagemask)
            image->colorspace = DeviceGray;
        else if (image->components == 1)
            image->colorspace = DeviceGray;
        else if (image->components == 3)
            image->colorspace = DeviceRGB;
        else if (image->components == 4)
            image->colorspace = DeviceCMYK;

        /* 10: the reader */
        if (image->reference == pdf_ref_direct) {
            char qualifier[16];

            std::snprintf(qualifier, sizeof qualifier, "%s ",
                          pdf_image_typenames[imgtype]);
            image->fp = open_image_file(p, name, qualifier);
            if (image->fp == NULL)
                return load_failed(p, im, verbose);
        }
        image->type = imgtype;
        // The value -1 means that the client did not choose: JPEG then gets false and TIFF true,
        // while the other types keep -1. An explicit passthrough option is left alone.
        if (image->passthrough == -1) {
            if (imgtype == pdf_img_jpeg)
                image->passthrough = pdc_false;
            else if (imgtype == pdf_img_tiff)
                image->passthrough = pdc_true;
        }

        /* 11: a failed reader has recorded its message */
        if (call_reader(p, im, imgtype) == -1)
            return load_failed(p, im, verbose);

        /* 12: done; an inline image has released its slot already */
        image = &p->images[im];
        // The pointer was taken anew from p->images because it must not be relied on across the
        // reader call. A referenced image has no file open, hence the test.
        if (image->fp != NULL) {
            pdc_fclose(image->fp);
            image->fp = NULL;
        }
        if (image->in_use && pdc_logg_is_enabled(pdc, 1, trc_image)) {
            pdc_scalar w, h, rx, ry;

            pdf_get_image_size(p, im, &w, &h);
            pdf_get_image_resolution(p, im, &rx, &ry);
            pdc_logg(pdc,
                     "\tImage width: %g pixel\n\tImage height: %g pixel\n"
                     "\tImage x resolution: %g dpi\n"
                     "\tImage y resolution: %g dpi\n",
                     w, h, rx, ry);
            if (imgtype == pdf_img_tiff)
                pdc_logg(pdc, "\tOrientation tag: %d\n", image->orientation);
        }

        /* 13: an image to become a template */
        result = im;
        // The client receives the handle of the template, not that of the loaded image, whose slot
        // is given up once it has been embedded.
        if (templ && image->in_use) {
            result = pdf_embed_image(p, im);
            pdf_cleanup_image(p, im);
        }
    } catch (const pdc_exception &) {
        // Exceptions always pass on to the caller, even under a soft policy; only the slot is
        // released first. The test keeps the cleanup from touching a slot array that no longer
        // exists or does not reach this index.
        if (p->images != NULL && im < p->images_capacity)
            pdf_cleanup_image(p, im);
        throw;
    }
    return result;
}
