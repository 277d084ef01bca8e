/* The error policy of one call, handle validation, the client data of the
 * core, and the owner of one block of memory. */
#include <cstring>

#include "p_util.h"
#include "p_font.h"
#include "pc_contain.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_resource.h"

/* ---- error policy and handles -------------------------------------------- */

pdc_bool pdf_get_errorpolicy(PDF *p, pdc_resopt *resopts, pdc_bool verbose)
{
    int errpol = (int) p->errorpolicy;

    if (resopts != NULL) {
        int value;

        // An option given with the call outranks the policy of the context; without it, the policy
        // set before stands.
        if (pdc_get_optvalues("errorpolicy", resopts, &value, NULL))
            errpol = value;
    }
    switch (errpol) {
    case errpol_return:
        return pdc_false;
    case errpol_exception:
        return pdc_true;
    default:
        return verbose;
    }
}

/* the highest action handle, -1 while there is none */
static int pdf_max_action(PDF *p)
{
    return p->actions != NULL ? pdc_vtr_size(p->actions) - 1 : -1;
}

// Gives 0 for a usable handle and 1118 otherwise, without raising an error itself. That lets it
// serve both as the callback installed by pdf_set_clientdata, where opaque is the PDF context, and
// as the test behind pdf_check_handle.
int pdf_check_opt_handle(void *opaque, int handle, pdc_opttype type)
{
    PDF *p = (PDF *) opaque;
    int maxhandle = 0;
    pdc_bool empty = pdc_false;

    switch (type) {
    case pdc_actionhandle:
        maxhandle = pdf_max_action(p);
        break;
    case pdc_bookmarkhandle:
        // The count itself is the highest handle here, without the -1 of the array types: with 3
        // bookmarks, handles 0 to 3 pass.
        maxhandle = p->outline_count;
        break;
    case pdc_colorhandle:
        maxhandle = p->colorspaces_number - 1;
        break;
    case pdc_fonthandle:
        maxhandle = p->fonts_number - 1;
        empty = !pdf_isvalid_font(p, handle);
        break;
    case pdc_gstatehandle:
        maxhandle = p->extgstates_number - 1;
        break;
    case pdc_imagehandle:
    case pdc_pagehandle:
    case pdc_templatehandle:
        // These three types share the image array, and its limit is the capacity and not a count
        // of used slots, so each slot needs the validity test below.
        maxhandle = p->images_capacity - 1;
        empty = !pdf_isvalid_image_handle(p, handle, type);
        break;
    case pdc_patternhandle:
        maxhandle = p->pattern_number - 1;
        break;
    case pdc_shadinghandle:
        maxhandle = p->shadings_number - 1;
        break;
    case pdc_stringhandle:
        maxhandle = p->utilstring_number - 1;
        empty = p->utilstrlist_index == -1;
        break;
    // An unlisted type keeps the limit of 0, so only handle 0 passes.
    default:
        break;
    }

    if (handle < 0 || handle > maxhandle || empty)
        return 1118;
    return 0;
}

void pdf_check_handle(PDF *p, int handle, pdc_opttype type)
{
    if (pdf_check_opt_handle(p, handle, type) != 0) {
        int shown = handle;

        // With hastobepos set, the message shows the handle one higher, so internal handle 4
        // appears as 5; string handles are shown unchanged.
        if (p->pdc->hastobepos && type != pdc_stringhandle)
            shown = handle + 1;
        pdc_error(p->pdc, 1118,
                  pdc_errprintf(p->pdc, "%.256s", pdc_get_handletype(type)),
                  pdc_errprintf(p->pdc, "%d", shown), 0, 0);
    }
}

void pdf_set_clientdata(PDF *p, pdc_clientdata *cdata)
{
    // Fields not assigned below stay zero.
    std::memset(cdata, 0, sizeof(pdc_clientdata));

    cdata->compatibility = p->compatibility;
    // The limits are copies taken now, so they must be set again after handles are added.
    cdata->maxaction = pdf_max_action(p);
    cdata->maxbookmark = p->outline_count;
    cdata->maxcolor = p->colorspaces_number - 1;
    cdata->maxdocument = p->qxi_capacity - 1;
    cdata->maxfont = p->fonts_number - 1;
    cdata->maxgstate = p->extgstates_number - 1;
    cdata->maximage = p->images_capacity - 1;
    cdata->maxpage = p->images_capacity - 1;
    cdata->maxtemplate = p->images_capacity - 1;
    cdata->maxpattern = p->pattern_number - 1;
    cdata->maxshading = p->shadings_number - 1;
    cdata->maxstring = p->utilstring_number - 1;

    cdata->opaque = p;
    cdata->check_handle = pdf_check_opt_handle;
}

/* ---- ownership ----------------------------------------------------------- */

/* defined here, not inline in the header, so that the library holds one
 * ordinary definition of each */
void pdf_release_mem(PDF *p, void *mem)
{
    pdc_free(p->pdc, mem);
}

pdf_owner::pdf_owner(PDF *p, void *obj, pdf_release_fn release)
    : p_(p), obj_(obj), release_(release)
{
}

pdf_owner::~pdf_owner()
{
    // An owner whose object was handed over or never set releases nothing.
    if (obj_ != NULL)
        release_(p_, obj_);
}

void *pdf_owner::get() const
{
    return obj_;
}

char *pdf_owner::text() const
{
    return (char *) obj_;
}

void pdf_owner::reset(void *obj)
{
    // The previous object is not released here; the caller must have dealt with it before.
    obj_ = obj;
}

void *pdf_owner::release()
{
    void *o = obj_;
    // Clearing the pointer keeps the destructor from releasing what the caller now owns.
    obj_ = NULL;
    return o;
}
