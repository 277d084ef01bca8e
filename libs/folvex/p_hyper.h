/* Hypertext parts of the document writer: the document information
 * dictionary (its entries live in the library context, so that entries set
 * before a document begins belong to that document).  Internal to the
 * library. */
#ifndef P_HYPER_H
#define P_HYPER_H

#include "p_intern.h"
#include "pc_core.h"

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
