// The driver requests that change a field's control after it was made, through the driver entry
// as the presentation layer sends them: a range of a word-wrapped text replaced (0x424) reaches
// its control, the line bounds (0xc13) and lines up or down (0xc14) of the selection keys, a
// static's and a text control's justification (0x41e), the pixels of a text control taken back
// to character cells (0xc10), and the help viewer's hook entry (0xc0e). None answers -1 (the
// answer of a request nobody serves).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mswin/core/driver/wc_driver.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "present/core/pi_units.h"
#include "present/objects/pi_array.h"
#include "tests/mswin/mltext_support.h"
#include "vnt/pi_changes.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_install.h"

using namespace mltext_test;

namespace {

// The fixture hand-links the records the driver would otherwise own: an array record to its array,
// the array to one object, and that object to a field record holding the window. Each test makes a
// control on the shared parent window, and attach ties it to those records. Requests then go in
// through wc_driver, and the effect is read back from the window's style, its answer to a message,
// or the request structure itself. The routines must be filled before any request, which SetUp
// does.
LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

class FieldRequests : public testing::Test {
protected:
    void SetUp() override
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        // The atoms live in process-wide globals, so they are made only if an earlier test has not
        // left them there.
        if (!wc_globals()->atoms[0])
            mw_prop_atoms_create();
        ASSERT_NE(wc_mltext_register(instance), 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = instance;
        wc.lpszClassName = "fieldrequestsparent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "fieldrequestsparent", "requests", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                 300, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(parent, nullptr);
        wc_driver_routines_reset();
        wc_driver_fill_field_requests(wc_driver_routines());
        // The array of one object whose record holds the window, as the driver's records link them.
        array.objects = &object;
        object.array = &array;
        object.driver_object = &field;
        field.object = &object;
        array_record.array = &array;
    }
    void TearDown() override
    {
        // The property comes off while the control still exists; destroying the parent then
        // destroys its child windows too.
        if (window)
            mw_remove_prop(window, 0);
        DestroyWindow(parent);
        wc_driver_routines_reset();
    }
    HWND text_control(bool wrap, DWORD style)
    {
        WcMltextCreate create{};
        // The index of the last line, counted from zero. With no lines the signed subtraction
        // gives -1, which is raised to 0; without the cast the unsigned size would wrap.
        create.initial_last_line = std::max<int>(0, int(owner.lines.size()) - 1);
        create.fetch = fetch;
        create.read = read;
        create.context = &owner;
        create.chars_per_line = 10;
        create.options = (1 << WC_MLOPT_VBAR_SHIFT) | (wrap ? WC_MLOPT_WORDWRAP : 0);
        // The slot is a fixture member, so its address stays valid after this call returns, while
        // the create structure itself does not.
        create.owner_window = &slot;
        // For a child window the menu argument is its identifier, here 7, and the last argument is
        // handed to the window procedure in the creation messages.
        window = CreateWindowExA(0, WC_MLTEXT_CLASS, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 80, parent,
                                 reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), &create);
        slot = window;
        attach(wrap ? PI_KIND_MULTILINE_TEXT : PI_KIND_SINGLE_LINE_TEXT);
        return window;
    }
    HWND static_control()
    {
        window = CreateWindowExA(0, "STATIC", "Total", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 10, 10, 80, 20,
                                 parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        attach(PI_KIND_STATIC_TEXT);
        return window;
    }
    // Links both ways: the field record gets the window handle, and property 0 of the window leads
    // back to the field record.
    void attach(int kind)
    {
        object.kind = kind;
        field.window = reinterpret_cast<uintptr_t>(window);
        mw_set_prop(window, 0, &field);
    }
    LONG_PTR style() const { return GetWindowLongPtrA(window, GWL_STYLE); }

    // The fetch and read callbacks get this through the create context, so it has to outlive the
    // control.
    Owner owner;
    HWND parent = nullptr;
    HWND window = nullptr;
    void *slot = nullptr;
    PiArray array{};
    PiObject object{};
    WcFieldRec field{};
    WcArrayRec array_record{};
};

TEST_F(FieldRequests, WordWrappedRangeAndLineRequestsReachTheControl)
{
    owner.text = "one two three four five six seven eight nine ten";
    ASSERT_NE(text_control(true, ES_MULTILINE), nullptr);
    // The screen manager changed "two" into "2": the control's text follows.
    owner.text.replace(4, 3, "2");
    // Offsets 4 to 7 bound "two" in the text before the change, the end being exclusive. The text
    // shrinks from 48 characters to 46, the length the control must then report.
    PiWrapOp op{&object, "2", 4, 7, 1};
    EXPECT_EQ(wc_driver(PI_OP_WRAP_REPLACE, 0, &op), 0);
    EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), LRESULT(owner.text.size()));

    // The selection keys' requests: {array record, offset} and {array record, offset, lines}.
    struct {
        // The request receives this through an untyped pointer, so the order and widths of these
        // members must match what it reads.
        void *record;
        int32_t offset;
    } bounds{&array_record, 2};
    // The argument picks the bound: 0 asks for the start of the line holding offset 2, 1 for its
    // end.
    EXPECT_EQ(wc_driver(PI_OP_WRAP_LINE_BOUNDS, 0, &bounds), 0) << "the first line starts at 0";
    const int end = wc_driver(PI_OP_WRAP_LINE_BOUNDS, 1, &bounds);
    EXPECT_GT(end, 2);
    EXPECT_LT(end, int(owner.text.size())) << "the first line ends before the text does";
    // The end is exclusive, so the line's last character sits one before it.
    EXPECT_NE(owner.text[size_t(end) - 1], ' ') << "the end leaves the line's trailing blank out";
    struct {
        void *record;
        int32_t offset;
        int32_t lines;
    } move{&array_record, 0, 1};
    // The new offset is written back into the structure, so the next call starts from where this
    // one ended.
    EXPECT_EQ(wc_driver(PI_OP_WRAP_MOVE_LINES, 0, &move), 0);
    EXPECT_GT(move.offset, 0) << "one line down";
    move.lines = -1;
    EXPECT_EQ(wc_driver(PI_OP_WRAP_MOVE_LINES, 0, &move), 0);
    EXPECT_EQ(move.offset, 0) << "and back";

    PiArray none{};
    // An array with no objects leads to no window; the answer is -2, distinct from the -1 of an
    // unserved request.
    WcArrayRec no_window{0, &none, nullptr};
    bounds.record = &no_window;
    EXPECT_EQ(wc_driver(PI_OP_WRAP_LINE_BOUNDS, 0, &bounds), -2);
}

TEST_F(FieldRequests, JustificationOfStaticsAndTextControls)
{
    ASSERT_NE(static_control(), nullptr);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_READONLY, 1, &object), 0);
    // A static's type is a value in the low five bits, not a set of flags, so the masked value is
    // compared whole.
    EXPECT_EQ(style() & 0x1F, SS_RIGHT);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_READONLY, 0, &object), 0);
    EXPECT_EQ(style() & 0x1F, SS_LEFTNOWORDWRAP);
    // The fixture's records describe one window at a time, so the static goes before text_control
    // overwrites them.
    DestroyWindow(window);

    // Five characters and five trailing blanks fill the ten-character line.
    owner.lines = {"12.50     "};
    ASSERT_NE(text_control(false, ES_AUTOHSCROLL), nullptr);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_READONLY, 1, &object), 0);
    EXPECT_TRUE(style() & ES_RIGHT);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_READONLY, 0, &object), 0);
    EXPECT_FALSE(style() & ES_RIGHT);
    int32_t line = 0;
    EXPECT_EQ(SendMessageA(window, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 0) << "caret at the start";

    // This object has no driver record, hence no window to restyle.
    PiObject lost{};
    EXPECT_EQ(wc_driver(PI_OP_FIELD_READONLY, 1, &lost), -2);
}

TEST_F(FieldRequests, PixelsOfATextControlAreCharacterCells)
{
    owner.lines = {"abc"};
    ASSERT_NE(text_control(false, ES_AUTOHSCROLL), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    wc_globals()->display_ic = reinterpret_cast<uintptr_t>(dc);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    // The width is ten average characters plus 200 pixels; at 8 pixels a character, for example,
    // that is 280. The surplus keeps the result above ten columns without fixing an exact count.
    PiCellFitRecord fit{&object, 10 * tm.tmAveCharWidth + 200, 40, 0, 0, PI_FIT_WIDGET};
    EXPECT_EQ(wc_driver(PI_OP_POINT_TO_CELL, 0, &fit), 0);
    EXPECT_GT(fit.columns, 10) << "a width of more than ten characters";
    // Only the last member differs in kind from the request above: 0 instead of PI_FIT_WIDGET. The
    // request still answers 0, so the caller has to look at the columns.
    PiCellFitRecord unknown{&object, 100, 40, 0, 0, 0};
    EXPECT_EQ(wc_driver(PI_OP_POINT_TO_CELL, 0, &unknown), 0);
    EXPECT_EQ(unknown.columns, 0) << "what cannot be told stays 0";
    // The global is cleared before the context is deleted, so no later test picks up a dead
    // handle.
    wc_globals()->display_ic = 0;
    DeleteDC(dc);
}

TEST_F(FieldRequests, HelpHookEntryIsTheHelpViewersRoutine)
{
    FuncEntry entry{};
    // A non-null name beforehand shows that the request clears it rather than leaving it
    // untouched.
    entry.name = "left over";
    // Success here is 1, unlike the 0 of the other requests.
    EXPECT_EQ(wc_driver(PI_OP_HELP_HOOK, 0, &entry), 1);
    EXPECT_EQ(entry.name, nullptr);
    EXPECT_EQ(entry.function, reinterpret_cast<SmFunc>(sm_dynatext_help_hook));
}

} // namespace
