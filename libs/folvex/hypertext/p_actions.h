/* Actions: the records made by PDF_create_action, kept in the context's
 * action vector (the handle is the index), and their PDF dictionaries,
 * written when a bookmark, annotation, page or the document that names them
 * is written.  Internal to the library. */
#ifndef P_ACTIONS_H
#define P_ACTIONS_H

#include "p_document.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_optparse.h"

typedef enum {
    pdf_goto = 1,
    pdf_gotor = 2,
    pdf_launch = 4,
    pdf_uri = 8,
    pdf_hide = 16,
    pdf_named = 32,
    pdf_submitform = 64,
    pdf_resetform = 128,
    pdf_importdata = 256,
    pdf_javascript = 512,
    pdf_setocgstate = 1024,
    pdf_trans = 2048,
    pdf_goto3dview = 4096,
    pdf_movie = 8192
} pdf_actiontype;

typedef enum {
    pdf_exp_fdf = 2,
    pdf_exp_html = 4,
    pdf_exp_getrequest = 8,
    pdf_exp_coordinates = 16,
    pdf_exp_xfdf = 32,
    pdf_exp_updates = 64,
    pdf_exp_annotfields = 128,
    pdf_exp_pdf = 256,
    pdf_exp_onlyuser = 1024,
    pdf_exp_exclurl = 2048
} pdf_exportmethod;

#define pdf_allfdf 3266
#define pdf_allhtml 28
#define pdf_allxfdf 32
#define pdf_allpdf 264

typedef struct pdf_action_s {
    pdc_id obj_id;              /* object once written alone or last */
    pdf_actiontype atype;
    pdf_dest *dest;             /* GoTo, GoToR (owned) */
    pdc_encoding hypertextencoding;
    char *filename;             /* hypertext file name, or the URL */
    char *nativefilename;       /* the file name's bytes (UTF-8) */
    char *parameters;           /* Launch */
    const char *operation;      /* Launch, Movie: keyword (not owned) */
    char *defaultdir;           /* Launch */
    char *menuname;             /* Named */
    char *script;               /* never set */
    char *scriptname;           /* never set */
    char **namelist;            /* Hide, SubmitForm, ResetForm */
    int nsnames;
    pdc_bool newwindow;         /* -1: not given */
    pdc_bool ismap;
    pdc_bool hide;
    pdc_bool exclude;
    pdc_bool submitemptyfields;
    pdc_bool canonicaldate;
    int exportmethod;           /* OR of pdf_exportmethod */
    int transition;
    double duration;
} pdf_action;

/* id-list sizes of the event objects */
#define PDF_ANNOT_NEVENTS 16

extern const pdc_keyconn pdf_action_pdfkeylist[];

int pdf__create_action(PDF *p, const char *type, const char *optlist);
pdc_id pdf_write_action(PDF *p, pdf_action *action, pdc_id next_id);
int pdf_get_max_action(PDF *p);

/* a file name option as hypertext and as UTF-8 bytes (the file system's
 * form), both converted from the option's text and owned by the caller */
void pdf_get_opt_filenames(PDF *p, const char *keyword, pdc_resopt *resopts,
                           pdc_encoding enc, int codepage, char **hypertext,
                           char **utf8);

#endif /* P_ACTIONS_H */
