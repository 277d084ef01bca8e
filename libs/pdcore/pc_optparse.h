/* Option lists: the definition tables of a function's options, the client
 * record with the PDF version and the valid handle ranges, the parser and
 * the reading of its results.
 *
 * An option list is a text such as  fitmethod meet boxsize {200 100}
 * showborder.  pdc_parse_optionlist() checks it against a pdc_defopt table
 * and returns one pdc_resopt record per table row, in temporary memory of
 * the current interface call; pdc_get_optvalues() reads an option out. */
#ifndef PC_OPTPARSE_H
#define PC_OPTPARSE_H

#include "pc_core.h"

struct pdc_keyconn_s;
typedef struct pdc_keyconn_s pdc_keyconn;

/* ---- value types ------------------------------------------------------- */
typedef enum {
    pdc_booleanlist = 0,
    pdc_stringlist = 1,
    pdc_keywordlist = 2,
    pdc_integerlist = 3,
    pdc_floatlist = 4,
    pdc_doublelist = 5,
    pdc_scalarlist = 6,
    pdc_unicharlist = 7,
    pdc_polylinelist = 8,

    /* handles: keep the order of pdc_handletypes and pdc_clientdata */
    pdc_3ddatahandle = 9,
    pdc_3dviewhandle = 10,
    pdc_actionhandle = 11,
    pdc_bookmarkhandle = 12,
    pdc_colorhandle = 13,
    pdc_documenthandle = 14,
    pdc_fonthandle = 15,
    pdc_gstatehandle = 16,
    pdc_iccprofilehandle = 17,
    pdc_imagehandle = 18,
    pdc_layerhandle = 19,
    pdc_pagehandle = 20,
    pdc_patternhandle = 21,
    pdc_shadinghandle = 22,
    pdc_tablehandle = 23,
    pdc_templatehandle = 24,
    pdc_textflowhandle = 25,
    pdc_stringhandle = 26
} pdc_opttype;

#define PDC_OPT_NTYPES 27

/* size in bytes of one stored value, indexed by pdc_opttype */
extern const int pdc_typesizes[PDC_OPT_NTYPES];

/* ---- option flags (pdc_defopt.flags) ------------------------------------ */
#define pdc_optflag_nonzero        0x00000001u
#define pdc_optflag_noblanks       0x00000002u
#define pdc_optflag_required       0x00000004u
#define pdc_optflag_orvalues       0x00000008u
#define pdc_optflag_keywordsonly   0x00000010u
#define pdc_optflag_yieldprev1     0x00000020u
#define pdc_optflag_yieldprev2     0x00000040u
#define pdc_optflag_refused        0x00000100u
#define pdc_optflag_needprev1      0x00000200u
#define pdc_optflag_needprev2      0x00000400u
#define pdc_optflag_evencount      0x00000800u
#define pdc_optflag_oddcount       0x00001000u
#define pdc_optflag_pdf13          0x00002000u
#define pdc_optflag_pdf14          0x00004000u
#define pdc_optflag_pdf15          0x00008000u
#define pdc_optflag_pdf16          0x00010000u
#define pdc_optflag_pdf17          0x00020000u
#define pdc_optflag_exactcase      0x00100000u
#define pdc_optflag_percent        0x00200000u
#define pdc_optflag_keeptext       0x00400000u
#define pdc_optflag_equalsplits    0x00800000u
#define pdc_optflag_asname         0x01000000u
#define pdc_optflag_box            0x02000000u
#define pdc_optflag_percentrange   0x04000000u
#define pdc_optflag_firstkeyword   0x08000000u
#define pdc_optflag_closed         0x10000000u
#define pdc_optflag_deprecated     0x80000000u

/* ---- record flags (pdc_resopt.flags) and takeover requests ------------- */
#define pdc_optkeep_values     0x1
#define pdc_optkeep_first      0x2
#define pdc_optkeep_origtext   0x4
#define pdc_optvalue_utf8      0x200

/* positions of the percent bit set */
#define PDC_MAX_PERCENTS 256

/* ---- one row of an option-definition table ----------------------------- */
typedef struct {
    const char *name;           /* matched ignoring ASCII case */
    pdc_opttype type;
    pdc_uint32 flags;           /* pdc_optflag_* */
    int minnum;                 /* least number of values */
    int maxnum;                 /* most number of values */
    double minval;              /* value range (length range for strings) */
    double maxval;
    const pdc_keyconn *keylist; /* keywords, or NULL */
} pdc_defopt;

/* the row that ends a table */
#define PDC_OPT_TERMINATE \
    {NULL, pdc_booleanlist, 0, 0, 0, 0.0, 0.0, NULL}

/* ---- the caller's limits ------------------------------------------------ */

/* Handle checker of the caller (the document writer's
 * pdf_check_opt_handle): 0 for a valid handle, an error number otherwise. */
typedef int (*pdc_check_opt_handle_fp)(void *opaque, int handle,
                                       pdc_opttype type);

typedef struct {
    int compatibility;          /* PDF version * 10; 0: versions unchecked */
    int max3ddata;
    int max3dview;
    int maxaction;
    int maxbookmark;
    int maxcolor;
    int maxdocument;
    int maxfont;
    int maxgstate;
    int maxiccprofile;
    int maximage;
    int maxlayer;
    int maxpage;
    int maxpattern;
    int maxshading;
    int maxtable;
    int maxtemplate;
    int maxtextflow;
    int maxstring;

    /* optional: called for every handle value that lies within its range */
    void *opaque;
    pdc_check_opt_handle_fp check_handle;
} pdc_clientdata;

/* ---- one parsed option --------------------------------------------------- */
typedef struct pdc_resopt_s {
    int numdef;                 /* number of records (in every record) */
    const pdc_defopt *defopt;   /* the definition row */
    int num;                    /* number of values; 0: not given */
    void *val;                  /* num values of the type's stored form */
    char *origval;              /* kept value text, or NULL */
    int flags;                  /* pdc_optkeep_*, pdc_optvalue_utf8 */
    pdc_byte pcbits[PDC_MAX_PERCENTS / 8];  /* percentage positions */
    int currind;                /* index of the row in the table */
    int lastind;                /* first record: last option found */
    pdc_bool isutf8;            /* first record: the list was UTF-8 */
    pdc_ulong givenbits;        /* first record: a bit per given option,
                                 * by a hash of its name (lookups of
                                 * options not given end early) */
} pdc_resopt;

/* ---- parsing ------------------------------------------------------------- */
/* releases the sorted orders of option tables kept by the core */
void pdc_cleanup_optorder(pdc_core *pdc);

/* The parsed list is temporary memory of the call: it is released when
 * the public function returns (or raises), and not before. */
pdc_resopt *pdc_parse_optionlist(pdc_core *pdc, const char *optlist,
                                 const pdc_defopt *defopt,
                                 const pdc_clientdata *clientdata,
                                 pdc_bool verbose);
void pdc_delete_optvalue(pdc_core *pdc, pdc_resopt *resopt);
int pdc_optname_compare(const void *a, const void *b);
void pdc_cleanup_optionlist_tmp(void *opaque, void *mem);

/* ---- results ------------------------------------------------------------- */

/* Number of values of the option (0: not given, or not in the table).
 * lvalues (may be NULL) receives copies of the values; for a string option
 * with maxnum 1 it receives the string itself, cut to fit a buffer of the
 * longest valid value and its terminating zero: maxval + 1 bytes, or
 * 3 * maxval + 4 under pdc_optflag_asname (the UTF-8 form of an 8-bit name
 * with its byte-order mark); never more than PDC_OPT_STRBUFSIZE bytes.  Use pdc_get_optvalues_str() for a buffer of
 * another size, or mvalues for the string pointer.  *mvalues (may be NULL)
 * receives the value array. */
#define PDC_OPT_STRBUFSIZE 2048
int pdc_get_optvalues(const char *keyword, pdc_resopt *resopt,
                      void *lvalues, void *mvalues);

/* the same for a single string value copied into a buffer of bufsize bytes */
int pdc_get_optvalues_str(const char *keyword, pdc_resopt *resopt,
                          char *buf, size_t bufsize, char ***mvalues);

void *pdc_save_lastopt(pdc_resopt *resopt, int flags);
int pdc_get_lastopt_index(pdc_resopt *resopt);
pdc_bool pdc_is_lastopt_percent(pdc_resopt *resopt, int ind);
pdc_bool pdc_is_lastopt_utf8(pdc_resopt *resopt);
int pdc_get_opt_utf8strings(pdc_core *pdc, const char *keyword,
                            pdc_resopt *resopt, int flags, char ***strings);
const char *pdc_get_opt_filename(pdc_core *pdc, const char *keyword,
                                 pdc_resopt *resopt);
void pdc_cleanup_optionlist(pdc_core *pdc, pdc_resopt *resopt);
void pdc_cleanup_optstringlist(pdc_core *pdc, char **stringlist, int ns);

#endif /* PC_OPTPARSE_H */
