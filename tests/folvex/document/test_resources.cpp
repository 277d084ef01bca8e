/* Page resources: the table-driven writer with its get and mark
 * operations, and the marks a page keeps while it is suspended. */
#include <string>

#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "p_color.h"
#include "p_document.h"
#include "p_extgstate.h"
#include "p_font.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_pattern.h"
#include "pc_core.h"
#include "pc_output.h"

namespace {

/* a resource owner of four entries; entry 2 has no object */
struct Thing {
    pdc_bool used;
    pdc_id id;
};
Thing things[4];

int things_count(PDF *) { return 4; }
pdc_bool things_used(PDF *, int n) { return things[n].used; }
void things_set_used(PDF *, int n, pdc_bool used) { things[n].used = used; }
pdc_id things_obj_id(PDF *, int n) { return things[n].id; }

/* the owner borrows the fonts' list of marks: the context has no fonts */
const pdf_resource_kind things_kind = {
    pdf_res_fonts, "/Thing", "/T", things_count, things_used,
    things_set_used, things_obj_id
};

/* marks entries as drawing does, in the order given */
void flag(PDF *p, std::initializer_list<int> which)
{
    for (int n : which)
        pdf_mark_page_resource(p, &things_kind, n);
}

std::string flags()
{
    std::string s;
    for (const Thing &t : things)
        s += t.used ? '1' : '0';
    return s;
}

class ResourceKind : public OutputFixture {
protected:
    void SetUp() override
    {
        p = pdf__new(NULL, NULL, NULL, NULL, NULL);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(raised([&] {
            pdc_outctl oc;
            pdc_init_outctl(&oc);
            pdc_init_output(p, p->out, 17, &oc);
            pdc_set_compresslevel(p->out, 0);
        }), 0) << errmsg();
        (void) output();
        const pdc_id ids[4] = {10, 11, PDC_BAD_ID, 13};
        for (int i = 0; i < 4; i++)
            things[i] = {pdc_false, ids[i]};
    }
    void TearDown() override { pdf__delete(p); }
};

TEST_F(ResourceKind, WriteListsFlaggedEntriesWithObjectsAndClearsTheFlags)
{
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_resources(p, &things_kind); }),
              "");

    flag(p, {0, 2, 3});
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_resources(p, &things_kind); }),
              "/Thing<</T0 10 0 R\n/T3 13 0 R\n>>\n");
    EXPECT_EQ(flags(), "0000");
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_resources(p, &things_kind); }),
              "");
}

/* the dictionary lists entries in ascending order whatever the order they
 * were marked in, each once; an entry whose flag its owner cleared (its
 * table was reset) is not listed, and marks again as new */
TEST_F(ResourceKind, WriteListsMarksInAscendingOrderOnce)
{
    flag(p, {3, 1, 3, 0, 1});
    EXPECT_EQ(flags(), "1101");
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_resources(p, &things_kind); }),
              "/Thing<</T0 10 0 R\n/T1 11 0 R\n/T3 13 0 R\n>>\n");

    flag(p, {1, 3});
    things[1].used = pdc_false;
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_resources(p, &things_kind); }),
              "/Thing<</T3 13 0 R\n>>\n");
    flag(p, {3, 1});
    things[1].used = pdc_false;
    flag(p, {1});
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_resources(p, &things_kind); }),
              "/Thing<</T1 11 0 R\n/T3 13 0 R\n>>\n");
    EXPECT_EQ(flags(), "0000");
}

/* A dictionary costs the entries it lists, not the size of the table: a
 * table of a million entries, two of them marked, is asked about a few
 * entries only, for writing and for parking alike. */
int big_asked = 0;
unsigned char big_used[1000000];
int big_count(PDF *) { return (int) sizeof big_used; }
pdc_bool big_is_used(PDF *, int n) { big_asked++; return big_used[n]; }
void big_set_used(PDF *, int n, pdc_bool used) { big_used[n] = (unsigned char) used; }
pdc_id big_obj_id(PDF *, int n) { return 100 + n; }
const pdf_resource_kind big_kind = {
    pdf_res_xobjects, "/Big", "/B", big_count, big_is_used, big_set_used,
    big_obj_id
};

TEST_F(ResourceKind, CostFollowsTheMarksNotTheTable)
{
    for (int round = 0; round < 2; round++) {
        pdf_mark_page_resource(p, &big_kind, 999999);
        pdf_mark_page_resource(p, &big_kind, 7);
        big_asked = 0;
        if (round == 0) {
            EXPECT_EQ(run([](PDF *p) { pdf_write_page_resources(p, &big_kind); }),
                      "/Big<</B7 107 0 R\n/B999999 1000099 0 R\n>>\n");
        } else {
            pdf_reslist rl;
            pdf_init_reslist(&rl);
            ASSERT_EQ(raised([&] { pdf_get_page_resources(p, &big_kind, &rl); }),
                      0) << errmsg();
            EXPECT_EQ(rl.length, 2);
            pdc_free(p->pdc, rl.list);
        }
        EXPECT_LE(big_asked, 4);
        EXPECT_EQ(big_used[7] + big_used[999999], 0);
    }
}

TEST_F(ResourceKind, GetParksTheMarksAndMarkSetsThemAgain)
{
    flag(p, {3, 2, 1});
    pdf_reslist rl;
    pdf_init_reslist(&rl);
    ASSERT_EQ(raised([&] { pdf_get_page_resources(p, &things_kind, &rl); }),
              0) << errmsg();
    ASSERT_EQ(rl.length, 2);
    EXPECT_EQ(rl.list[0], 1);
    EXPECT_EQ(rl.list[1], 3);
    EXPECT_EQ(flags(), "0000");

    for (int i = 0; i < rl.length; i++)
        pdf_mark_page_resource(p, &things_kind, rl.list[i]);
    pdf_mark_page_resource(p, &things_kind, -1);     /* no such entries */
    pdf_mark_page_resource(p, &things_kind, 4);
    EXPECT_EQ(flags(), "0101");
    pdc_free(p->pdc, rl.list);
}

/* A page that uses a font and an extended graphics state, then is
 * suspended by a pattern definition and resumed: its resource dictionary
 * still lists both, in dictionary order behind the procedure set, and the
 * pattern lists only what it used itself. */
TEST(PageResources, SuspendedPageKeepsItsFontsAndStates)
{
    PDF *p = pdf__new(NULL, NULL, NULL, NULL, NULL);
    ASSERT_NE(p, nullptr);
    std::string pdf;
    pdc_id font_id = PDC_BAD_ID, gs_id = PDC_BAD_ID;

    bool thrown = pdc_try(p->pdc, [&] {
        pdf__begin_document(p, "", 0, "");
        pdc_set_compresslevel(p->out, 0);
        pdf__begin_page_ext(p, 100, 100, "");

        /* two font slots as font loading leaves them; the page uses F1 */
        p->fonts = (pdf_font *) pdc_calloc(p->pdc, 2 * sizeof(pdf_font),
                                           "test");
        p->fonts_capacity = 2;
        p->fonts_number = 2;
        for (int i = 0; i < 2; i++)
            p->fonts[i].obj_id = pdc_alloc_id(p->out);
        font_id = p->fonts[1].obj_id;
        pdf_mark_page_font(p, 1);

        int gs = pdf__create_gstate(p, "overprintmode 1");
        pdf__set_gstate(p, gs);
        gs_id = p->extgstates[gs].obj_id;

        (void) pdf__begin_pattern(p, 4, 4, 4, 4, 1);
        EXPECT_FALSE(p->fonts[1].used_on_current_page);
        pdf__end_pattern(p);
        EXPECT_TRUE(p->fonts[1].used_on_current_page);
        pdf__end_page_ext(p, "");

        long size = 0;
        const char *buf = pdf__get_buffer(p, &size);
        pdf.assign(buf, (size_t) size);
    });
    ASSERT_FALSE(thrown) << pdc_get_errmsg(p->pdc);

    const std::string procset =
        "<</ProcSet " + std::to_string(p->procset_id) + " 0 R\n";
    /* the pattern's own dictionary: the procedure set only */
    EXPECT_NE(pdf.find(procset + ">>\nendobj\n"), std::string::npos) << pdf;
    const std::string page = procset + "/Font<</F1 " +
                             std::to_string(font_id) + " 0 R\n>>\n" +
                             "/ExtGState<</GS0 " + std::to_string(gs_id) +
                             " 0 R\n>>\n>>\nendobj\n";
    EXPECT_NE(pdf.find(page), std::string::npos) << pdf;

    pdf_cleanup_fonts(p);
    pdf__delete(p);
}

} /* namespace */
