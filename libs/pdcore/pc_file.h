/* Files: large-file wrappers, open-error messages, pdc_file (a readable
 * disk file or block of memory), path names, text files and temporary
 * file names. */
#ifndef PC_FILE_H
#define PC_FILE_H

#include <cstddef>
#include <cstdio>

#include "pc_core.h"

/* flag bits of pdc_fopen */
#define PDC_FILE_BINARY 4       /* read mode "rb" instead of "r" */
#define PDC_FILE_WRITEMODE 0x400 /* "wb" */
#define PDC_FILE_APPENDMODE 0x800 /* "ab" */

/* flag bits of pdc_read_textfile */
#define PDC_FILE_BSSUBST 1      /* substitute backslash escapes */
#define PDC_FILE_KEEPLF 2       /* line feed where a continuation stood */

#define PDC_FILENAMELEN 1024    /* full file names stay below this */

struct pdc_file_s {
    pdc_core *pdc;
    char *filename;
    FILE *fp;               /* NULL for a memory file */
    pdc_bool wrmode;
    pdc_byte *data;
    pdc_byte *end;
    pdc_byte *pos;
    pdc_byte *limit;        /* writable memory file only */
    pdc_bool closed;        /* closed by a failed reader (see below) */
};
typedef struct pdc_file_s pdc_file;

/* large-file wrappers */
int pdc__fseek(FILE *fp, pdc_off_t offset, int whence);
pdc_off_t pdc__ftell(FILE *fp);
size_t pdc__fread(void *ptr, size_t size, size_t nmemb, FILE *fp);
size_t pdc__fwrite(const void *ptr, size_t size, size_t nmemb, FILE *fp);
size_t pdc_fwrite_ascii(pdc_core *pdc, const char *str, size_t len, FILE *fp);

/* open errors and logging */
int pdc_get_fopen_errnum(pdc_core *pdc, int errnum);
void pdc_set_fopen_errmsg(pdc_core *pdc, int errnum, const char *qualifier,
                          const char *filename);
void pdc_set_fwrite_errmsg(pdc_core *pdc, const char *filename);
pdc_bool pdc_check_fopen_errmsg(pdc_core *pdc, pdc_bool requested);
FILE *pdc_fopen_logg(pdc_core *pdc, const char *filename, const char *mode);
/* closes the stream after logging it: fclose's result */
int pdc_fclose_logg(pdc_core *pdc, FILE *fp);
void pdc_logg_openclose(pdc_core *pdc, FILE *fp, pdc_bool opened);

/* pdc_file */
pdc_file *pdc_fopen(pdc_core *pdc, const char *filename,
                    const char *qualifier, const pdc_byte *data, size_t size,
                    int flags);
void pdc_fclose(pdc_file *sfp);
size_t pdc_fread(void *ptr, size_t size, size_t nmemb, pdc_file *sfp);
int pdc_fgetc(pdc_file *sfp);
char *pdc_fgetline(char *s, int size, pdc_file *sfp);
int pdc_feof(pdc_file *sfp);
pdc_off_t pdc_ftell(pdc_file *sfp);
int pdc_fseek(pdc_file *sfp, pdc_off_t offset, int whence);
size_t pdc_fwrite(const void *ptr, size_t size, size_t nmemb, pdc_file *sfp);
void pdc_freset(pdc_file *sfp, size_t size);
pdc_off_t pdc_file_size(pdc_file *sfp);
const void *pdc_freadall(pdc_file *sfp, size_t *filelen, pdc_bool *ismem);
void *pdc_read_file(pdc_core *pdc, FILE *fp, pdc_off_t *o_filelen,
                    int incore);
pdc_bool pdc_file_isvirtual(pdc_file *sfp);
char *pdc_file_name(pdc_file *sfp);
pdc_core *pdc_file_getpdc(pdc_file *sfp);
FILE *pdc_get_fileptr(pdc_file *sfp);
pdc_core *pdc_get_pdcptr(pdc_file *sfp);

/* names and paths */
void pdc_file_fullname(pdc_core *pdc, const char *dirname,
                       const char *basename, char *fullname);
char *pdc_file_fullname_mem(pdc_core *pdc, const char *dirname,
                            const char *basename);
char *pdc_file_concat(pdc_core *pdc, const char *dirname,
                      const char *basename, const char *extension);
const char *pdc_file_strip_dirs(const char *pathname);
char *pdc_file_strip_name(char *pathname);
char *pdc_file_strip_ext(char *pathname);
const char *pdc_convert_filename(pdc_core *pdc, const char *filename, int len,
                                 const char *paramname, pdc_bool withbom);
const char *pdc_convert_filename_ext(pdc_core *pdc, const char *filename,
                                     int len, const char *paramname,
                                     pdc_encoding enc, int codepage,
                                     int flags);
char *pdc_check_filename(pdc_core *pdc, char *filename);
char *pdc_get_filename(pdc_core *pdc, char *filename);
char *pdc_temppath(pdc_core *pdc, char *outbuf, const char *inbuf,
                   size_t inlen, const char *dirname);

/* whole files */

/* The logical lines of a text file in one block (lines[0] is its start;
 * the caller frees lines[0] and lines).  When the reader raises an
 * exception (a bad escape with PDC_FILE_BSSUBST), it has closed the file
 * and freed its buffers; the record itself stays valid until the current
 * interface call ends, so a pdc_fclose() right after the failure is still
 * allowed and frees it at once. */
int pdc_read_textfile(pdc_core *pdc, pdc_file *sfp, int flags,
                      char ***linelist);
size_t pdc_write_file(pdc_core *pdc, const char *filename,
                      const char *qualifier, const char *content, size_t len,
                      int flags);

#endif /* PC_FILE_H */
