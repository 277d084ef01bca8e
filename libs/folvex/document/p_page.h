/* Pages: the per-document page bookkeeping (page slots, page groups, lazy
 * page object numbers), content sections, page resources, the page tree,
 * page labels, transparency groups and the page lifecycle (begin, end,
 * suspend, resume).  Internal to the library. */
#ifndef P_PAGE_H
#define P_PAGE_H

#include "p_intern.h"
#include "p_color.h"
#include "p_gstate.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_util.h"

struct pdc_vtr_s;
struct pdf_widget_s;
typedef struct pdf_widget_s pdf_widget;

/* ---- keyword tables ------------------------------------------------------ */
extern const pdc_keyconn pdf_transition_keylist[];
extern const pdc_keyconn pdf_transition_pdfkeylist[];
extern const pdc_keyconn pdf_taborder_keylist[];
extern const pdc_keyconn pdf_taborder_pdfkeylist[];
extern const pdc_keyconn pdf_userunit_keylist[];
extern const pdc_keyconn pdf_pagedim_keylist[];
extern const pdc_keyconn pdf_labelstyle_pdfkeylist[];
extern const pdc_keyconn pdf_tgroup_cs_pdfkeylist[];

/* page transitions; codes from trans_fly on need PDF 1.5 */
typedef enum {
    trans_none = 0,
    trans_split = 1,
    trans_blinds = 2,
    trans_box = 3,
    trans_wipe = 4,
    trans_dissolve = 5,
    trans_glitter = 6,
    trans_replace = 7,
    trans_fly = 8,
    trans_push = 9,
    trans_cover = 10,
    trans_uncover = 11,
    trans_fade = 12
} pdf_transition;

typedef enum {
    tabo_none = 0,
    tabo_row = 1,
    tabo_column = 2,
    tabo_structure = 3
} pdf_taborder;

/* the page boxes, in the order the page dictionary lists them */
typedef enum {
    pdf_artbox = 0,
    pdf_bleedbox = 1,
    pdf_cropbox = 2,
    pdf_mediabox = 3,
    pdf_trimbox = 4
} pdf_pagebox;

#define PDF_N_PAGEBOXES 5

/* ---- page labels ----------------------------------------------------------- */
typedef enum {
    label_none = 0,
    label_123 = 1,
    label_IVX = 2,
    label_ivx = 3,
    label_ABC = 4,
    label_abc = 5
} pdf_labelstyle;

typedef struct {
    pdf_labelstyle style;
    char *prefix;               /* PDF text string (owned), or NULL */
    int start;                  /* 0: no label */
} pg_label;

/* ---- transparency groups --------------------------------------------------- */
struct pdf_transgroup_s {
    int colorspace;             /* pdf_colortype: 0 none, 1 gray, 2 rgb, 3 cmyk */
    pdc_bool isolated;
    pdc_bool knockout;
};
typedef struct pdf_transgroup_s pdf_transgroup;

/* ---- the page records -------------------------------------------------------- */

/* number of entries of a page's action id list */
#define PDF_PAGE_NEVENTS 16

/* first capacities */
#define PDF_N_PAGES_CHUNK 512
#define PDF_N_PNODES_CHUNK 64
#define PDF_N_CONTENTS_CHUNK 64

/* pages per leaf node of the page tree (and fan-out of inner nodes) */
#define PDF_PNODE_KIDS 10

/* Highest page slot a document can have: every page takes at least four
 * object numbers (page, contents, length, resources). */
#define PDF_MAX_PAGES 2097151

/* the open or suspended page */
typedef struct pdf_page_s {
    pdf_ppt ppt;                    /* the page's drawing state */
    pdc_id *contents_ids;           /* content streams in order */
    int contents_ids_capacity;
    int next_content;               /* streams begun */
    struct pdc_vtr_s *annots;       /* annotations, NULL when none */
    pdc_scalar ydir;                /* 1.0, or -1.0 for top-down */
    pdf_reslist rl_colorspaces;
    pdf_reslist rl_extgstates;
    pdf_reslist rl_fonts;
    pdf_reslist rl_layers;          /* never filled */
    pdf_reslist rl_patterns;
    pdf_reslist rl_shadings;
    pdf_reslist rl_xobjects;
} pdf_page;

/* one page slot, kept until the end of the document */
typedef struct {
    pg_label label;
    pdc_id id;                      /* page dictionary, -1 until allocated */
    pdf_page *pg;                   /* parked record of a suspended page */
    pdc_id annots_id;
    pdc_id contents_id;
    pdc_id res_id;                  /* -1 until the page has ended */
    pdc_id thumb_id;
    int rotate;
    int transition;                 /* -1: document default */
    int taborder;
    double duration;                /* -1.0: document default */
    pdc_scalar userunit;
    char *action;                   /* "action" option list (owned) */
    pdf_transgroup tgroup;
    pdc_bool autotgroup;
    pdc_id *act_idlist;             /* PDF_PAGE_NEVENTS entries, or NULL */
    pdc_rectangle *boxes[PDF_N_PAGEBOXES];
} page_obj;

/* one page group */
typedef struct {
    char *name;                     /* owned */
    int n_pages;                    /* pages begun in the group */
    int capacity;                   /* slots reserved, >= n_pages */
    int start;                      /* first physical slot */
    pg_label label;
} pg_group;

/* a page object number handed out for a page beyond the slot array */
typedef struct {
    int pageno;
    pdc_id id;
} pdf_pageref;

/* the page bookkeeping of the open document (context field doc_pages) */
struct pdf_pages_s {
    pdf_page *curr_pg;
    pdc_bool have_labels;
    pdc_bool have_groups;
    pdc_bool in_csect;
    int last_suspended;
    pdf_ppt default_ppt;
    pdc_scalar old_ydir;
    int transition;
    double duration;

    page_obj *pages;
    int pages_capacity;
    int current_page;
    int last_page;
    int max_page;

    pg_group *groups;
    int n_groups;

    pdc_id *pnodes;
    int pnodes_capacity;
    int current_pnode;
    int current_pnode_kids;

    /* references to pages beyond the slot array, sorted by page number;
     * they move into the array when it grows over them */
    pdf_pageref *far_refs;
    int far_refs_number;
    int far_refs_capacity;
};

/* the all-zero rectangle returned for a missing page box */
extern const pdc_rectangle pdf_null_rect;

/* ---- page bookkeeping ---------------------------------------------------------- */
void pdf_init_pages(PDF *p, const char **groups, int n_groups);
void pdf_init_pages2(PDF *p);
void pdf_cleanup_pages(PDF *p);
void pdf_check_suspended_pages(PDF *p);
void pdf_grow_pages(PDF *p);
int pdf_xlat_pageno(PDF *p, int pageno, const char *groupname);
pdc_id pdf_get_page_id(PDF *p, int n);
int pdf_current_page(PDF *p);
int pdf_last_page(PDF *p);
int pdf_search_page_fwd(PDF *p, int start_page, pdc_id id);
int pdf_search_page_bwd(PDF *p, int start_page, pdc_id id);
double pdf_get_pageheight(PDF *p);
void pdf_set_pagebox(PDF *p, int box, pdc_scalar llx, pdc_scalar lly,
                     pdc_scalar urx, pdc_scalar ury);
void pdf_set_pagebox_llx(PDF *p, int box, pdc_scalar llx);
void pdf_set_pagebox_lly(PDF *p, int box, pdc_scalar lly);
void pdf_set_pagebox_urx(PDF *p, int box, pdc_scalar urx);
void pdf_set_pagebox_ury(PDF *p, int box, pdc_scalar ury);
const pdc_rectangle *pdf_get_pagebox(PDF *p, int box);
struct pdc_vtr_s *pdf_get_annots_list(PDF *p);
void pdf_set_annots_list(PDF *p, struct pdc_vtr_s *annots);
pdc_id pdf_get_thumb_id(PDF *p);
void pdf_set_thumb_id(PDF *p, pdc_id id);
void pdf_set_autotgroup(PDF *p, pdc_bool autotgroup);
pdc_rectangle *pdf_new_box(PDF *p, const pdc_rectangle *box);

/* drawing-state operations on *p->curr_ppt */
void pdf_init_ppt(PDF *p);
void pdf_init_ppt_states(PDF *p);
void pdf_reset_ppt(pdf_ppt *ppt);
void pdf_delete_page(PDF *p, pdf_page *pg);

/* ---- content sections ------------------------------------------------------------ */
void pdf_begin_contents_section(PDF *p);
/* ends the dictionary of a content stream with its /Length reference (in
 * p->length_id) and filter, and begins the stream */
void pdf_begin_content_stream_data(PDF *p);
void pdf_end_contents_section(PDF *p);

/* ---- page dictionaries, page tree and page labels (p_pagetree.cpp) ---------- */
pdc_id pdf_get_pnode_id(PDF *p);
pdc_id pdf_write_pages_tree(PDF *p);
void pdf_write_box(PDF *p, const pdc_rectangle *box, const char *name);
void pdf_check_page_boxes(PDF *p, const page_obj *po);
pdc_id pdf_write_pagelabels(PDF *p);

/* ---- page lifecycle ---------------------------------------------------------------- */
void pdf__begin_page_ext(PDF *p, pdc_scalar width, pdc_scalar height,
                         const char *optlist);
void pdf__begin_page(PDF *p, pdc_scalar width, pdc_scalar height);
void pdf__end_page_ext(PDF *p, const char *optlist);
void pdf__suspend_page(PDF *p, const char *optlist);
void pdf__resume_page(PDF *p, const char *optlist);
void pdf_pg_suspend(PDF *p);
void pdf_pg_resume(PDF *p, int pageno);
void pdf_set_duration(PDF *p, double t);
void pdf_set_transition(PDF *p, const char *transition);

/* ---- page labels and transparency groups --------------------------------------- */
void pdf_set_pagelabel(PDF *p, const char *optlist, int pageno);
void pdf_set_transgroup(PDF *p, const char *optlist, pdf_transgroup *tgroup);
void pdf_write_transgroup(PDF *p, const pdf_transgroup *tgroup);

/* ---- page resources --------------------------------------------------------
 * Fonts, colour spaces, patterns, shadings, XObjects and extended graphics
 * states are page resources.  Each owner keeps a "used on the current page"
 * flag per entry of its array and supplies one row that tells the page code
 * how to reach them:
 *
 *     const pdf_resource_kind pdf_pattern_resources = {
 *         pdf_res_patterns, "/Pattern", "/P", pattern_count, pattern_used,
 *         pattern_set_used, pattern_obj_id
 *     };
 *
 * marks names the context's list of the entries flagged since the last
 * resource dictionary, count gives the entries of the array (0 while there
 * is none), used and set_used read and set entry n's flag, obj_id gives the
 * object its dictionary entry refers to (an entry without an object,
 * PDC_BAD_ID, is never listed).  Entry n is written as prefix and n
 * ("/P3 12 0 R").
 *
 * A flag is set only through mark-page, which also notes the entry in the
 * kind's list, so that a dictionary costs the entries it lists, not the
 * size of the array.  The generic operations: write-page writes the key and
 * the listed entries in ascending order and clears their flags; get-page
 * moves them into a resource list (a page being suspended); mark-page sets
 * one flag (drawing, or a page resuming).  A new kind gets a marks slot
 * here, its row, a parked list in pdf_page and an entry of the table in
 * p_page.cpp, whose order is the order of the resource dictionary: fonts
 * with the procedure set, colour spaces, patterns, shadings, XObjects,
 * extended graphics states. */
enum pdf_resource_marks {
    pdf_res_fonts,
    pdf_res_colorspaces,
    pdf_res_patterns,
    pdf_res_shadings,
    pdf_res_xobjects,
    pdf_res_extgstates,
    pdf_res_kinds
};

struct pdf_resource_kind {
    int marks;                          /* pdf_resource_marks */
    const char *key;                    /* "/Font" */
    const char *prefix;                 /* "/F": entry n is "/F<n>" */
    int (*count)(PDF *p);
    pdc_bool (*used)(PDF *p, int n);
    void (*set_used)(PDF *p, int n, pdc_bool used);
    pdc_id (*obj_id)(PDF *p, int n);
};

extern const pdf_resource_kind pdf_font_resources;        /* p_font.cpp */
extern const pdf_resource_kind pdf_colorspace_resources;  /* p_color.cpp */
extern const pdf_resource_kind pdf_pattern_resources;     /* p_pattern.cpp */
extern const pdf_resource_kind pdf_shading_resources;     /* p_shading.cpp */
extern const pdf_resource_kind pdf_xobject_resources;     /* p_image.cpp */
extern const pdf_resource_kind pdf_extgstate_resources;   /* p_extgstate.cpp */

void pdf_write_page_resources(PDF *p, const pdf_resource_kind *kind);
void pdf_get_page_resources(PDF *p, const pdf_resource_kind *kind,
                            pdf_reslist *rl);
void pdf_mark_page_resource(PDF *p, const pdf_resource_kind *kind, int n);
/* releases the lists of marks (the context's end) */
void pdf_cleanup_resource_marks(PDF *p);

/* The resource dictionary of a page, pattern, template or glyph: every
 * kind's flagged resources and the procedure set, in dictionary order. */
void pdf_write_resource_dict(PDF *p);

/* the operations of the single kinds */
void pdf_get_page_fonts(PDF *p, pdf_reslist *rl);
void pdf_mark_page_shading(PDF *p, int n);
void pdf_mark_page_xobject(PDF *p, int n);

/* ---- annotations of a page ------------------------------------------------------ */
pdc_id pdf_write_annots_root(PDF *p, struct pdc_vtr_s *annots,
                             pdf_widget *widgetlist);
void pdf_write_page_annots(PDF *p, struct pdc_vtr_s *annots);

#endif /* P_PAGE_H */
