/* Least bodies of fonts and text: the font sources beyond the standard
 * fonts and AFM files, text state and output,
 * Type 3 fonts and client encodings,
 * until their parts are built.  Each is marked with PDF_UNBUILT and is
 * deleted when its part arrives. */
#include "p_font.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_output.h"

/* ---- font sources not built yet: each answers "not found" ---------------- */
