// The selection requests on a field's edit control: a field without a window has no selection
// (0, never a failure the presentation layer would take for one), and an edit control's
// selection is read in order, set, cleared and made whole.
#include <windows.h>

#include <gtest/gtest.h>

#include "mswin/win32/wc_form_win32.h"
#include "present/objects/pi_array.h"

namespace {

// Sends selection requests through wc_driver and checks both its answers and the control itself.
// Each request carries the edit state, which leads to the object and from there to the field
// record, whose window handle make_edit fills in. Until then the handle is 0, which is the case of
// a field without a window. The driver routines are reset around each test because they are
// shared.
class EditSelection : public testing::Test {
protected:
    void SetUp() override
    {
        wc_driver_routines_reset();
        wc_driver_fill_fields(wc_driver_routines());
        object.driver_object = &field;
        object.kind = 9;
        state.object = &object;
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        wc_driver_routines_reset();
    }
    // It returns void because a fatal assertion needs that.
    void make_edit(const char *text)
    {
        window = CreateWindowExA(0, "EDIT", text, WS_POPUP, 0, 0, 200, 30, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        field.window = reinterpret_cast<uintptr_t>(window);
    }
    WcFieldRec field{};
    PiObject object{};
    PiEditState state{};
    HWND window = nullptr;
};

TEST_F(EditSelection, FieldWithoutWindowHasNoSelection)
{
    for (int operation : {PI_OP_SELECTION_GET, PI_OP_SELECTION_SET, PI_OP_SELECTION_CLEAR, PI_OP_SELECT_ALL,
                          PI_OP_SELECTION_FREE})
        EXPECT_EQ(wc_driver(operation, 0, &state), 0) << std::hex << operation;
    EXPECT_EQ(state.start_offset, 0);
    EXPECT_EQ(state.end_offset, 0);
}

TEST_F(EditSelection, EditControlSelectionReadSetClearedAndWhole)
{
    make_edit("Flat 2");
    EXPECT_EQ(wc_driver(PI_OP_SELECTION_GET, 0, &state), 0); // nothing selected
    // Start and end are given backwards on purpose; the edit control takes the lower one as the
    // start, so the driver must report 1 and 4.
    SendMessageA(window, EM_SETSEL, 4, 1);
    EXPECT_EQ(wc_driver(PI_OP_SELECTION_GET, 0, &state), 1);
    EXPECT_EQ(state.start_offset, 1);
    EXPECT_EQ(state.end_offset, 4);
    state.start_offset = 2;
    state.end_offset = 5;
    wc_driver(PI_OP_SELECTION_SET, 0, &state);
    DWORD start = 0, end = 0;
    // Asked of the control directly, so that a mistake shared by the driver's set and get could
    // not hide.
    SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 5u);
    state.flags = PI_EDIT_SELECTION;
    wc_driver(PI_OP_SELECTION_CLEAR, 0, &state);
    EXPECT_EQ(wc_driver(PI_OP_SELECTION_GET, 0, &state), 0);
    wc_driver(PI_OP_SELECT_ALL, 0, &state);
    EXPECT_EQ(wc_driver(PI_OP_SELECTION_GET, 0, &state), 1);
    EXPECT_EQ(state.start_offset, 0);
    // "Flat 2" has six characters, so an end of 6 also shows that the clear removed the selection
    // and kept the text.
    EXPECT_EQ(state.end_offset, 6);
}

} // namespace
