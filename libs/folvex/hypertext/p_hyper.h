/* Hypertext parts of the document writer: destinations (parsed from an
 * option list for one use and written as a PDF destination), named
 * destinations, bookmarks (the document outline) and the document
 * information dictionary (its entries live in the library context, so that
 * entries set before a document begins belong to that document).  Internal
 * to the library. */
#ifndef P_HYPER_H
#define P_HYPER_H

#include "p_document.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "ft_font.h"

/* ---- destinations ---------------------------------------------------------- */

typedef enum {
    dest_fixed = 0,
    dest_fitwindow = 1,
    dest_fitwidth = 2,
    dest_fitheight = 3,
    dest_fitrect = 4,
    dest_fitvisible = 5,
    dest_fitvisiblewidth = 6,
    dest_fitvisibleheight = 7,
    dest_nameddest = 8,
    dest_filedest = 9
} pdf_desttype;

/* where a viewer goes: a page of this or another document with a way of
 * fitting it, or a named destination; for bookmarks also the text colour
 * and style */
struct pdf_dest_s {
    pdf_desttype type;
    char *filename;         /* file of a "file" destination (owned) */
    int remote_page;        /* page in another document; 0: this one */
    int pgnum;              /* page in this document; 0: not chosen yet */
    pdc_id page;            /* object number of the page; -1 unresolved */
    char *name;             /* PDF text string of a named destination */
    pdc_scalar zoom;        /* view parameters; -1: not given */
    pdc_scalar left;
    pdc_scalar right;
    pdc_scalar bottom;
    pdc_scalar top;
    pdc_scalar color[3];    /* bookmark text colour */
    fnt_fontstyle fontstyle;
};

/* the longest destination name and bookmark text at the interface */
#define PDF_MAX_HYPERTEXT 65535

extern const pdc_defopt pdf_destination_options[];

/* a copy of a destination, name and file name included */
pdf_dest *pdf_copy_destination(PDF *p, const pdf_dest *dest);

void pdf__add_nameddest(PDF *p, const char *name, int len,
                        const char *optlist);

/* ---- bookmarks ------------------------------------------------------------- */

/* one record of the outline array; record 0 is the outline root */
struct pdf_outline_s {
    pdc_id obj_id;          /* object number; -1 in a fresh record */
    char *text;             /* title as a PDF text string (owned) */
    int textlen;            /* its length in bytes, zero bytes included */
    int count;              /* descendants visible while this one is open;
                             * counted as the outlines are written */
    pdc_bool open;
    pdc_scalar textcolor[3];
    fnt_fontstyle fontstyle;
    char *action;           /* action list of the event "activate" */
    pdf_dest *dest;         /* destination (owned), or NULL */
    pdc_bool in_order;      /* in page order among its in-order siblings */
    pdc_id page_id;         /* page current at creation; -1 before any */
    int prev;               /* indices of the neighbours; 0: none */
    int next;
    int parent;
    int first;
    int last;
};

/* first capacity of the outline array */
#define PDF_OUTLINE_CHUNKSIZE 256

extern const pdc_defopt pdf_create_bookmark_options[];

int pdf__create_bookmark(PDF *p, const char *text, int len,
                         const char *optlist);
int pdf__add_bookmark(PDF *p, const char *text, int len, int parent,
                      int open);
/* links a prepared record in among the children of outline->parent:
 * jndex -2 page order, -1 last, k the k-th from 0; takes hypertext and the
 * record's destination and action, also when it raises; returns the
 * handle */
int pdf_insert_bookmark(PDF *p, char *hypertext, pdf_outline *outline,
                        int jndex);

/* ---- document information ------------------------------------------------- */

/* one entry of the information dictionary; the list hangs from the context
 * field userinfo, newest entry first */
struct pdf_info_s {
    char *key;          /* the key as a name text, UTF-8 (owned) */
    char *value;        /* the value as a PDF text string: PDFDocEncoding
                           bytes or UTF-16BE with byte order mark (owned) */
    pdf_info *next;     /* the next entry */
    int vallen;         /* byte length of value (UTF-16 holds zero bytes) */
};

/* the longest value accepted at the interface */
#define PDF_MAX_INFOVALUE 65535

/* stores one entry; len is the byte length of value (0: up to its NUL) */
void pdf__set_info(PDF *p, const char *key, const char *value, int len);

/* the entry with that (converted) key, or NULL */
pdf_info *pdf_have_infokey(PDF *p, const char *key);

/* feeds the keys of every entry, newest first, into the document digest */
void pdf_feed_digest_info(PDF *p);

/* writes the information dictionary; returns its object number */
pdc_id pdf_write_info(PDF *p, pdc_bool moddate);

/* frees every entry and empties the list */
void pdf_cleanup_info(PDF *p);

#endif /* P_HYPER_H */
