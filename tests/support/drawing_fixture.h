/* A test fixture with a library context that writes to memory and a
 * drawing state of its own in page scope: the graphics, colour and pattern
 * workers run on it and the tests read the uncompressed operators back. */
#ifndef FOLVEX_TEST_DRAWING_FIXTURE_H
#define FOLVEX_TEST_DRAWING_FIXTURE_H

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "p_color.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_output.h"

typedef std::function<void(PDF *)> Steps;

/* a library context; the helpers read what it wrote to memory */
class OutputFixture : public ::testing::Test {
protected:
    PDF *p = nullptr;

    /* 0, or the number of the error raised by body */
    int raised(const std::function<void()> &body)
    {
        return pdc_try(p->pdc, body) ? pdc_get_errnum(p->pdc) : 0;
    }

    std::string errmsg()
    {
        const char *m = pdc_get_errmsg(p->pdc);
        return m != NULL ? m : "";
    }

    /* the bytes written since the last call */
    std::string output()
    {
        pdc_off_t size = 0;
        const char *buf = pdc_get_stream_contents(p->out, &size);
        return buf != NULL ? std::string(buf, (size_t) size) : "";
    }

    /* runs the steps and returns what they wrote; fails on an error */
    std::string run(const Steps &steps)
    {
        int err = raised([&] { steps(p); });
        EXPECT_EQ(err, 0) << errmsg();
        return output();
    }
};

/* the context with a drawing state of its own in page scope */
class DrawingFixture : public OutputFixture {
protected:
    pdf_ppt *ppt = nullptr;

    void SetUp() override
    {
        p = pdf__new(NULL, NULL, NULL, NULL, NULL);
        ASSERT_NE(p, nullptr);
        ppt = new pdf_ppt();
        ASSERT_EQ(raised([&] {
            pdc_outctl oc;
            pdc_init_outctl(&oc);
            pdc_init_output(p, p->out, 17, &oc);
            pdc_set_compresslevel(p->out, 0);
            pdf_init_colorspaces(p);
            pdf_init_pattern(p);
            p->curr_ppt = ppt;
            p->state_sp = 0;
            p->state_stack[0] = pdf_state_page;
            p->ydirection = 1.0;
            ppt->sl = 0;
            pdf_init_gstate(p);
            pdf_init_cstate(p);
        }), 0) << errmsg();
        (void) output();    /* drop the file header */
    }

    void TearDown() override
    {
        (void) raised([&] {
            pdf_cleanup_page_cstate(p, ppt);
            pdf_cleanup_colorspaces(p);
            pdf_cleanup_pattern(p);
        });
        p->curr_ppt = NULL;
        delete ppt;
        pdf__delete(p);
    }

    /* a pattern list entry as pattern begin leaves it; returns its index */
    int add_pattern(int painttype)
    {
        if (p->pattern_number == p->pattern_capacity)
            pdf_grow_pattern(p);
        pdf_pattern &pat = p->pattern[p->pattern_number];
        pat.obj_id = pdc_alloc_id(p->out);
        pat.painttype = painttype;
        pat.used_on_current_page = pdc_false;
        return p->pattern_number++;
    }
};

#endif
