// The windows applications get behind their forms and fields: a field's own window, the one
// window of a multi-line array for any of its fields, an element of a named widget (0 counting
// as 1, past the element count none, never cut to a byte), a named screen's form window, and
// the drawing routine refused to a widget that is not customer-drawn. The form is the screen
// manager's own, shown by the recording driver; the window-layer records stand in for the ones
// the field requests make. Scripts get the handles whole, a 64-bit program's instance included.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mswin/win32/wc_controls_win32.h"
#include "tests/foundation/test_support.h"
#include "tests/present/pi_input_support.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_mw.h"

namespace {

const char kForm[] = R"(
screen height=12 width=40 numflds=7 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=2 hidden=0
  edit name "address"
field 4 start_row=5 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=3 hidden=0
  edit name "notes"
field 7 start_row=9 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=4 hidden=0
  edit name "okay"
)";

intptr_t earlier_routine(void *, unsigned int, uintptr_t, intptr_t) { return 1; }
intptr_t later_routine(void *, unsigned int, uintptr_t, intptr_t) { return 2; }

class WindowAccess : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kForm);
        // A window for each object the layer would give one, and the form's.
        for (int n = 1; n <= 7; n++) {
            PiObject *obj = object(n);
            ASSERT_NE(obj, nullptr) << n;
            saved[n] = obj->driver_object;
            obj->driver_object = nullptr;
        }
        for (int n : {1, 2, 3, 4, 7}) {
            windows[n] = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            ASSERT_NE(windows[n], nullptr);
            records[n].object = control(n);
            records[n].window = reinterpret_cast<uintptr_t>(windows[n]);
            control(n)->driver_object = &records[n];
        }
        records[7].kind_data = &drawing_slot;
        form_window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        form_record.form_window = reinterpret_cast<uintptr_t>(form_window);
        saved_form = form->driver_object;
        form->driver_object = &form_record;
    }
    void TearDown() override
    {
        for (auto &[n, driver_object] : saved)
            object(n)->driver_object = driver_object;
        form->driver_object = saved_form;
        for (auto &[n, window] : windows)
            DestroyWindow(window);
        DestroyWindow(form_window);
        InputFormTest::TearDown();
    }

    std::map<int, void *> saved;
    std::map<int, HWND> windows;
    std::map<int, WcFieldRec> records;
    WcFormRec form_record{};
    void *saved_form = nullptr;
    HWND form_window = nullptr;
    SmMwDrawFn drawing_slot = earlier_routine;
};

TEST_F(WindowAccess, FieldsOfTheCurrentScreen)
{
    EXPECT_EQ(sm_mw_widget(2), windows[2]) << "the second address line's own control";
    EXPECT_EQ(sm_mw_widget(5), windows[4]) << "a multi-line text's field: the array's one window";
    EXPECT_EQ(sm_mw_widget(6), windows[4]);
    EXPECT_EQ(sm_mw_widget(99), nullptr);
    EXPECT_EQ(sm_mw_drawingarea(), form_window);
}

TEST_F(WindowAccess, ElementsOfANamedWidget)
{
    struct Case {
        int element;
        int field; // 0: no window
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}, {257, 0}, {256 + 3, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(sm_mwe_widget("address", c.element), c.field ? windows[c.field] : nullptr) << "element " << c.element;
    EXPECT_EQ(sm_mwe_widget("nosuchwidget", 1), nullptr);
    EXPECT_EQ(sm_mwn_widget("okay"), windows[7]);
    EXPECT_EQ(sm_mwn_widget("nosuchname"), nullptr);
    EXPECT_EQ(sm_mwn_widget(""), nullptr);
}

TEST_F(WindowAccess, DrawingRoutineOnlyForCustomerDrawnWidgets)
{
    EXPECT_EQ(sm_mw_attach_drawing_func(7, later_routine), -2) << "a plain push button";
    EXPECT_EQ(drawing_slot, earlier_routine) << "the earlier routine stays";
    EXPECT_EQ(sm_mwn_attach_drawing_func("okay", later_routine), -2);
    EXPECT_EQ(sm_mw_attach_drawing_func(99, later_routine), -2) << "no such field";
    EXPECT_EQ(drawing_slot, earlier_routine);
}

TEST_F(WindowAccess, EntryArgumentsAndTheFrame)
{
    int module_marker = 0;
    EXPECT_EQ(sm_mw_save_main_args(&module_marker, nullptr, "vntrun32 --app x", 7), 7);
    EXPECT_EQ(sm_mw_get_instance(), &module_marker);
    EXPECT_EQ(sm_mw_get_prev_instance(), nullptr);
    EXPECT_EQ(sm_mw_get_cmd_show(), 7);
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    wc_globals()->frame_window = reinterpret_cast<uintptr_t>(gone);
    EXPECT_EQ(sm_mw_get_frame_wnd(), gone);
    DestroyWindow(gone);
    EXPECT_EQ(sm_mw_get_frame_wnd(), nullptr) << "after the frame was destroyed";
    wc_globals()->frame_window = 0;
    EXPECT_EQ(sm_mw_get_client_wnd(), nullptr);
}

std::vector<std::string> emitted;
int emit(const char *text)
{
    emitted.push_back(text ? text : "(null)");
    return 0;
}

// The script forms, called from a KSL procedure: every handle whole. A 64-bit program's
// instance is its module's address, above 4 GB (an int would keep its low half only).
TEST_F(WindowAccess, ScriptsGetTheHandlesWhole)
{
    const WcGlobals saved_globals = *wc_globals();
    const uintptr_t module_address = sizeof(void *) == 8 ? static_cast<uintptr_t>(0x7ff612340000ull) : 0x00400000u;
    sm_mw_save_main_args(reinterpret_cast<void *>(module_address), nullptr, "vntrun32", 1);
    wc_window_access_install();
    FuncEntry recorder{"emit(s)", SM_FUNC(emit), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0};
    int count = 1;
    sm_install(SM_LIST_PROTO, &recorder, &count);
    test_support::TempDir modules;
    test_support::Settings settings;
    settings.set(SM_OS_PATH, modules.path());
    std::ofstream(modules.file("handles.ksl"), std::ios::binary)
        << "proc run\n"
           "call emit(sm_mw_get_instance())\n"
           "call emit(sm_mw_widget(2))\n"
           "call emit(sm_mw_get_prev_instance() ## \"/\" ## sm_mw_get_cmd_show())\n";
    emitted.clear();
    ASSERT_EQ(sm_kslpublic("handles"), 0);
    EXPECT_EQ(sm_kslcall("run"), 0);
    sm_kslunload("handles");
    *wc_globals() = saved_globals;
    EXPECT_EQ(emitted, (std::vector<std::string>{std::to_string(module_address),
                                                 std::to_string(reinterpret_cast<intptr_t>(windows[2])), "0/1"}));
}

} // namespace
