/* Encoding vectors and the encoding stack of the core context, the private
 * glyph-name table and the glyph-name resolution chains. */
#ifndef PC_ENCODING_H
#define PC_ENCODING_H

#include "pc_core.h"
#include "pc_chartabs.h"

/* flags of an encoding vector */
#define pdc_enc_builtin_copy   0x001UL
/* The flags are single bits, combined by OR in the flags field of pdc_encodingvector and tested
   with AND. The value 0x004UL is not assigned in this list. */
#define pdc_enc_from_file      0x002UL
#define pdc_enc_userdefined    0x008UL
#define pdc_enc_fontspecific   0x010UL
#define pdc_enc_derived        0x020UL
#define pdc_enc_in_use         0x040UL
#define pdc_enc_names_filled   0x080UL
#define pdc_enc_names_owned    0x100UL
#define pdc_enc_latin_only     0x200UL
#define pdc_enc_scratch        0x400UL

/* number of built-in tables */
#define pdc_enc_numbuiltin 30

/* name of the empty temporary encoding */
#define PDC_ENC_TEMPNAME "__temp__enc__"

/* One 8-bit encoding. The arrays codes, chars and given each have 256 entries, one for each byte
   value, so a change to a slot must keep all three in step. */
typedef struct {
    char *apiname;
    pdc_ushort codes[256];
    char *chars[256];
    char given[256];
    /* A slot number from 0 to 255 fits into a pdc_byte, but a count of slots can reach 256, which
       is why nslots is an int. */
    pdc_byte *sortedslots;
    int nslots;
    unsigned long flags;
} pdc_encodingvector;

/* a built-in table */
typedef struct {
    /* A row carries codes but no glyph names, so the chars of a vector made from it cannot come
       from this table. */
    const char *apiname;
    int isstdlatin;
    pdc_ushort codes[256];
} pdc_core_encvector;

/* The bound is part of the declaration: a definition with more rows does not compile, while one
   with fewer leaves zeroed rows at the end whose apiname is NULL. */
extern const pdc_core_encvector pdc_core_encodings[pdc_enc_numbuiltin];

/* An entry points to its vector instead of containing it, so moving the array of entries leaves
   pointers to the vectors valid. */
typedef struct {
    pdc_encodingvector *ev;
    pdc_id id;
    pdc_id tounicode_id;
    pdc_bool used_in_formfield;
    pdc_bool stored;
} pdc_encoding_info;

/* info has room for capacity entries, of which number are filled, so number must not exceed
   capacity. A pointer to an entry goes stale if info is reallocated, an index does not. */
struct pdc_encoding_stack_s {
    pdc_encoding_info *info;
    int capacity;
    int number;
};

/* Keeping the slot beside the code lets an array of these pairs be reordered without losing the
   place each code came from. */
typedef struct {
    pdc_ushort code;
    pdc_ushort slot;
} pdc_unicodeslot;

/* The signature is the one qsort and bsearch expect of a comparison function. */
int pdc_unicode_compare(const void *a, const void *b);

/* keyword tables of the encoding names (rows of pdc_keyconn, pc_util.h) */
struct pdc_keyconn_s;
/* The rows have an incomplete type until pc_util.h is included, and no bound is declared, so
   sizeof cannot give the number of rows. */
extern const struct pdc_keyconn_s pdc_encoding_keytable[];
extern const struct pdc_keyconn_s pdc_pdfencoding_keytable[];

/* ---- vectors ------------------------------------------------------------ */
pdc_encodingvector *pdc_new_encoding(pdc_core *pdc, const char *name);
void pdc_init_encoding(pdc_core *pdc, pdc_encodingvector *ev,
                       const char *name);
void pdc_refresh_encoding(pdc_core *pdc, pdc_encodingvector *ev,
                          const char *name);
void pdc_cleanup_encoding(pdc_core *pdc, pdc_encodingvector *ev);
pdc_encodingvector *pdc_copy_core_encoding(pdc_core *pdc, const char *name);
pdc_encodingvector *pdc_copy_encoding(pdc_core *pdc,
                                      pdc_encodingvector *evfrom,
                                      const char *name);

/* ---- names and numbers -------------------------------------------------- */
const char *pdc_subst_encoding_name(pdc_core *pdc, const char *name);
pdc_encoding pdc_find_encoding(pdc_core *pdc, const char *encoding);
pdc_encoding pdc_insert_encoding(pdc_core *pdc, const char *encoding,
                                 int *codepage, pdc_bool verbose);
pdc_encoding pdc_get_encoding(pdc_core *pdc, const char *encoding,
                              int *codepage, pdc_bool verbose);
const char *pdc_get_fixed_encoding_name(pdc_encoding enc);
const char *pdc_get_user_encoding(pdc_core *pdc, pdc_encoding enc);
const char *pdc_get_pdf_encoding_name(int enc);
int pdc_get_pdf_encoding_code(const char *encname);

/* readers and generator (also used by the loader above) */
pdc_encodingvector *pdc_read_encoding(pdc_core *pdc, const char *encoding,
                                      const char *filename, pdc_bool verbose);
pdc_encodingvector *pdc_generate_encoding(pdc_core *pdc,
                                          const char *encoding);

/* ---- the stack ---------------------------------------------------------- */
pdc_encoding_stack *pdc_new_encodingstack(pdc_core *pdc);
pdc_encoding_stack *pdc_get_encodingstack(pdc_core *pdc);
void pdc_delete_encodingstack(pdc_core *pdc);
pdc_encoding pdc_insert_encoding_vector(pdc_core *pdc,
                                        pdc_encodingvector *ev);
void pdc_remove_encoding_vector(pdc_core *pdc, int slot);
pdc_encoding_info *pdc_get_encoding_info(pdc_core *pdc, pdc_encoding enc);
pdc_encodingvector *pdc_get_encoding_vector(pdc_core *pdc, pdc_encoding enc);
pdc_encodingvector *pdc_get_encoding_vector_direct(pdc_core *pdc,
                                                   pdc_encoding enc);
int pdc_get_encodingstack_number(pdc_core *pdc);
void pdc_init_encoding_info_ids(pdc_core *pdc);

/* ---- lookups and tests -------------------------------------------------- */
int pdc_get_encoding_bytecode(pdc_core *pdc, pdc_encodingvector *ev,
                              pdc_ushort uv);
/* The result is a bare pdc_byte, so it has no value outside 0 to 255 to mark a miss, unlike the
   int of pdc_get_encoding_bytecode. */
pdc_byte pdc_transform_bytecode(pdc_core *pdc, pdc_encodingvector *evto,
                                pdc_encodingvector *evfrom, pdc_byte code);
pdc_bool pdc_is_encoding_subset(pdc_core *pdc, pdc_encodingvector *testev,
                                pdc_encodingvector *refev);
void pdc_set_encoding_glyphnames(pdc_core *pdc, pdc_encoding enc);
pdc_bool pdc_get_encoding_isstdflag(pdc_core *pdc, pdc_encoding enc);
void pdc_encoding_logg_protocol(pdc_core *pdc, pdc_encodingvector *ev);

/* ---- the private glyph-name table --------------------------------------- */
struct pdc_priv_glyphtab_s {
    /* The two arrays share one capacity and one size, so they have to grow together and hold the
       same number of entries. */
    pdc_glyph_tab *unicode2name;
    pdc_glyph_tab *name2unicode;
    int glyph_tab_capacity;
    int glyph_tab_size;
    pdc_ushort next_unicode;
};

/* first and last value handed out for unlisted glyph names */
#define PDC_PRIVGLYPH_FIRST 0xF200
/* The range lies in the Unicode private use area and holds 0xF8FF - 0xF200 + 1 = 0x700, that is
   1792 values. */
#define PDC_PRIVGLYPH_LAST  0xF8FF

pdc_priv_glyphtab *pdc_new_pglyphtab(pdc_core *pdc);
pdc_priv_glyphtab *pdc_get_glyphtab(pdc_core *pdc);
void pdc_delete_pglyphtab(pdc_core *pdc);
pdc_ushort pdc_register_glyphname(pdc_core *pdc, const char *glyphname,
                                  pdc_ushort uv, pdc_bool forcepua);
int pdc_privglyphname2unicode(pdc_core *pdc, const char *glyphname);
const char *pdc_glyphname2privglyphname(pdc_core *pdc,
                                        const char *glyphname);
/* No size is passed for uvlist, so the caller must provide room for the longest list that can be
   written. */
int pdc_glyphname2unicodelist(pdc_core *pdc, const char *glyphname,
                              pdc_ushort *uvlist);
int pdc_glyphname2unicode(pdc_core *pdc, const char *glyphname);
int pdc_glyphname2utf32(pdc_core *pdc, const char *glyphname);
/* A pdc_ushort cannot hold a character above U+FFFF, although the int returned by
   pdc_glyphname2utf32 can. */
const char *pdc_unicode2glyphname(pdc_core *pdc, pdc_ushort uv);
pdc_ushort pdc_insert_glyphname(pdc_core *pdc, const char *glyphname);
const char *pdc_insert_unicode(pdc_core *pdc, pdc_ushort uv);

#endif /* PC_ENCODING_H */
