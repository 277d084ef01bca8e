/* Image import: the image slots (one per loaded image or open template),
 * the XObject table (one entry per XObject of the document, resource name
 * "/I%d"), the per-format reader state, the reader entry points, the image
 * writers (XObject and inline image) and what placement needs.  Internal
 * to the library. */
#ifndef P_IMAGE_H
#define P_IMAGE_H

#ifndef FOLVEX_INTERNAL
#error "p_image.h is internal to the Folvex library: clients include folvex.h"
#endif

#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "p_intern.h"
#include "p_filter.h"
#include "p_page.h"
#include "pc_core.h"
#include "pc_file.h"
#include "pc_geom.h"
#include "pc_optparse.h"
#include "pc_util.h"

/* first capacity of the slot array and of the XObject table; both double */
#define PDF_IMAGES_CHUNKSIZE 128
#define PDF_XOBJECTS_CHUNKSIZE 128

/* length of the image file name in readers' messages */
#define PDF_IMAGE_FILENAME_MSGLEN 256

/* largest image a reader accepts: bytes of its decoded samples (and of any
 * one buffer it holds), computed in 64 bits; beyond it the load fails
 * with 2401.  Fuzz builds set a lower ceiling, so that the fuzzer spends
 * its time on the readers' logic rather than on huge blank images. */
#ifndef PDF_IMAGE_MAX_BYTES
#define PDF_IMAGE_MAX_BYTES ((pdc_off_t) 1 << 30)
#endif

/* ---- the XObject table -------------------------------------------------- */
typedef enum {
    image_xobject = 1,
    form_xobject = 2,
    qxi_xobject = 4                 /* imported pages: never made here */
} pdf_xobj_type;

/* flag bits of an entry */
#define PDF_XOBJ_INUSE 1            /* the entry exists */
#define PDF_XOBJ_ONPAGE 2           /* list it in the next resource dict */

struct pdf_xobject_s {
    pdc_id obj_id;
    int flags;
    pdf_xobj_type type;
};

/* ---- image types, filters, predictors, references ----------------------- */
typedef enum {
    pdf_img_auto = 0,
    pdf_img_bmp = 1,
    pdf_img_ccitt = 2,
    pdf_img_gif = 3,
    pdf_img_jpeg = 4,
    pdf_img_jpeg2000 = 5,
    pdf_img_png = 6,
    pdf_img_raw = 7,
    pdf_img_tiff = 8
} pdf_image_type;

/* the filter the data is in when the reader hands it over */
typedef enum {
    pdf_comp_none = 0,
    pdf_comp_lzw = 1,
    pdf_comp_runlength = 2,
    pdf_comp_ccitt = 3,
    pdf_comp_dct = 4,
    pdf_comp_flate = 5,
    pdf_comp_jbig2 = 6,
    pdf_comp_jpx = 7
} pdf_compression;

typedef enum {
    pred_default = 1,
    pred_tiff = 2,
    pred_png = 15
} pdf_predictor;

typedef enum {
    pdf_ref_direct = 0,
    pdf_ref_file = 1,
    pdf_ref_url = 2
} pdf_ref_type;

extern const pdc_keyconn pdf_image_keylist[];          /* type keywords */
extern const pdc_keyconn pdf_filter_pdfkeylist[];      /* XObject filters */
extern const pdc_keyconn pdf_shortfilter_pdfkeylist[]; /* inline filters */

/* ---- per-format reader state -------------------------------------------- */

/* a retained piece of a JPEG file */
typedef struct {
    pdc_off_t pos;                  /* byte offset in the file */
    size_t length;                  /* at most 65535 */
} pdf_jpeg_segment;

#define PDF_JPEG_SEGLIST_CHUNKSIZE 64

/* the in-memory file that holds a JPEG image's bytes while it is loaded */
#define PDF_JPEG_VIRTFILE "__jpeg__image__data__"

typedef struct {
    const char *virtfile;           /* in-memory file made for this image */
    pdf_jpeg_segment *seglist;      /* retained pieces, in file order */
    int capacity;                   /* scan: entries; copy: pieces */
    int number;                     /* scan: used; copy: next piece */
    pdc_uint32 jpegifoffset;        /* JPEG data inside a TIFF file */
    pdc_byte id[4];                 /* frame components 1..4 (log only) */
    pdc_byte hsamp[4];
    pdc_byte vsamp[4];
    pdc_byte table[4];
} pdf_jpeg_info;

typedef struct {
    int BitReverse;                 /* reverse the bits of every byte */
} pdf_ccitt_info_t;

/* State of the readers still to come; each reader completes its record. */
typedef struct {
    void *png_ptr;
    void *info_ptr;
    pdc_uint32 rowbytes;
    pdc_byte *raster;
    int cur_line;
} pdf_png_info;

typedef struct {
    void *tif;                      /* the open handle, NULL when closed */
    pdc_uint32 *raster;
    int cur_line;
} pdf_tiff_info;

/* GIF reader: the first frame's LZW decoder */
#define PDF_GIF_BUFSIZE 280         /* 2 carried bytes + a sub-block */
#define PDF_GIF_MAXCODE 4096        /* table entries (12-bit codes) */
#define PDF_GIF_STACKSIZE 8192      /* pixel stack entries */

typedef struct {
    int interlace;                  /* the frame is interlaced */
    int ZeroDataBlock;              /* the last sub-block had length 0 */
    int curbit;                     /* next code's bit in buf */
    int lastbit;                    /* valid bits in buf */
    int get_done;                   /* the last sub-block has been read */
    int last_byte;                  /* valid bytes in buf */
    int return_clear;               /* hand out the clear code first */
    int *sp;                        /* top of the pixel stack */
    int code_size;
    int set_code_size;              /* the frame's minimum code size */
    int max_code;                   /* next free table entry */
    int max_code_size;              /* table size where codes grow */
    int clear_code;
    int end_code;
    pdc_byte buf[PDF_GIF_BUFSIZE];
    int firstcode;
    int oldcode;
    int (*table)[PDF_GIF_MAXCODE];  /* [0] prefix codes, [1] suffixes */
    int *stack;                     /* PDF_GIF_STACKSIZE entries */
} pdf_gif_info;

/* BMP reader: the file's pixel layout and the decoder's position */
typedef struct {
    pdc_uint32 compression;         /* 0 none, 1 RLE8, 2 RLE4, 3 masks */
    pdc_uint32 redmask;
    pdc_uint32 redmax;              /* mask shifted down: largest value */
    pdc_ushort redmove;             /* lowest set bit of the mask */
    pdc_uint32 greenmask;
    pdc_uint32 greenmax;
    pdc_ushort greenmove;
    pdc_uint32 bluemask;
    pdc_uint32 bluemax;
    pdc_ushort bluemove;
    pdc_ushort bpp;                 /* bits per pixel of the file */
    size_t rowbytes;                /* one decoded row before conversion */
    size_t rowbytes_pad;            /* row buffer: stored row with padding */
    size_t rowbytes_buf;            /* one unpadded row */
    size_t rowbytes_pdf;            /* one output row */
    size_t skiprows;                /* zero rows still due after a delta */
    size_t rows_left;               /* rows still to deliver */
    pdc_byte *bitmap;               /* pixel data in memory (16 bit, RLE) */
    pdc_byte *end;
    pdc_byte *pos;
} pdf_bmp_info;

/* ---- the image slot ----------------------------------------------------- */
struct pdf_image_s {
    pdc_file *fp;                   /* open while the image is loaded */
    char *filename;                 /* as found by the file search */
    double width;                   /* pixels; for a template its width */
    double height;                  /* negative: rows come bottom to top */
    int orientation;                /* TIFF orientation tag 1..8 */
    pdf_compression compression;    /* filter of the data handed over */
    int colorspace;                 /* colour-space slot, -1 none */
    pdc_bool verbose;               /* failures raise */
    pdc_bool bitreverse;
    int bpc;                        /* -1 unknown */
    int components;                 /* -1 unknown */
    int height_pixel;               /* option "height", -1 */
    int width_pixel;                /* option "width", -1 */
    pdc_bool ignoremask;
    pdc_bool ignoreorient;
    pdc_bool doinline;
    pdc_bool interpolate;
    pdc_bool invert;
    pdc_bool jpegoptimize;
    pdc_bool passthrough;           /* -1: not given */
    int K;                          /* CCITT K: -1, 0, 1 */
    pdc_bool imagemask;             /* option "mask": a stencil mask */
    int mask;                       /* slot of the masking image, -1 */
    int ri;                         /* pdf_renderingintent */
    int page;                       /* requested page or frame */
    pdf_ref_type reference;
    pdc_bool topdown_save;          /* templates: top-down at begin */
    char *iconname;                 /* templates made from images */
    pdf_transgroup tgroup;          /* templates: transparency group */
    pdc_bool transparent;           /* write the colour key transval */
    pdc_ushort transval[4];
    pdf_predictor predictor;        /* of passed-through Flate/LZW data */
    double dpi_x;                   /* 0 unknown, negative: aspect only */
    double dpi_y;
    pdc_bool in_use;
    pdc_bool corrupt;               /* set by a data source on bad data */
    char *params;                   /* extra decode-parameter text */
    int strips;                     /* XObjects that make up the image */
    int rowsperstrip;
    int pagehandle;                 /* imported pages (never made) */
    int dochandle;
    int usebox;                     /* pdf_pagebox, imported pages */
    pdc_bool use_raw;               /* data passed through in file form */
    pdc_bool pixelmode;             /* TIFF: RGBA decoding, -1 unset */
    pdf_image_type type;
    union {
        pdf_bmp_info bmp;
        pdf_jpeg_info jpeg;
        pdf_gif_info gif;
        pdf_png_info png;
        pdf_tiff_info tiff;
        pdf_ccitt_info_t ccitt;
    } info;
    int no;                         /* first XObject entry, -1 inline */
    PDF_data_source src;            /* private_data points to this slot */
};

/* ---- slots and XObjects (document lifecycle in p_document.h) ------------ */
void pdf_init_image_struct(PDF *p, pdf_image *image);
void pdf_grow_images(PDF *p);
int pdf_new_image_slot(PDF *p);     /* first free slot, growing the array */

/* A reader's data source refers to its image by slot number, which stays
 * valid when the slot table grows and moves: set by the reader before the
 * source runs, read in its procedures. */
void pdf_set_image_source(PDF *p, pdf_image *image);
pdf_image *pdf_image_of_source(PDF *p, PDF_data_source *src);
void pdf_cleanup_image(PDF *p, int im);
int pdf_new_xobject(PDF *p, pdf_xobj_type type, pdc_id obj_id);
pdc_id pdf_get_xobject(PDF *p, int im);
/* pdf_xobject_resources, pdf_mark_page_xobject: in p_page.h with the other
 * page-resource operations */

/* ---- loading ------------------------------------------------------------ */
int pdf__load_image(PDF *p, const char *type, const char *filename,
                    const char *optlist);
void pdf__close_image(PDF *p, int im);
void pdf__add_thumbnail(PDF *p, int im);

/* The readers.  Each gets a slot whose options the loader has set and whose
 * fp is open at the file's start (none for an external reference); it
 * completes the slot, sets in_use, writes the image with pdf_put_image or
 * pdf_put_inline_image and returns the slot.  On bad data it records the
 * message with pdc_set_errmsg and returns -1 without raising; the loader
 * releases the slot and closes fp. */
int pdf_process_BMP_data(PDF *p, int imageslot);
int pdf_process_CCITT_data(PDF *p, int imageslot);
int pdf_process_GIF_data(PDF *p, int imageslot);
int pdf_process_JPEG_data(PDF *p, int imageslot);
int pdf_process_PNG_data(PDF *p, int imageslot);
int pdf_process_RAW_data(PDF *p, int imageslot);
int pdf_process_TIFF_data(PDF *p, int imageslot);

/* Type detection.  Each gets the open file at its start; a test that fails
 * leaves the file at the position it had on entry. */
pdc_bool pdf_is_BMP_file(PDF *p, pdc_file *fp);
pdc_bool pdf_is_GIF_file(PDF *p, pdc_file *fp);
pdc_bool pdf_is_PNG_file(PDF *p, pdc_file *fp);
/* The offsets of the directories of the last TIFF disk file read, as far
 * as they were followed, so that the next frame of a multi-page file is
 * found from the one before it instead of from the first.  The file is
 * known again by its device, inode, size and times of change, and its
 * header must still point to the same first directory. */
struct pdf_tiff_dirs_s {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    struct timespec ctime;
    bool bigtiff;
    bool bigendian;
    std::uint64_t *offsets;         /* directories 0 .. count-1 */
    int count;
    int capacity;                   /* a power of two, or 0 */
    bool ended;                     /* no directory follows the last */
    std::uint64_t *seen;            /* the offsets hashed, 2 * capacity
                                     * places, 0 for a free one: a chain
                                     * that loops ends where it loops */
};
typedef struct pdf_tiff_dirs_s pdf_tiff_dirs;

/* releases the directory offsets kept of the last TIFF file read */
void pdf_cleanup_tiff_dirs(PDF *p);
pdc_bool pdf_is_TIFF_file(PDF *p, pdc_file *fp, pdf_tiff_info *tiff_info,
                          pdc_bool check);
pdc_bool pdf_is_JPEG_file(PDF *p, pdc_file *fp);
pdc_bool pdf_is_JPX_file(PDF *p, pdc_file *fp);

/* reader state released with the slot */
void pdf_cleanup_jpeg(PDF *p, pdf_image *image);
void pdf_cleanup_gif(PDF *p, pdf_image *image);

/* ---- writing ------------------------------------------------------------ */

/* Writes the slot's image XObject and sets image->no.  firststrip: the
 * first (or only) XObject of the image, after which an Indexed space's
 * colour map is written.  checkcontentstream: in page scope end the content
 * section before the object and begin a new one after it. */
void pdf_put_image(PDF *p, int im, pdc_bool firststrip,
                   pdc_bool checkcontentstream);
/* Writes the slot into the content stream as BI ... EI and releases it. */
void pdf_put_inline_image(PDF *p, int im);

/* ---- queries ------------------------------------------------------------ */
void pdf_get_image_size(PDF *p, int im, pdc_scalar *width,
                        pdc_scalar *height);
void pdf_get_image_resolution(PDF *p, int im, pdc_scalar *dpi_x,
                              pdc_scalar *dpi_y);
int pdf_get_image_orientation(PDF *p, int im);
int pdf_get_image_colorspace(PDF *p, int im);
const char *pdf_get_image_filename(PDF *p, pdf_image *image);
/* records the failure errnum of a reader for an image file of the kind
 * named ("GIF"), and returns -1: the message gets parm and the file name;
 * without parm, 1054 and 2400 get the file name and the kind, any other
 * the file name */
int pdf_image_fail(PDF *p, pdf_image *image, const char *kind, int errnum,
                   const char *parm = NULL);
/* writes the name of a colour-space slot's type to the image log */
void pdf_log_colorspace(PDF *p, int slot);

/* ---- placement (p_imageplace.cpp) --------------------------------------- */

/* the fit options record belongs to the fitting code */
struct pdf_fit_options_s;
typedef struct pdf_fit_options_s pdf_fit_options;

/* flag bits of pdf_xobject_options */
#define PDF_XOBJOPT_IMAGEWARNING 1  /* never set by placement */
#define PDF_XOBJOPT_ISIMAGE 2       /* the handle is an image */

/* bits of pdf_xobject_options.mask: which options were given */
#define PDF_XOBJMASK_IGNOREORIENT 2
#define PDF_XOBJMASK_IMAGEWARNING 4
#define PDF_XOBJMASK_DPI 8
#define PDF_XOBJMASK_SCALE 32

/* "dpi none": one pixel is one unit */
#define PDF_DPI_NONE (-999999)

/* the options of one placement call (on the caller's stack) */
typedef struct {
    pdc_bool adjustpage;
    pdc_bool blind;
    char *filename;
    int flags;
    pdc_bool imagewarning;
    pdc_bool ignoreorientation;
    unsigned int mask;
    int im;
    int page;
    pdc_scalar dpi[2];
    pdc_scalar scale[2];
} pdf_xobject_options;

void pdf__fit_image(PDF *p, int im, pdc_scalar x, pdc_scalar y,
                    const char *optlist);
void pdf_place_xobject(PDF *p, int im, pdc_scalar x, pdc_scalar y,
                       const char *optlist);
pdc_resopt *pdf_parse_fitxobject_optlist(PDF *p, int im,
                                         pdf_xobject_options *xo,
                                         pdf_fit_options *fit,
                                         const char *optlist);
void pdf_init_xobject_options(PDF *p, pdf_xobject_options *xo);
void pdf_get_xobject_options(PDF *p, pdf_xobject_options *xo,
                             pdc_resopt *resopts);
void pdf_fit_xobject_internal(PDF *p, pdf_xobject_options *xo,
                              pdf_fit_options *fit, pdc_matrix *immatrix);

/* placement steps of TIFF images and templates: the orientation tag turns
 * and mirrors the element (and its clipping box), rows decoded bottom up
 * flip it, several strips are drawn last strip first; a template starts
 * from the default graphics and text state */
void pdf_orient_tiff_placement(PDF *p, pdf_image *image, int *orientate,
                               pdc_vector *tscale, pdc_box *clipbox,
                               pdc_bool kclip);
void pdf_flip_pixelmode_placement(PDF *p, pdf_image *image,
                                  pdc_vector *tscale, pdc_box *clipbox);
void pdf_draw_image_strips(PDF *p, pdf_image *image, pdc_scalar lastratio);
void pdf_reset_template_state(PDF *p);

/* templates made from images (template code) */
int pdf_embed_image(PDF *p, int im);

#endif /* P_IMAGE_H */
