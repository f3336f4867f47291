// Mouse reports from an xterm (SGR form) read by the control loop over a form: a double click
// runs the clicked text's or list's double-click control string (on other widgets it is a
// single click), and a click on an array's scroll marker scrolls by the array's page step, as
// the page keys do.
#include "tests/manager/qel_support.h"

#include "screen/arrays/array_scroll.h"
#include "manager/mouse/mouse_support.h"
#include "platform/term/term_mouse.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_qel.h"

using qel_test::QelFixture;

namespace {

int probe_runs = 0;
int probe(const char *)
{
    probe_runs++;
    return 0;
}

// The first visible occurrence of the array when each key is read.
std::vector<int> tops;
int note_top(int key)
{
    ScrollRecord *scroll = sm_fld_array_desc(1);
    tops.push_back(scroll ? scroll->store.first_displayed : 0);
    return key;
}

// A data field and a push button with a double-click control string (which a double click
// does not run: it is a single click on them), a plain field without one, a single-line text
// and a list box with the string; an array of 3 rows with a page step of 2 holding 10
// occurrences.
const char kForm[] = R"(
screen height=20 width=60 numflds=8 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=8 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=2 scroll_flags=0
  edit name "list"
field 4 start_row=8 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "text"
  edit double_click "^probe"
field 5 start_row=10 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=4 hidden=0
  edit name "button"
  edit double_click "^probe"
  value 1 " Go"
field 6 start_row=12 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "plain"
field 7 start_row=14 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=2 hidden=0
  edit name "single"
  edit double_click "^probe"
field 8 start_row=16 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0
  edit name "choices"
  edit double_click "^probe"
)";

struct MouseLoop : QelFixture {
    void SetUp() override
    {
        QelFixture::SetUp();
        probe_runs = 0;
        tops.clear();
        FuncEntry entries[] = {{"probe", SM_FUNC(probe), SM_LANG_C, 0, 0, 0}};
        int count = 1;
        sm_install(SM_LIST_PROTO, entries, &count);
        sm_option(CLICK_TIME, 300);
        ASSERT_EQ(term_mouse_install(), 0);
        register_source("dbl", kForm);
    }
    void TearDown() override
    {
        sm_mouse_forget();
        QelFixture::TearDown();
    }

    // A press and a release of the left button on a display cell (from 0), as xterm reports
    // them, `after` tenths of a second after the input before.
    static void click(int row, int column, int after)
    {
        const std::string cell = std::to_string(column + 1) + ";" + std::to_string(row + 1);
        term_record_input("\x1b[<0;" + cell + "M", after);
        term_record_input("\x1b[<0;" + cell + "m", 0);
    }
};

TEST_F(MouseLoop, ADoubleClickRunsTheFieldsDoubleClickControlString)
{
    struct Case {
        const char *what;
        int row, column;
        int gap; // tenths of a second between the two clicks
        int runs;
    } cases[] = {
        {"single-line text, clicks at once", 14, 12, 0, 1},
        {"single-line text, 100 ms apart", 14, 12, 1, 1},
        {"single-line text, 200 ms apart", 14, 12, 2, 1},
        {"list box, 100 ms apart", 16, 12, 1, 1},
        {"data field: a single click", 8, 12, 1, 0},
        {"push button: a single click", 10, 12, 1, 0},
        {"field without a control string", 12, 12, 1, 0},
        {"too slow for a double click", 14, 12, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        probe_runs = 0;
        click(c.row, c.column, 5);
        click(c.row, c.column, c.gap);
        press({qel_test::kEsc});
        EXPECT_EQ(sm_qtop("dbl"), 0);
        EXPECT_EQ(probe_runs, c.runs);
    }
}

TEST_F(MouseLoop, AScrollMarkerClickScrollsByThePageStep)
{
    FuncEntry change{"note_top", SM_FUNC(note_top), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_KEY_CHANGE, &change, &count);
    // The form's first key fills the array; the scroll-down marker sits below its last row.
    click(5, 12, 5);
    click(5, 12, 5);
    click(1, 12, 5);
    press({"\x1b[15~", qel_test::kEsc});
    ASSERT_EQ(sm_r_form("dbl"), 0);
    for (int k = 1; k <= 10; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
    while (sm_input(0) != EXIT) {
    }
    // Each click is a press and a release (two keys); the release scrolls.
    ASSERT_GE(tops.size(), 7u);
    EXPECT_EQ(tops[2], 3) << "down by the page step of 2";
    EXPECT_EQ(tops[4], 5);
    EXPECT_EQ(tops[6], 3) << "the scroll-up marker goes back by 2";
}

} // namespace
