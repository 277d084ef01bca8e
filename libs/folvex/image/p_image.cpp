/* Image import, the common part: the image slots and the XObject table,
 * the release of what the readers keep, the writers of image XObjects and
 * inline images, the image queries, closing an image and page thumbnails.
 * The loader is in p_imageload.cpp, apart from this file so that a program
 * that never loads an image links none of the readers and their
 * libraries. */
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

const pdc_keyconn pdf_image_keylist[] = {
    {"auto", pdf_img_auto},
    {"bmp", pdf_img_bmp},
    {"ccitt", pdf_img_ccitt},
    {"gif", pdf_img_gif},
    {"jpeg", pdf_img_jpeg},
    {"jpeg2000", pdf_img_jpeg2000},
    {"png", pdf_img_png},
    {"raw", pdf_img_raw},
    {"tiff", pdf_img_tiff},
    {NULL, 0}
};

// Names for /Filter and /FFilter. pdf_put_image tests for pdf_comp_none before it looks a name up,
// so it never writes the first entry.
const pdc_keyconn pdf_filter_pdfkeylist[] = {
    {"", pdf_comp_none},
    {"LZWDecode", pdf_comp_lzw},
    {"RunLengthDecode", pdf_comp_runlength},
    {"CCITTFaxDecode", pdf_comp_ccitt},
    {"DCTDecode", pdf_comp_dct},
    {"FlateDecode", pdf_comp_flate},
    {"JBIG2Decode", pdf_comp_jbig2},
    {"JPXDecode", pdf_comp_jpx},
    {NULL, 0}
};

// Abbreviated names for /F of an inline image. JBIG2 and JPEG 2000 have no entry because PDF does
// not allow those filters in inline images.
const pdc_keyconn pdf_shortfilter_pdfkeylist[] = {
    {"", pdf_comp_none},
    {"LZW", pdf_comp_lzw},
    {"RL", pdf_comp_runlength},
    {"CCF", pdf_comp_ccitt},
    {"DCT", pdf_comp_dct},
    {"Fl", pdf_comp_flate},
    {NULL, 0}
};

/* ---- slots -------------------------------------------------------------- */

void pdf_init_image_struct(PDF *p, pdf_image *image)
{
    // Pointers are overwritten here, not freed, so a slot that owns memory has to go through
    // pdf_cleanup_image instead. The fields no, width, height and src are left as they are.
    image->fp = NULL;
    image->filename = NULL;
    image->orientation = 1;
    image->compression = pdf_comp_none;
    // Slot numbers start at 0, so "none" has to be -1 here and in mask.
    image->colorspace = -1;
    image->verbose = pdf_get_errorpolicy(p, NULL, p->debug[(int) 'i'] != 0);
    image->bitreverse = pdc_false;
    image->bpc = -1;
    image->components = -1;
    image->height_pixel = -1;
    image->width_pixel = -1;
    image->ignoremask = pdc_false;
    image->ignoreorient = pdc_false;
    image->doinline = pdc_false;
    image->interpolate = pdc_false;
    image->invert = pdc_false;
    image->jpegoptimize = pdc_true;
    image->passthrough = -1;
    image->K = 0;
    image->imagemask = pdc_false;
    image->mask = -1;
    image->ri = AutoIntent;
    image->page = 1;
    image->reference = pdf_ref_direct;
    image->topdown_save = pdc_false;
    image->iconname = NULL;
    image->transparent = pdc_false;
    for (int i = 0; i < 4; i++)
        image->transval[i] = 0;
    image->predictor = pred_default;
    image->dpi_x = 0;
    image->dpi_y = 0;
    image->in_use = pdc_false;
    image->corrupt = pdc_false;
    image->params = NULL;
    image->strips = 1;
    image->rowsperstrip = 1;
    image->dochandle = -1;
    image->use_raw = pdc_false;
    image->pixelmode = -1;
    image->type = pdf_img_auto;

    /* no reader state survives a slot: every pointer of it starts empty
     * (this also clears the offset of JPEG data inside a TIFF file) */
    std::memset(&image->info, 0, sizeof image->info);
}

void pdf_init_images(PDF *p)
{
    static const char fn[] = "pdf_init_images";

    // The capacity stays 0 until the array exists, so an allocation that does not return leaves no
    // count of slots without memory behind them.
    p->images_capacity = 0;
    p->images = (pdf_image *) pdc_calloc(
        p->pdc, sizeof(pdf_image) * PDF_IMAGES_CHUNKSIZE, fn);
    p->images_capacity = PDF_IMAGES_CHUNKSIZE;
    p->images_free = 0;

    for (int im = 0; im < p->images_capacity; im++) {
        // Zeroed memory is not enough for this field: 0 is a valid entry of the XObject table,
        // while -1 says that the slot has none.
        p->images[im].no = -1;
        pdf_init_image_struct(p, &p->images[im]);
    }
}

// The array can move, so a pdf_image pointer taken before this call is stale after it and must be
// fetched again from p->images by slot number.
void pdf_grow_images(PDF *p)
{
    static const char fn[] = "pdf_grow_images";
    // pdc_grow_table changes the capacity through its pointer, so the old value is kept to find
    // the new slots. If 128 slots become 256, the loop below sets up 128 to 255 and leaves the
    // loaded images alone.
    int oldcap = p->images_capacity;

    p->images = (pdf_image *) pdc_grow_table(p->pdc, p->images,
        &p->images_capacity, oldcap + 1, PDF_IMAGES_CHUNKSIZE,
        sizeof(pdf_image), fn);
    for (int im = oldcap; im < p->images_capacity; im++) {
        p->images[im].no = -1;
        pdf_init_image_struct(p, &p->images[im]);
    }
}

void pdf_set_image_source(PDF *p, pdf_image *image)
{
    // The pointer field carries a number, not an address: slot 3 is stored as 3 and slot 0 as a
    // null pointer, which is therefore a valid value. image must point into the present p->images
    // array.
    image->src.private_data = (void *) (intptr_t) (image - p->images);
}

pdf_image *pdf_image_of_source(PDF *p, PDF_data_source *src)
{
    return &p->images[(intptr_t) src->private_data];
}

// Finds a slot but does not reserve it. Until the caller sets in_use, a second call returns the
// same number.
int pdf_new_image_slot(PDF *p)
{
    PDC_ASSERT(p->pdc, p->images != NULL);

    /* every slot below the hint is in use: the search starts there, and
     * stops there next time, since the caller may not take the slot */
    for (int im = p->images_free; im < p->images_capacity; im++) {
        if (!p->images[im].in_use) {
            p->images_free = im;
            return im;
        }
    }

    // No slot is free, so the first one added by growing is taken. Its number is the old capacity,
    // which must be read before pdf_grow_images changes it: with 128 slots in use the result is
    // 128.
    int im = p->images_capacity;
    p->images_free = im;
    pdf_grow_images(p);
    return im;
}

// Frees what the slot owns and puts it back to its starting values, which also clears in_use. The
// XObject already written for the image stays in the document and in the XObject table.
void pdf_cleanup_image(PDF *p, int im)
{
    pdf_image *image = &p->images[im];

    pdc_free(p->pdc, image->params);
    image->params = NULL;
    pdc_free(p->pdc, image->filename);
    image->filename = NULL;
    if (image->fp != NULL) {
        pdc_fclose(image->fp);
        image->fp = NULL;
    }
    pdc_free(p->pdc, image->iconname);
    image->iconname = NULL;

    // The reader states share a union, so only the type tells which pointers in it are real. Both
    // tests must come before pdf_init_image_struct, which resets the type and clears the union.
    if (image->type == pdf_img_gif)
        pdf_cleanup_gif(p, image);
    if (image->type == pdf_img_jpeg)
        pdf_cleanup_jpeg(p, image);

    pdf_init_image_struct(p, image);
    // Keeps the rule that every slot below the hint is in use. With the hint at 7, releasing slot
    // 3 moves it to 3, while releasing slot 9 leaves it at 7.
    if (im < p->images_free)
        p->images_free = im;
}

void pdf_cleanup_jpeg(PDF *p, pdf_image *image)
{
    pdf_jpeg_info *jpeg = &image->info.jpeg;

    /* the reader reads the image's own file: no virtual file is ever
     * made, so a client's file of any name is left alone */
    jpeg->virtfile = NULL;
    if (jpeg->seglist != NULL) {
        pdc_free(p->pdc, jpeg->seglist);
        jpeg->seglist = NULL;
    }
    // The counts go to 0 together with the list, so that nothing indexes a list that has been
    // freed.
    jpeg->capacity = 0;
    jpeg->number = 0;
}

void pdf_cleanup_tiff_dirs(PDF *p)
{
    pdf_tiff_dirs *d = p->tiff_dirs;
    if (d == NULL)
        return;
    // The two arrays are reached through the record, so they are freed before it. Clearing
    // p->tiff_dirs afterwards makes a repeated call return at once.
    pdc_free(p->pdc, d->offsets);
    pdc_free(p->pdc, d->seen);
    pdc_free(p->pdc, d);
    p->tiff_dirs = NULL;
}

void pdf_cleanup_images(PDF *p)
{
    // Comes before the test for the image table because the TIFF directory record does not depend
    // on it and has to be released even when there are no slots.
    pdf_cleanup_tiff_dirs(p);
    if (p->images == NULL)
        return;

    // A load that stopped before in_use was set can leave a slot that already owns its file name,
    // so the name is tested as well.
    for (int im = 0; im < p->images_capacity; im++)
        if (p->images[im].in_use || p->images[im].filename != NULL)
            pdf_cleanup_image(p, im);

    pdc_free(p->pdc, p->images);
    p->images = NULL;
    p->images_capacity = 0;
}

pdc_bool pdf_isvalid_image_handle(PDF *p, int im, int type)
{
    if (p->images == NULL || im < 0 || im >= p->images_capacity ||
        !p->images[im].in_use)
        return pdc_false;

    // A slot without an XObject entry, for example one not written yet, has a number outside the
    // table and is treated as an image.
    int no = p->images[im].no;
    pdf_xobj_type xt = (no >= 0 && no < p->xobjects_number)
        ? p->xobjects[no].type : image_xobject;

    // The default case serves image handles and accepts templates too. A form XObject thus passes
    // as a template and as an image but not as a page, and an imported page passes only as a page.
    switch (type) {
    case pdc_pagehandle:
        return xt == qxi_xobject;
    case pdc_templatehandle:
        return xt == form_xobject;
    default:
        return xt != qxi_xobject;
    }
}

/* ---- the XObject table -------------------------------------------------- */

void pdf_init_xobjects(PDF *p)
{
    static const char fn[] = "pdf_init_xobjects";

    p->xobjects_number = 0;
    // A table left from an earlier call is used again with its capacity. Only the count goes back
    // to 0 and the flags are cleared, so old entries do not show up as used.
    if (p->xobjects == NULL) {
        p->xobjects_capacity = 0;
        p->xobjects = (pdf_xobject *) pdc_calloc(
            p->pdc, sizeof(pdf_xobject) * PDF_XOBJECTS_CHUNKSIZE, fn);
        p->xobjects_capacity = PDF_XOBJECTS_CHUNKSIZE;
    }
    for (int i = 0; i < p->xobjects_capacity; i++)
        p->xobjects[i].flags = 0;
}

// Adds an entry and returns its index, the number in the resource name. An obj_id of 0 also begins
// a new object in the output, so the caller can write the dictionary right away; any other id is
// only recorded.
int pdf_new_xobject(PDF *p, pdf_xobj_type type, pdc_id obj_id)
{
    static const char fn[] = "pdf_new_xobject";
    int slot = p->xobjects_number;

    if (slot == p->xobjects_capacity)
        p->xobjects = (pdf_xobject *) pdc_grow_table(p->pdc, p->xobjects,
            &p->xobjects_capacity, slot + 1, PDF_XOBJECTS_CHUNKSIZE,
            sizeof(pdf_xobject), fn);

    if (obj_id == 0)
        obj_id = pdc_begin_obj(p->out, 0);

    // The entry is counted only after the table has room and the object id is known, so a failure
    // in either step leaves no half-filled entry within the count.
    p->xobjects_number++;
    p->xobjects[slot].obj_id = obj_id;
    p->xobjects[slot].type = type;
    p->xobjects[slot].flags = PDF_XOBJ_INUSE;
    return slot;
}

// Gives PDC_BAD_ID, without raising, for a bad handle and for a slot that has no XObject entry,
// such as an image that is not written yet.
pdc_id pdf_get_xobject(PDF *p, int im)
{
    if (p->images == NULL || im < 0 || im >= p->images_capacity ||
        !p->images[im].in_use)
        return PDC_BAD_ID;

    int no = p->images[im].no;
    if (no < 0 || no >= p->xobjects_number)
        return PDC_BAD_ID;
    return p->xobjects[no].obj_id;
}

/* ---- the XObjects as page resources ("/I%d") ------------------------------ */

namespace {

int xobject_count(PDF *p)
{
    // Without a table the count is 0, so a caller that loops over the entries does not touch the
    // null pointer.
    return p->xobjects != NULL ? p->xobjects_number : 0;
}

pdc_bool xobject_used(PDF *p, int n)
{
    return (p->xobjects[n].flags & PDF_XOBJ_ONPAGE) != 0;
}

void xobject_set_used(PDF *p, int n, pdc_bool used)
{
    // Only the page bit changes. An entry in use goes from 1 to 3 when it is marked and back to 1
    // when the mark is taken off.
    if (used)
        p->xobjects[n].flags |= PDF_XOBJ_ONPAGE;
    else
        p->xobjects[n].flags &= ~PDF_XOBJ_ONPAGE;
}

pdc_id xobject_obj_id(PDF *p, int n)
{
    return p->xobjects[n].obj_id;
}

} /* namespace */

// Lets the general page-resource code work on XObjects through these four functions. Their order
// must match the members of pdf_resource_kind.
const pdf_resource_kind pdf_xobject_resources = {
    pdf_res_xobjects, "/XObject", "/I", xobject_count, xobject_used,
    xobject_set_used, xobject_obj_id
};

void pdf_mark_page_xobject(PDF *p, int n)
{
    pdf_mark_page_resource(p, &pdf_xobject_resources, n);
}

void pdf_cleanup_xobjects(PDF *p)
{
    if (p->xobjects == NULL)
        return;

    pdc_free(p->pdc, p->xobjects);
    // The null pointer is what makes pdf_init_xobjects allocate a new table.
    p->xobjects = NULL;
    p->xobjects_capacity = 0;
    p->xobjects_number = 0;
}

/* ---- writing ------------------------------------------------------------ */

/* the colour-space type of an image slot's space, NoColor without one */
static pdf_colorspacetype image_cstype(PDF *p, const pdf_image *image)
{
    if (image->colorspace < 0 || image->colorspace >= p->colorspaces_number)
        return NoColor;
    return p->colorspaces[image->colorspace].type;
}

static const char *cs_typename(pdf_colorspacetype t)
{
    // The type is used as the index, so the names must stay in the order of pdf_colorspacetype.
    static const char *const names[] = {
        "DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "Lab",
        "ICCBased", "Indexed", "Pattern", "Separation", "DeviceN"
    };
    return (t >= DeviceGray && t <= DeviceN) ? names[t] : "none";
}

static void raise_bad_colorspace(PDF *p, const char *fn,
                                 const pdf_image *image)
{
    pdc_error(p->pdc, 2904, fn,
              pdc_errprintf(p->pdc, "%d", image->colorspace),
              pdc_errprintf(p->pdc, "%d", (int) image_cstype(p, image)), 0);
}

/* the decode-parameter entries shared by XObjects and inline images */
static void put_decode_entries(PDF *p, const pdf_image *image,
                               pdf_compression filter)
{
    // This text goes into the dictionary unchanged, so it must already be in PDF syntax.
    if (image->params != NULL)
        pdc_puts(p->out, image->params);

    // Values that equal the filter's defaults are left out here and below: K 0, 8 bits, 1 colour
    // and, for CCITT, 1728 columns.
    if (image->compression == pdf_comp_ccitt && image->K != 0)
        pdc_printf(p->out, "/K %d", image->K);

    if ((filter == pdf_comp_flate || filter == pdf_comp_lzw) &&
        image->predictor != pred_default) {
        // These entries describe the rows the predictor worked on. An 8-bit RGB image 100 pixels
        // wide with pred_png gives /Predictor 15/Columns 100/Colors 3.
        pdc_printf(p->out, "/Predictor %d", (int) image->predictor);
        pdc_printf(p->out, "/Columns %d", (int) image->width);
        if (image->bpc != 8)
            pdc_printf(p->out, "/BitsPerComponent %d", image->bpc);
        if (image->components != 1)
            pdc_printf(p->out, "/Colors %d", image->components);
    }

    if (image->compression == pdf_comp_ccitt) {
        if ((int) image->width != 1728)
            pdc_printf(p->out, "/Columns %d", (int) image->width);
        // A negative height only marks rows stored bottom to top, so the row count is its absolute
        // value. A Group 4 page of 2480 by 3508 gives /K -1/Columns 2480/Rows 3508.
        pdc_printf(p->out, "/Rows %d", (int) std::fabs(image->height));
    }
}

/* decode parameters are written for passed-through data only */
static pdc_bool needs_decodeparms(const pdf_image *image)
{
    // Decoded data gets no parameters even if a predictor is set: a viewer would otherwise undo a
    // prediction that the written samples do not have.
    return image->use_raw &&
           (image->params != NULL || image->predictor != pred_default ||
            image->compression == pdf_comp_ccitt);
}

void pdf_put_image(PDF *p, int im, pdc_bool firststrip,
                   pdc_bool checkcontentstream)
{
    static const char fn[] = "pdf_put_image";
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_image *image = &p->images[im];
    pdf_colorspacetype cstype = image_cstype(p, image);
    pdc_bool inpage = PDF_GET_STATE(p) == pdf_state_page;

    pdc_logg_cond(pdc, 3, trc_image, "\t\t\tput image %d to PDF file ...\n",
                  im);

    // The page content is a stream object of its own and objects cannot be nested, so it is closed
    // before the image object begins.
    if (checkcontentstream && inpage)
        pdf_end_contents_section(p);

    pdc_logg_cond(pdc, 2, trc_image,
                  "\t\t\timage %d, color space slot %d%s%s\n", im,
                  image->colorspace, cstype != NoColor ? ": " : "",
                  cstype != NoColor ? cs_typename(cstype) : "");

    image->no = pdf_new_xobject(p, image_xobject, 0);

    pdc_puts(out, "<<");
    pdc_puts(out, "/Subtype/Image\n");
    pdc_printf(out, "/Width %d\n", (int) image->width);
    pdc_printf(out, "/Height %d\n", (int) std::fabs(image->height));

    /* a colour key, or the masking image */
    if (image->transparent && cstype != NoColor) {
        // /Mask takes a lowest and a highest value for each component. The key is one exact
        // colour, so each value is written twice: red in 8-bit RGB gives /Mask[255 255 0 0 0 0].
        const pdc_ushort *tv = image->transval;

        switch (cstype) {
        case DeviceGray:
        case Indexed:
            pdc_printf(out, "/Mask[%d %d]\n", tv[0], tv[0]);
            break;
        case DeviceRGB:
            pdc_printf(out, "/Mask[%d %d %d %d %d %d]\n", tv[0], tv[0],
                       tv[1], tv[1], tv[2], tv[2]);
            break;
        case DeviceCMYK:
            pdc_printf(out, "/Mask[%d %d %d %d %d %d %d %d]\n", tv[0], tv[0],
                       tv[1], tv[1], tv[2], tv[2], tv[3], tv[3]);
            break;
        default:
            raise_bad_colorspace(p, fn, image);
            return;
        }
    } else if (image->mask >= 0 && image->mask < p->images_capacity) {
        // Reached only without a colour key, as both may write /Mask. The masking image has to be
        // written before this one, because its object number is taken from its XObject entry.
        const pdf_image *mimage = &p->images[image->mask];
        pdc_id mid = (mimage->no >= 0 && mimage->no < p->xobjects_number)
            ? p->xobjects[mimage->no].obj_id : PDC_BAD_ID;

        /* only a stencil mask may stand as /Mask: any other masking image
         * is a soft mask */
        pdc_printf(out, "%s %ld 0 R\n", mimage->imagemask ? "/Mask" : "/SMask",
                   mid);
    }

    // JPEG 2000 data carries its own bit depth, so PDF does not need the entry for it.
    if (image->compression != pdf_comp_jpx)
        pdc_printf(out, "/BitsPerComponent %d\n", image->bpc);

    // A stencil mask has no colours of its own, and PDF does not allow /ColorSpace next to
    // /ImageMask true.
    if (image->imagemask) {
        pdc_puts(out, "/ImageMask true\n");
    } else if (cstype != NoColor) {
        if (cstype != DeviceGray && cstype != DeviceRGB &&
            cstype != DeviceCMYK && cstype != Indexed) {
            raise_bad_colorspace(p, fn, image);
            return;
        }
        pdc_puts(out, "/ColorSpace");
        pdf_write_colorspace(p, image->colorspace, pdc_false);
        pdc_puts(out, "\n");
    }

    if (image->invert) {
        // One reversed pair for each component, the first one written with the bracket. Four
        // components give /Decode[1 0 1 0 1 0 1 0], and an unknown count of -1 gives a single
        // pair.
        pdc_puts(out, "/Decode[1 0");
        for (int i = 1; i < image->components; i++)
            pdc_puts(out, " 1 0");
        pdc_puts(out, "]\n");
    }

    if (image->ri != AutoIntent)
        pdc_printf(out, "/Intent/%s\n",
                   pdc_get_keyword(image->ri, pdf_renderingintent_pdfkeylist));

    if (image->interpolate)
        pdc_puts(out, "/Interpolate true\n");

    /* an external reference: the stream stays empty */
    if (image->reference != pdf_ref_direct) {
        const char *name = image->filename != NULL ? image->filename : "";

        // The data lies in the external file, so its filter is named by /FFilter and
        // /FDecodeParms. /Filter would apply to the empty stream in this document.
        if (image->compression != pdf_comp_none)
            pdc_printf(out, "/FFilter[/%s]\n",
                       pdc_get_keyword(image->compression,
                                       pdf_filter_pdfkeylist));
        if (image->compression == pdf_comp_ccitt) {
            pdc_puts(out, "/FDecodeParms[<<");
            if ((int) image->width != 1728)
                pdc_printf(out, "/Columns %d", (int) image->width);
            pdc_printf(out, "/Rows %d", (int) std::fabs(image->height));
            if (image->K != 0)
                pdc_printf(out, "/K %d", image->K);
            pdc_puts(out, ">>]\n");
        }
        if (image->reference == pdf_ref_file) {
            pdc_puts(out, "/F");
            pdc_put_pdfstring(out, name, (int) std::strlen(name));
            pdc_puts(out, "/Length 0");
        } else {
            pdc_puts(out, "/F<</FS/URL/F");
            pdc_put_pdfstring(out, name, (int) std::strlen(name));
            pdc_puts(out, ">>/Length 0");
        }
        pdc_puts(out, ">>\n");
        pdc_puts(out, "stream\n");
        pdc_puts(out, "endstream\n");
        pdc_puts(out, "endobj\n");

        // This path returns early, so it has to reopen the content section itself.
        if (checkcontentstream && inpage)
            pdf_begin_contents_section(p);
        return;
    }

    /* Decoded data is compressed on output when the document compresses;
     * so is uncompressed data that is passed through.  Data passed through
     * in its own filter keeps that filter. */
    pdf_compression filter = image->compression;
    pdc_bool compress = pdc_false;

    // JPEG data passed through keeps DCTDecode and is copied as it is. Decoded samples become
    // FlateDecode at level 6 and get no filter at level 0. The filter name and the compress flag
    // must agree, since the flag decides what pdf_copy_stream does to the bytes.
    if (!image->use_raw || image->compression == pdf_comp_none) {
        compress = pdc_get_compresslevel(out) > 0;
        filter = compress ? pdf_comp_flate : pdf_comp_none;
    }

    if (filter != pdf_comp_none)
        pdc_printf(out, "/Filter/%s\n",
                   pdc_get_keyword(filter, pdf_filter_pdfkeylist));

    if (needs_decodeparms(image)) {
        pdc_puts(out, "/DecodeParms<<");
        put_decode_entries(p, image, filter);
        pdc_puts(out, ">>\n");
    }

    // The compressed size is known only after the data is written, so /Length refers to an object
    // whose number is reserved now and whose value follows after endobj.
    pdc_id length_id = pdc_alloc_id(out);
    pdc_printf(out, "/Length %ld 0 R\n", length_id);
    pdc_puts(out, ">>\n");

    pdf_copy_stream(p, &image->src, compress);

    pdc_puts(out, "endobj\n");
    pdc_put_pdfstreamlength(out, length_id);

    if (p->flush & pdc_flush_content)
        pdc_flush_stream(out);

    // The strips of an image share its colour space, so the map is written once, with the first
    // strip. It has to wait until the image object is closed.
    if (firststrip && cstype == Indexed)
        pdf_write_colormap(p, image->colorspace);

    if (checkcontentstream && inpage) {
        pdf_begin_contents_section(p);
        if (p->flush & pdc_flush_content)
            pdc_flush_stream(out);
    }
}

void pdf_put_inline_image(PDF *p, int im)
{
    static const char fn[] = "pdf_put_inline_image";
    pdc_output *out = p->out;
    pdf_image *image = &p->images[im];
    pdf_colorspacetype cstype = image_cstype(p, image);

    // An inline image is part of the content stream and has no XObject entry.
    image->no = -1;

    pdf__save(p);
    // An image fills the unit square, so this matrix makes one pixel one unit: 20 by 10 pixels
    // cover 20 by 10 units. The save before it and the restore at the end keep the scaling from
    // later content.
    pdc_matrix m = {image->width, 0, 0, image->height, 0, 0};
    pdf_concat_raw(p, &m);

    pdc_puts(out, "BI");
    pdc_printf(out, "/W %d", (int) image->width);
    pdc_printf(out, "/H %d", (int) image->height);
    pdc_printf(out, "/BPC %d", image->bpc);

    if (image->imagemask) {
        pdc_puts(out, "/IM true");
    } else if (cstype != NoColor) {
        // Only the three device spaces have a short form here. An Indexed image ends in the error,
        // so it has to be written as an XObject.
        switch (cstype) {
        case DeviceGray:
            pdc_puts(out, "/CS/G");
            break;
        case DeviceRGB:
            pdc_puts(out, "/CS/RGB");
            break;
        case DeviceCMYK:
            pdc_puts(out, "/CS/CMYK");
            break;
        default:
            raise_bad_colorspace(p, fn, image);
            return;
        }
    }

    if (image->compression != pdf_comp_none)
        pdc_printf(out, "/F/%s",
                   pdc_get_keyword(image->compression,
                                   pdf_shortfilter_pdfkeylist));

    if (needs_decodeparms(image)) {
        pdc_puts(out, "/DP[<<");
        put_decode_entries(p, image, image->compression);
        pdc_puts(out, ">>]");
    }

    if (image->ri != AutoIntent)
        pdc_printf(out, "/Intent/%s",
                   pdc_get_keyword(image->ri, pdf_renderingintent_pdfkeylist));
    if (image->interpolate)
        pdc_puts(out, "/I true");

    if (image->invert) {
        pdc_puts(out, "/D[1 0");
        for (int i = 1; i < image->components; i++)
            pdc_puts(out, " 1 0");
        // Exactly one white-space character may follow ID. The reader takes the next byte as image
        // data, so nothing can be added after this newline.
        pdc_puts(out, "]ID\n");
    } else {
        pdc_puts(out, " ID\n");
    }

    PDF_data_source *src = &image->src;
    // init and terminate are optional, fill is not. Each time fill returns true, its block is
    // written without further compression, so the bytes must already be in the filter named by /F.
    if (src->init != NULL)
        src->init(p, src);
    while (src->fill(p, src))
        pdc_write(out, src->next_byte, src->bytes_available);
    if (src->terminate != NULL)
        src->terminate(p, src);

    pdc_puts(out, "\nEI\n");

    pdf__restore(p);
    // Has to be last, because image and src lie inside the slot. The handle is no longer valid
    // when this function returns.
    pdf_cleanup_image(p, im);
}

/* ---- queries ------------------------------------------------------------ */

void pdf_get_image_size(PDF *p, int im, pdc_scalar *width,
                        pdc_scalar *height)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    const pdf_image *image = &p->images[im];

    // Orientations 5 to 8 turn the image by a quarter, so the sides change places: 300 by 200
    // pixels with orientation 6 are reported as 200 by 300. The sign of the height is dropped in
    // both cases.
    if (image->orientation >= 5 && !image->ignoreorient) {
        if (width != NULL)
            *width = std::fabs(image->height);
        if (height != NULL)
            *height = image->width;
    } else {
        if (width != NULL)
            *width = image->width;
        if (height != NULL)
            *height = std::fabs(image->height);
    }
}

void pdf_get_image_resolution(PDF *p, int im, pdc_scalar *dpi_x,
                              pdc_scalar *dpi_y)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    const pdf_image *image = &p->images[im];
    // The same test as in pdf_get_image_size, so that each resolution stays with its side: 300 by
    // 150 dpi becomes 150 by 300. Zero and negative values are handed on unchanged.
    pdc_bool swap = image->orientation >= 5 && !image->ignoreorient;

    if (dpi_x != NULL)
        *dpi_x = swap ? image->dpi_y : image->dpi_x;
    if (dpi_y != NULL)
        *dpi_y = swap ? image->dpi_x : image->dpi_y;
}

int pdf_get_image_orientation(PDF *p, int im)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    // The tag is returned even when ignoreorient is set, unlike in the size and resolution
    // queries, which then disregard it.
    return p->images[im].orientation;
}

int pdf_get_image_colorspace(PDF *p, int im)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    // The result is the type of the space, not its slot number, and NoColor for an image without
    // one.
    return (int) image_cstype(p, &p->images[im]);
}

const char *pdf_get_image_filename(PDF *p, pdf_image *image)
{
    // A name longer than PDF_IMAGE_FILENAME_MSGLEN bytes loses its end, and a missing name becomes
    // an empty text.
    return pdc_errprintf(p->pdc, "%.*s", PDF_IMAGE_FILENAME_MSGLEN,
                         image->filename != NULL ? image->filename : "");
}

int pdf_image_fail(PDF *p, pdf_image *image, const char *kind, int errnum,
                   const char *parm)
{
    const char *fname = pdf_get_image_filename(p, image);
    if (parm != NULL)
        pdc_set_errmsg(p->pdc, errnum, parm, fname, NULL, NULL);
    else if (errnum == 1054)
        pdc_set_errmsg(p->pdc, errnum, fname, kind, NULL, NULL);
    else if (errnum == 2400)
        pdc_set_errmsg(p->pdc, errnum, kind, fname, NULL, NULL);
    else
        pdc_set_errmsg(p->pdc, errnum, fname, NULL, NULL, NULL);
    // The fixed result lets a reader record the message and leave in one return statement.
    return -1;
}

void pdf__close_image(PDF *p, int im)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    pdf_cleanup_image(p, im);
}

void pdf__add_thumbnail(PDF *p, int im)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    pdf_image *image = &p->images[im];
    const char *shown = pdc_errprintf(p->pdc, "%d", im);

    if (pdf_get_thumb_id(p) != PDC_BAD_ID)
        pdc_error(p->pdc, 2420, 0, 0, 0, 0);

    // A page refers to its thumbnail by one object id, so an image split into several XObjects
    // cannot serve.
    if (image->strips != 1)
        pdc_error(p->pdc, 2422, shown, 0, 0, 0);

    // The limit holds for each side by itself: 106 by 80 passes, 107 by 10 does not. Without the
    // absolute value a tall image stored bottom to top would pass.
    if (image->width > 106 || std::fabs(image->height) > 106)
        pdc_error(p->pdc, 2426, shown, "106", 0, 0);

    pdf_colorspacetype t = image_cstype(p, image);
    // An image without a colour space has the type NoColor and is refused here as well.
    if (t != DeviceGray && t != DeviceRGB && t != Indexed)
        pdc_error(p->pdc, 2424, shown, 0, 0, 0);

    pdf_set_thumb_id(p, pdf_get_xobject(p, im));
}
