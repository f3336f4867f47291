// What DDE and the clipboard reach of a real screen: the runtime's own field table finds a
// topic's screen by its base name, reads an array's occurrences and puts received data into
// them; a copied selection of three occurrences comes out as clipboard text.
#include <gtest/gtest.h>

#include <string>

#include "mswin/core/exchange/mw_clip_field.h"
#include "mswin/core/exchange/mw_dde_fields.h"
#include "tests/present/pi_input_support.h"
#include "vnt/sm_memory.h"

namespace {

const char kDdeForm[] = R"(
screen height=12 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "lines"
field 4 start_row=5 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "cust"
)";

class DdeRuntimeFields : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kDdeForm);
    }
};

TEST_F(DdeRuntimeFields, TopicFieldsAndReceivedData)
{
    const MwDdeFields *rt = mw_dde_fields_runtime();
    void *found = rt->find_topic("FORM");
    ASSERT_EQ(found, static_cast<void *>(screen));
    EXPECT_EQ(rt->find_topic("other"), nullptr);
    EXPECT_TRUE(rt->is_current(found));
    EXPECT_EQ(rt->screen_by_name("form"), found);
    EXPECT_EQ(rt->max_occurrences(found, "lines"), 3);
    EXPECT_EQ(rt->max_occurrences(found, "nosuch"), 0);
    EXPECT_EQ(rt->field_length(found, "lines"), 6);

    const MwDdeFields *previous = mw_dde_fields_install(nullptr);
    EXPECT_EQ(mw_dde_put_field_data("ab\tc\r\n", 7, "lines", found), 3);
    mw_dde_fields_install(previous);
    char text[16];
    std::string got;
    for (int i = 1; i <= 3; i++) {
        ASSERT_EQ(rt->get_occurrence(found, "lines", i, text, sizeof text), 0);
        got += std::string(text) + "|";
    }
    EXPECT_EQ(got, "ab|c||");
    // A buffer shorter than the data: cut, never overrun.
    char small[2];
    ASSERT_EQ(rt->get_occurrence(found, "lines", 1, small, sizeof small), 0);
    EXPECT_STREQ(small, "a");
}

TEST_F(DdeRuntimeFields, CopiedOccurrencesAsClipboardText)
{
    ASSERT_EQ(sm_i_putfield("lines", 1, "one"), 0);
    ASSERT_EQ(sm_i_putfield("lines", 2, "two"), 0);
    ASSERT_EQ(sm_i_putfield("lines", 3, "three"), 0);
    PiEditState state{};
    state.flags = PI_EDIT_ONE_WINDOW;
    state.object = control(1);
    state.start_occurrence = 0;
    state.start_offset = 1;
    state.end_occurrence = 2;
    state.end_offset = 4;
    MwClipFieldText copy{};
    ASSERT_EQ(mw_clip_field_text(&state, &copy), 0);
    // Each row ends at its data (the caret-adjusted end of the line), the last at its column.
    EXPECT_STREQ(copy.text, "ne\r\ntwo\r\nthre");
    EXPECT_STREQ(copy.field_name, "lines");
    sm_ffree(copy.text);
    PiEditState none{};
    EXPECT_EQ(mw_clip_field_text(&none, &copy), -1);
}

} // namespace
