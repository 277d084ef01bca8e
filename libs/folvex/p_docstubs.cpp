/* Least bodies of the document writer: the services that document begin and
 * end, pages and parameters call in parts that are not built yet
 * (actions, viewer preferences, search index, attachments, shadings,
 * annotations).  Each is marked with
 * PDF_UNBUILT and is deleted when its part arrives. */
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_contain.h"
