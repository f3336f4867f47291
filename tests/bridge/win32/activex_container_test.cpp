// The ActiveX container under Wine with the test control (tests/bridge/win32/control),
// registered in the prefix of the com_server fixture: a widget of type 20 made through the
// window layer's widget creation, its control created from the widget's class id, given its
// ambient properties and stored strings in the order its class asks for, fitted, activated,
// driven by object id, firing events into a handler, told of colour and focus changes, and
// released in order. The site's own interfaces (tear-offs, TransformCoords, ambient answers, the
// window context) and the property bag are tested on their own. Outside that prefix
// (VNT_AX_CONTROL unset) the suites that need the control skip themselves.
#include "bridge/win32/ax_site_win32.h"

#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "property/activex/ax_props.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_file.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_install.h"
#include "vnt/sm_kfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Classes of the one test control, which differ in how they take their stored state and where they
// fail. The tests use kBag for a control that loads from a property bag, kStream and kStorage for
// ones initialised empty, kFailLoad and kFaultLoad for a load that returns an error or raises an
// exception, and the two kFaulty classes for an exception during creation.
const char kBag[] = "{7B1E2C40-3D5A-4F6B-8E21-5C4D3B2A0210}";
const char kStream[] = "{7B1E2C40-3D5A-4F6B-8E21-5C4D3B2A0211}";
const char kStorage[] = "{7B1E2C40-3D5A-4F6B-8E21-5C4D3B2A0212}";
const char kFailLoad[] = "{7B1E2C40-3D5A-4F6B-8E21-5C4D3B2A0213}";
const char kFaultLoad[] = "{7B1E2C40-3D5A-4F6B-8E21-5C4D3B2A0214}";
const char kFaultyAccess[] = "{7B1E2C40-3D5A-4F6B-8E21-5C4D3B2A0215}";
const char kFaultyDivide[] = "{7B1E2C40-3D5A-4F6B-8E21-5C4D3B2A0216}";
// The exact texts sm_com_result_msg() must give after a fault: the kind of exception, the module
// it happened in and its code.
const char kAccessText[] = "Exception occurred: access violation in vnttest_ax.dll (0xC0000005)";
const char kDivideText[] = "Exception occurred: integer divide by zero in vnttest_ax.dll (0xC0000094)";

template <typename F> F control_export(HMODULE module, const char *name)
{
    // GetProcAddress returns a general function pointer. Going through void (*)() keeps compilers
    // from warning about a cast between unrelated function types. A missing export gives null,
    // which SetUp checks.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

LRESULT CALLBACK form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The form answers the colour requests as the window layer's forms do: its colours set on
    // the device context, and a brush.
    if (message == WM_CTLCOLORMSGBOX || message == WM_CTLCOLOREDIT) {
        // The message carries the device context in wparam. The container reads its ambient
        // colours from what is set here, and the brush returned tells it that the form has
        // answered. ColourChangesAndFocusReachTheControl expects exactly these two colours.
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(0, 0, 128));
        SetBkColor(dc, RGB(255, 255, 0));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND make_form_window()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = form_proc;
    // Room for one pointer in each window. SetUp stores the form record there at offset 0, which
    // would fail without these extra bytes.
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = instance;
    wc.lpszClassName = "activexformtest";
    // The result is ignored because later tests in the same process register the class again. That
    // call fails, but the class from the first one is still there to use.
    RegisterClassA(&wc);
    // Never shown: a shown top-level window takes Wine seconds to destroy.
    return CreateWindowExA(0, "activexformtest", "form", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400, 300,
                           nullptr, nullptr, instance, nullptr);
}

// A screen with one ActiveX widget (class id and stored strings, edit key 17 when bordered),
// written by the screen writer and read back.
SmScreen *activex_screen(const char *clsid, const std::vector<std::string> &strings, bool bordered = false)
{
    // The screen goes through the writer and the loader so that the widget carries its strings in
    // the form a screen from a file has. The first screen is freed once written; the caller owns
    // the loaded one.
    SmScreen *built = screen_new("axtest", 10, 40);
    screen_elements_reserve(built, 1);
    SmWidget *widget = widget_new(built, 1, 1, 1, 1, 0, 0, 20, 20);
    if (clsid)
        pi_flag_set(widget, AX_FLAG_CLASS_ID, 0, clsid);
    // The strings are numbered from 1 in the order given, so the first can be found again with
    // edit_find_nth(..., 1, ...).
    int n = 0;
    for (const std::string &text : strings)
        edit_put(widget, 62, AX_FLAG_PROPERTIES, ++n, text.c_str(), 0);
    if (bordered)
        edit_put(widget, 17, -1, 0, "\1", 1);
    KFILE *file = kw_mem_new();
    screen_write(built, file, 0);
    screen_free(built);
    // Writing left the position at the end, so the loader needs it moved back to the start.
    kw_seek(file, 0, SEEK_SET);
    // Stays null if the load stores nothing; the callers test for that before they use the screen.
    SmScreen *loaded = nullptr;
    screen_file_load(file, &loaded);
    kw_close(file, 0);
    return loaded;
}

// The lines of a journal that begin with a prefix, in order.
std::vector<std::string> lines_of(const std::string &journal, const std::string &prefix = "")
{
    // Cuts the journal at its newlines: "load\nadvise\n" gives two lines and no empty third, and a
    // last line without a newline still counts. An empty prefix matches each line.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < journal.size()) {
        std::size_t end = journal.find('\n', at);
        if (end == std::string::npos)
            end = journal.size();
        std::string line = journal.substr(at, end - at);
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

// Position of the first line equal to text, or -1.
int position_of(const std::vector<std::string> &lines, const std::string &text)
{
    // The whole line must match, unlike the prefix search of lines_of. Since a missing line gives
    // -1, which is less than any real position, a test of order first asserts that the earlier
    // line was found.
    for (std::size_t i = 0; i < lines.size(); i++)
        if (lines[i] == text)
            return static_cast<int>(i);
    return -1;
}

// Global because the runtime calls the handler as a plain C function, which has no way to reach
// the fixture. A test clears it before use.
std::vector<std::string> clicks;
int record_clicked(const char *text)
{
    clicks.push_back(text ? text : "");
    return 0;
}

// Puts a container widget together by hand. SetUp loads the control's DLL for its journal and its
// count of live objects, starts the COM and ActiveX layers and makes the form window.
// open_widget() then builds a screen, links the fixture's own records to it and creates the
// widget's window, which makes the control. close_widget() undoes this and may be called more than
// once.
class ActiveXContainer : public ksl_test::KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        // A skip ends SetUp here, but TearDown still runs, so TearDown tests the window and the
        // module before it lets them go.
        const char *control = std::getenv("VNT_AX_CONTROL");
        if (!control || !*control)
            GTEST_SKIP() << "the test control is registered only in the com_server fixture's prefix";
        module_ = LoadLibraryA(control);
        ASSERT_NE(module_, nullptr) << control;
        // COM loads the same DLL for the control, and a process holds one copy of it, so these
        // functions see the journal the control writes.
        journal_ = control_export<const char *(*)()>(module_, "vnttest_ax_journal");
        clear_ = control_export<void (*)()>(module_, "vnttest_ax_journal_clear");
        live_ = control_export<long (*)()>(module_, "vnttest_ax_live");
        ASSERT_TRUE(journal_ && clear_ && live_);
        clear_();
        sm_com_set_quiet(1);
        ASSERT_EQ(sm_com_ole_init(), 0);
        sm_set_ax_hook(mw_ax_hook);
        // These globals belong to the process and keep their values from one test to the next, so
        // they are filled in only when still empty.
        if (!wc_globals()->atoms[0])
            mw_prop_atoms_create();
        if (!wc_globals()->instance)
            wc_globals()->instance = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
        mw_ax_install();
        mw_ax_register_class(wc_instance());
        form_window_ = make_form_window();
        ASSERT_NE(form_window_, nullptr);
        // The record names the form window, and the window's extra bytes point back to the record,
        // so each can be reached from the other.
        form_record_.own_size = sizeof form_record_;
        form_record_.form_window = form_record_.outer_window = reinterpret_cast<uintptr_t>(form_window_);
        SetWindowLongPtrA(form_window_, 0, reinterpret_cast<LONG_PTR>(&form_record_));
    }
    void TearDown() override
    {
        // The order matters: closing the widget and shutting COM down both call into the control,
        // whose code is in the DLL, so the library is freed after them. The form window goes after
        // its child.
        close_widget();
        if (form_window_)
            DestroyWindow(form_window_);
        if (SmComHook hook = sm_get_com_hook())
            hook(SM_COM_SHUTDOWN, 0, nullptr);
        sm_com_set_quiet(0);
        if (module_)
            FreeLibrary(module_);
        KslTest::TearDown();
    }

    // The widget's window made as the window layer makes it, over presentation records of our
    // own linked into the widget as the presentation layer links its array.
    HWND open_widget(const char *clsid, const std::vector<std::string> &strings, bool bordered = false)
    {
        screen_ = activex_screen(clsid, strings, bordered);
        if (!screen_)
            return nullptr;
        widget_ = screen_->elements[0]->widget;
        ax_prop_scan_widget(widget_);
        // The fixture's array record goes to the front of the widget's extension chain and keeps
        // the old head in next, so that close_widget() can take it out again.
        array_.ext.type = EXT_PRESENTATION;
        array_.ext.spare = PI_REC_ARRAY;
        array_.ext.next = widget_->head.ext;
        widget_->head.ext = &array_.ext;
        form_.screen = screen_;
        form_record_.form = &form_;
        array_.form = &form_;
        array_.widget = widget_;
        // The records point at one another: array to object and back, object to the screen's
        // element, field to object and back, and field to the form record. The window layer
        // follows these links from the field, so they are in place before the window is made.
        array_.objects = &object_;
        object_.element = widget_->first;
        object_.array = &array_;
        object_.kind = PI_KIND_ACTIVEX;
        field_.own_size = sizeof field_;
        field_.object = &object_;
        field_.form_record = &form_record_;
        object_.driver_object = &field_;
        WcFieldData data{&field_, nullptr, &object_, 1, nullptr};
        window_ = mw_widget_create_window(PI_KIND_ACTIVEX, &data);
        return window_;
    }
    void close_widget()
    {
        // The window goes first, since destroying it releases the control while the widget and the
        // records still exist.
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        // The array record is a member of the fixture and not memory of the screen, so it is
        // unlinked before screen_free() walks the widget's chain.
        if (widget_ && widget_->head.ext == &array_.ext)
            widget_->head.ext = array_.ext.next;
        if (screen_)
            screen_free(screen_);
        // With the pointers null, a second call does nothing. Tests close a widget themselves to
        // open another, and TearDown closes again.
        screen_ = nullptr;
        widget_ = nullptr;
    }
    SmAxControlSite *site() { return ax_site_of_field(&field_); }
    int widget_id() { return pr_obj_id(0, widget_); }
    std::vector<std::string> journal(const std::string &prefix = "") { return lines_of(journal_(), prefix); }

    HMODULE module_ = nullptr;
    const char *(*journal_)() = nullptr;
    void (*clear_)() = nullptr;
    long (*live_)() = nullptr;
    HWND form_window_ = nullptr;
    HWND window_ = nullptr;
    // Members and not locals of open_widget(), because the window keeps pointers to them until it
    // is destroyed.
    WcFormRec form_record_{};
    WcFieldRec field_{};
    PiForm form_{};
    PiArray array_{};
    PiObject object_{};
    SmScreen *screen_ = nullptr;
    SmWidget *widget_ = nullptr;
};

TEST_F(ActiveXContainer, ABagControlGetsItsSiteFirstItsAmbientsAndItsStoredStrings)
{
    // A stored string is name=value with an optional type in parentheses in front; without one,
    // the value is plain text.
    HWND window = open_widget(kBag, {"(color)BackColor=#FF0000", "Caption=Cabinets", "(bool)Ticked=1",
                                     "(date)Since=2026-01-02", "(int)A=7"});
    ASSERT_NE(window, nullptr);
    ASSERT_NE(site(), nullptr);
    ASSERT_NE(site()->control_window, nullptr) << journal_();
    EXPECT_EQ(GetParent(site()->control_window), window);
    EXPECT_EQ(live_(), 1);

    // Journal lines for values end in type:value, where the type is the VARTYPE number: 3 is
    // VT_I4, 7 is VT_DATE, 8 is VT_BSTR and 11 is VT_BOOL. The same truth value differs by its
    // source: the ambient UserMode arrives as 1, a stored bool as -1, which is VARIANT_TRUE.
    std::vector<std::string> lines = journal();
    const int site_set = position_of(lines, "client-site set");
    const int load = position_of(lines, "load");
    ASSERT_GE(site_set, 0) << journal_();
    EXPECT_LT(site_set, load) << "the class asks for its site first";
    EXPECT_NE(position_of(lines, "ambient -709 11:1"), -1) << "UserMode true, as 1";
    EXPECT_NE(position_of(lines, "ambient -710 11:0"), -1) << "UIDead false";
    EXPECT_NE(position_of(lines, "ambient -715 11:1"), -1) << "AutoClip";
    EXPECT_NE(position_of(lines, "ambient -705 3:1024"), -1) << "LocaleID";
    // In a COLORREF red is the lowest byte, so #FF0000 becomes 255.
    EXPECT_NE(position_of(lines, "read BackColor 3:255"), -1) << "#FF0000 is red";
    EXPECT_NE(position_of(lines, "read Caption 8:Cabinets"), -1);
    EXPECT_NE(position_of(lines, "read Ticked 11:-1"), -1) << "a stored bool asked as VT_EMPTY";
    EXPECT_NE(position_of(lines, "read Since 7:2026-01-02"), -1);
    // What the control did not read from the bag reaches it through its IDispatch.
    EXPECT_EQ(journal("put ").size(), 1u) << journal_();
    // Of the five stored strings the control reads four from the bag. The fifth, A, is left over
    // and is set as the property with dispatch id 4.
    EXPECT_EQ(journal("put 4 ").size(), 1u);
    EXPECT_NE(position_of(lines, "advise"), -1);
    EXPECT_NE(position_of(lines, "verb -5"), -1) << "activated in place";
    EXPECT_NE(position_of(lines, "window-context 1 mdi 1 accel 3 frame 1"), -1);

    // The container takes the size of the control: 2540 hundredths of a millimetre are one inch,
    // which is 96 pixels.
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 96) << "2540 HIMETRIC at 96 dpi";
    EXPECT_EQ(client.bottom, 96);
}

TEST_F(ActiveXContainer, ClassesWithoutABagAreInitialisedEmptyAndGetEveryStringInNameOrder)
{
    // Given out of order on purpose, to see them sorted.
    ASSERT_NE(open_widget(kStream, {"b=2", "A=1", "Caption=x"}), nullptr);
    std::vector<std::string> lines = journal();
    const int init = position_of(lines, "init-new");
    const int site_set = position_of(lines, "client-site set");
    ASSERT_GE(init, 0) << journal_();
    EXPECT_GT(site_set, init) << "the site after initialisation";
    std::vector<std::string> puts = journal("put ");
    // Ids 4, 5 and 1 are A, b and Caption. The order ignores case: sorted by bytes, Caption would
    // come before b, because capitals have the lower codes.
    ASSERT_EQ(puts.size(), 3u) << journal_();
    EXPECT_EQ(puts[0].substr(0, 6), "put 4 ");
    EXPECT_EQ(puts[1].substr(0, 6), "put 5 ");
    EXPECT_EQ(puts[2].substr(0, 6), "put 1 ");
    close_widget();

    // Cleared after the close, so that the lines from releasing the first control do not mix with
    // those of the second.
    clear_();
    ASSERT_NE(open_widget(kStorage, {}), nullptr);
    EXPECT_NE(position_of(journal(), "init-new storage"), -1) << journal_();
    EXPECT_TRUE(journal("put ").empty());
}

TEST_F(ActiveXContainer, AFailedLoadLeavesTheSiteUnsetButTheControlConnectedAndActive)
{
    ASSERT_NE(open_widget(kFailLoad, {"Caption=x"}), nullptr);
    std::vector<std::string> lines = journal();
    EXPECT_NE(position_of(lines, "load"), -1);
    // Set first (the class asks for it), then not again after the failure.
    EXPECT_EQ(journal("client-site set").size(), 1u) << journal_();
    // A load that returns an error does not stop the rest: events are connected and the control is
    // activated, and it gets its window.
    EXPECT_NE(position_of(lines, "advise"), -1);
    EXPECT_NE(position_of(lines, "verb -5"), -1);
    EXPECT_NE(site()->control_window, nullptr);
}

TEST_F(ActiveXContainer, AWidgetWithoutClassGetsAnEmptyContainerBorderedWhenAsked)
{
    // No class id, but a stored string and the border edit: nothing is created that could take the
    // string, and the border still shows on the container's window.
    HWND window = open_widget(nullptr, {"Caption=x"}, true);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(site(), nullptr);
    // The mark of an empty container: there is a site and a window, but no OLE object behind the
    // site and no child window.
    EXPECT_EQ(site()->ole_object, nullptr);
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr);
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_BORDER);
    EXPECT_EQ(live_(), 0);
    close_widget();

    // A class id that names nothing: the same empty container, the screen goes on.
    window = open_widget("{00000000-1111-2222-3333-444444444444}", {});
    ASSERT_NE(window, nullptr);
    ASSERT_NE(site(), nullptr);
    EXPECT_EQ(site()->ole_object, nullptr);
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr);
}

TEST_F(ActiveXContainer, ClosingDeactivatesInOrderAndReleasesDespiteAKeptReference)
{
    ASSERT_NE(open_widget(kBag, {"Caption=x"}), nullptr);
    // Drops what creation wrote, so that the lines found below come from closing.
    clear_();
    close_widget();
    std::vector<std::string> lines = journal();
    const int ui = position_of(lines, "ui-deactivate");
    const int inplace = position_of(lines, "inplace-deactivate");
    const int site_null = position_of(lines, "client-site null");
    // With the first position known to be real, the two comparisons after it also prove that the
    // other two lines exist.
    ASSERT_GE(ui, 0) << journal_();
    EXPECT_LT(ui, inplace);
    EXPECT_LT(inplace, site_null);
    EXPECT_EQ(live_(), 0) << "the control let go although it kept a site interface";
}

TEST_F(ActiveXContainer, ScriptsDriveTheControlByTheWidgetsIdAndItsEventsRunHandlers)
{
    ASSERT_NE(open_widget(kBag, {"Caption=Stored"}), nullptr);
    const int id = widget_id();
    ASSERT_GT(id, 0);
    // Only whether there is an answer matters here, since Rename need not return a text; null
    // would mean failure.
    EXPECT_EQ(sm_ax_call_method(id, "Rename(\"Changed\")") != nullptr, true) << sm_com_result();
    const char *caption = sm_ax_get_prop(id, "Caption");
    ASSERT_NE(caption, nullptr) << sm_com_result();
    EXPECT_STREQ(caption, "Changed") << "the control's value";
    int length = 0;
    // Looks at the widget's own copy of the first string. A change made through the control's
    // methods does not flow back into the screen.
    const unsigned char *stored = edit_find_nth(widget_->head.ext, 62, AX_FLAG_PROPERTIES, 1, &length);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(stored), "Caption=Stored") << "the stored string stays";

    void *unknown = nullptr;
    EXPECT_EQ(sm_ax_QueryInterface(id, &IID_IOleObject, &unknown), S_OK);
    ASSERT_NE(unknown, nullptr);
    // A successful query hands over a reference, which must be released or the control would
    // outlive its widget.
    static_cast<IUnknown *>(unknown)->Release();

    clicks.clear();
    // The event handler is set by name, so the function is put in the runtime's list under that
    // name first.
    install({"record_clicked", SM_FUNC(record_clicked), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    EXPECT_EQ(sm_ax_set_handler(id, "clicked", "record_clicked"), 0) << sm_com_result();
    clear_();
    // Click makes the control fire its event before the call returns, so the handler's record can
    // be checked directly afterwards.
    ASSERT_NE(sm_ax_call_method(id, "Click(3, 4)"), nullptr) << sm_com_result();
    ASSERT_EQ(clicks.size(), 1u) << journal_();
    // The handler's text is its name followed by the event's arguments, each in backquotes:
    // Click(3, 4) gives `3` `4`.
    EXPECT_EQ(clicks[0], "record_clicked `3` `4`");
    std::vector<std::string> lines = journal();
    const int frozen = position_of(lines, "freeze 1");
    const int thawed = position_of(lines, "freeze 0");
    EXPECT_GE(frozen, 0) << journal_();
    EXPECT_GT(thawed, frozen) << "events frozen around the handler";
}

TEST_F(ActiveXContainer, ColourChangesAndFocusReachTheControl)
{
    ASSERT_NE(open_widget(kBag, {}), nullptr);
    EXPECT_EQ(site()->back_color, RGB(255, 255, 0)) << "the form's answer to WM_CTLCOLORMSGBOX";
    EXPECT_EQ(site()->fore_color, RGB(0, 0, 128));
    clear_();
    mw_ax_ambient_colors_changed(&field_);
    // -701 is the ambient back colour and -704 the fore colour. The control is told once for each,
    // in this order.
    EXPECT_EQ(journal("ambient-change"), (std::vector<std::string>{"ambient-change -701", "ambient-change -704"}));

    clear_();
    // The callback is in place only between the focus coming in and going out, and the control
    // hears of both through its active-object interface.
    site()->focus_in(false);
    EXPECT_TRUE(site()->callback_installed);
    site()->focus_out();
    EXPECT_FALSE(site()->callback_installed);
    EXPECT_EQ(journal("frame-activate"), (std::vector<std::string>{"frame-activate 1", "frame-activate 0"}));
}

// A window of the control that lost its record gets it back when the focus moves on within the
// control; the focus leaving the control tells the control so and leaves the window as it is.
TEST_F(ActiveXContainer, AWindowThatLostItsRecordIsSubclassedAgainWhenTheFocusStaysInTheControl)
{
    ASSERT_NE(open_widget(kBag, {}), nullptr);
    HWND control = site()->control_window;
    ASSERT_NE(control, nullptr);
    // The control's inner window. The container marks it with two window properties: number 0 is
    // the field record, number 1 must be set as well.
    HWND edit = GetWindow(control, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(mw_get_prop(edit, 0), &field_) << "subclassed with the control";
    ASSERT_NE(mw_get_prop(edit, 1), nullptr);

    clear_();
    // Only the record is removed, to stand for a window that lost it. WM_KILLFOCUS names in wparam
    // the window that gets the focus; here that is the control itself, so the focus has not left.
    mw_remove_prop(edit, 0);
    SendMessageA(edit, WM_KILLFOCUS, reinterpret_cast<WPARAM>(control), 0);
    EXPECT_EQ(mw_get_prop(edit, 0), &field_);
    EXPECT_TRUE(journal("frame-activate").empty()) << "the focus stayed in the control";

    // The step above put the record back, so it has to be removed again before the second case, in
    // which the form gets the focus.
    mw_remove_prop(edit, 0);
    SendMessageA(edit, WM_KILLFOCUS, reinterpret_cast<WPARAM>(form_window_), 0);
    EXPECT_EQ(journal("frame-activate"), std::vector<std::string>{"frame-activate 0"});
    EXPECT_EQ(mw_get_prop(edit, 0), nullptr) << "a window the focus left is not taken back";
}

// A control that faults while it is made leaves an empty container and the status with the
// fault's text; the screen and the runtime go on.
TEST_F(ActiveXContainer, AControlThatFaultsWhileMadeLeavesAnEmptyContainer)
{
    const struct Case {
        const char *clsid;
        const char *text;
    } cases[] = {{kFaultyAccess, kAccessText}, {kFaultyDivide, kDivideText}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clsid);
        clear_();
        HWND window = open_widget(c.clsid, {"Caption=x"});
        ASSERT_NE(window, nullptr);
        ASSERT_NE(site(), nullptr);
        // Proves that the fault was really raised in creation, so that the empty container below
        // is not due to an unknown class.
        EXPECT_EQ(journal("fault create").size(), 1u) << journal_();
        EXPECT_EQ(site()->ole_object, nullptr);
        EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr);
        // The status is an int, while DISP_E_EXCEPTION is an HRESULT, hence the cast.
        EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_EXCEPTION));
        ASSERT_NE(sm_com_result_msg(), nullptr);
        EXPECT_STREQ(sm_com_result_msg(), c.text);
        // The half-made object must not count as alive after the fault.
        EXPECT_EQ(live_(), 0);
        // The next round uses the same fixture records, which can serve one widget at a time.
        close_widget();
    }
    ASSERT_NE(open_widget(kBag, {"Caption=after"}), nullptr);
    EXPECT_NE(site()->control_window, nullptr) << "the next control is made as usual";
}

// A control whose Load faults is connected and activated all the same (as after a failed Load);
// its methods that fault answer the exception, and it goes on answering.
TEST_F(ActiveXContainer, AControlThatFaultsInLoadOrInAMethodGoesOnRunning)
{
    const struct Case {
        const char *stored;
        const char *text;
    } cases[] = {{"Fault=access", kAccessText}, {"Fault=divide", kDivideText}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        clear_();
        // The first stored string tells the control which exception to raise while it loads.
        ASSERT_NE(open_widget(kFaultLoad, {c.stored, "Caption=Stored"}), nullptr);
        EXPECT_EQ(journal("fault load").size(), 1u) << journal_();
        EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_EXCEPTION));
        ASSERT_NE(sm_com_result_msg(), nullptr);
        EXPECT_STREQ(sm_com_result_msg(), c.text);
        // This class has its site set before the load, so one line means that the container did
        // not set it a second time afterwards.
        EXPECT_EQ(journal("client-site set").size(), 1u) << "set first, not again after the fault";
        EXPECT_NE(position_of(journal(), "advise"), -1);
        EXPECT_NE(site()->control_window, nullptr);
        EXPECT_TRUE(journal("put ").empty()) << "no stored property set after a failed load";
        close_widget();
    }

    ASSERT_NE(open_widget(kBag, {"Caption=Stored"}), nullptr);
    const int id = widget_id();
    for (const char *member : {"Fault(1)", "Fault(2)"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(sm_ax_call_method(id, member), nullptr);
        EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_EXCEPTION));
        ASSERT_NE(sm_com_result_msg(), nullptr);
        // Index 6 is the character after "Fault(", so '1' stands for the access violation and '2'
        // for the division.
        EXPECT_STREQ(sm_com_result_msg(), member[6] == '1' ? kAccessText : kDivideText);
        // A normal call after each fault shows that the object is still usable and that the status
        // of the fault does not stick to later calls.
        ASSERT_NE(sm_ax_call_method(id, "Rename(\"Changed\")"), nullptr) << sm_com_result();
        const char *caption = sm_ax_get_prop(id, "Caption");
        ASSERT_NE(caption, nullptr);
        EXPECT_STREQ(caption, "Changed");
    }
}

// A BMP of four colours, 4 x 2 pixels, 4 bits a pixel, as the window layer's reader takes it.
void write_bmp(const std::string &path)
{
    // Palette entries are stored as blue, green, red and a spare byte, so these are red, green,
    // blue and white.
    const unsigned char palette[4][4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
    // Each byte holds two pixels, the left one in the high half: 0x01, 0x23 are colours 0, 1, 2
    // and 3. Four pixels need two bytes, and the two zeros fill the row up to the multiple of four
    // that the format demands.
    const unsigned char rows[2][4] = {{0x01, 0x23, 0, 0}, {0x32, 0x10, 0, 0}};
    std::string bytes;
    // Appends a number with its low byte first, as the format stores it: put(40, 4) writes 40, 0,
    // 0, 0.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; i++)
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // The pixels start after the file header, the info header and 16 palette entries: 14 + 40 + 64
    // = 118. With 8 bytes of pixels the file is 126 bytes long.
    const std::uint32_t offset = 14 + 40 + 16 * 4, image = sizeof rows;
    bytes += "BM";
    put(offset + image, 4);
    put(0, 4);
    put(offset, 4);
    // The info header begins here with its own size, then width 4, height 2, one plane, 4 bits a
    // pixel and no compression. A positive height means that the rows are stored from the bottom
    // up.
    put(40, 4);
    put(4, 4);
    put(2, 4);
    put(1, 2);
    put(4, 2);
    put(0, 4);
    put(image, 4);
    put(2835, 4);
    put(2835, 4);
    put(16, 4);
    put(0, 4);
    // The header announces 16 colours, so the twelve unused entries are filled with white; with
    // fewer, the pixels would not begin at the announced offset.
    for (int i = 0; i < 16; i++)
        bytes.append(reinterpret_cast<const char *>(i < 4 ? palette[i] : palette[3]), 4);
    bytes.append(reinterpret_cast<const char *>(rows), sizeof rows);
    FILE *file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves this function but not the test that called it, which then fails on
    // the picture it cannot load.
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

TEST_F(ActiveXContainer, PicturesLoadAsObjectsAndAMissingFileIsRefused)
{
    EXPECT_EQ(sm_com_load_picture("no-such-picture.bmp", 0, 0), -4);
    EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_PARAMNOTFOUND));
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends its answer with a backslash, so the file name can follow directly.
    const std::string path = std::string(folder) + "vnt-ax-picture.bmp";
    write_bmp(path);
    const int id = sm_com_load_picture(path.c_str(), 0, 0);
    ASSERT_GT(id, 0) << sm_com_result();
    const char *width = sm_com_get_property(id, "Width");
    ASSERT_NE(width, nullptr) << sm_com_result();
    // The exact width depends on the screen's resolution: at 96 dpi four pixels are about 106
    // hundredths of a millimetre. So just a positive number is asked for.
    EXPECT_GT(std::atoi(width), 0) << "HIMETRIC of 4 pixels";
    sm_com_obj_destroy(id, 1);
    DeleteFileA(path.c_str());
}

// The site's own interfaces, without a control.
class ActiveXSite : public ::testing::Test {
protected:
    // A bare site with neither field nor widget; the window is the one thing it is given. OLE is
    // initialised first and closed last, after the site and its window are gone.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        window_ = make_form_window();
        ASSERT_NE(window_, nullptr);
        site_ = new SmOleSite(nullptr, nullptr, 0);
        site_->window = window_;
    }
    void TearDown() override
    {
        delete site_;
        if (window_)
            DestroyWindow(window_);
        OleUninitialize();
    }
    template <typename I> I *ask(REFIID iid)
    {
        void *out = nullptr;
        // The pointer arrives as void *, so the type named by the caller must be the one the id
        // stands for; nothing checks that the two agree.
        EXPECT_EQ(site_->GetInterface(iid, &out), S_OK);
        return static_cast<I *>(out);
    }
    HWND window_ = nullptr;
    SmOleSite *site_ = nullptr;
};

TEST_F(ActiveXSite, TearOffsAreMadeOnceAndAnswerForEachOther)
{
    IOleInPlaceSite *first = ask<IOleInPlaceSite>(IID_IOleInPlaceSite);
    IOleInPlaceSite *second = ask<IOleInPlaceSite>(IID_IOleInPlaceSite);
    EXPECT_EQ(first, second);
    IOleWindow *window = ask<IOleWindow>(IID_IOleWindow);
    IOleInPlaceFrame *frame = ask<IOleInPlaceFrame>(IID_IOleInPlaceFrame);
    EXPECT_EQ(static_cast<void *>(window), static_cast<void *>(frame)) << "one frame tear-off for three ids";
    HWND answered = nullptr;
    EXPECT_EQ(first->GetWindow(&answered), S_OK);
    EXPECT_EQ(answered, window_);
    IOleClientSite *client = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IOleClientSite, reinterpret_cast<void **>(&client)), S_OK)
        << "other ids go to the site";
    IUnknown *unknown = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void *>(unknown), static_cast<void *>(first)) << "IUnknown is the tear-off itself";
    // Starts as a pointer that is not null, to show that a refused request clears it. The document
    // pointer further down starts the same way.
    void *none = reinterpret_cast<void *>(1);
    EXPECT_EQ(site_->GetInterface(IID_IPersist, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    OLEINPLACEFRAMEINFO info{};
    info.cb = 77;
    RECT position{}, clip{};
    IOleInPlaceFrame *context_frame = nullptr;
    IOleInPlaceUIWindow *document = reinterpret_cast<IOleInPlaceUIWindow *>(1);
    EXPECT_EQ(first->GetWindowContext(&context_frame, &document, &position, &clip, &info), S_OK);
    EXPECT_EQ(context_frame, frame);
    EXPECT_EQ(document, nullptr);
    EXPECT_EQ(info.fMDIApp, TRUE);
    EXPECT_EQ(info.cAccelEntries, 3u);
    EXPECT_EQ(info.cb, 77u) << "the size stays as the control set it";
    EXPECT_TRUE(EqualRect(&position, &clip));
    // The references handed out here stay unreleased on purpose: the site's deletion takes the
    // tear-offs anyway (checked by the sanitizer-free Wine run not crashing at TearDown).
    (void)unknown;
    (void)client;
    (void)context_frame;
}

TEST_F(ActiveXSite, TransformCoordsAndAmbientAnswers)
{
    IOleControlSite *control = ask<IOleControlSite>(IID_IOleControlSite);
    POINTL himetric{2540, 2540};
    POINTF container{0, 0};
    // 2540 hundredths of a millimetre become 96 pixels, and the vertical direction is turned
    // round: y goes to -96.
    EXPECT_EQ(control->TransformCoords(&himetric, &container, XFORMCOORDS_HIMETRICTOCONTAINER), S_OK);
    EXPECT_FLOAT_EQ(container.x, 96.0f);
    EXPECT_FLOAT_EQ(container.y, -96.0f);
    POINTL back{0, 0};
    // The point to fill in comes first, whichever way the conversion runs. Going back turns y
    // round once more, so both coordinates are 2540 again.
    EXPECT_EQ(control->TransformCoords(&back, &container, XFORMCOORDS_CONTAINERTOHIMETRIC), S_OK);
    EXPECT_EQ(back.x, 2540);
    EXPECT_EQ(back.y, 2540);
    EXPECT_EQ(control->TransformCoords(nullptr, &container, 0), E_POINTER);
    control->Release();

    IDispatch *ambient = ask<IDispatch>(IID_IDispatch);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // Starts with another type, to show that the call overwrites it. Asked as a method and not as
    // a property, the ambient is refused, yet the result is set to a false VT_BOOL.
    result.vt = VT_I4;
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, 0);
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                              nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    // True is 1 here, not the usual VARIANT_TRUE of -1, as in the journal of the bag control.
    EXPECT_EQ(result.boolVal, 1);
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_BACKCOLOR, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                              nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0xC0C0C0) << "light grey until the colours are read";
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_LOCALEID, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr,
                              nullptr),
              S_OK) << "a null result is allowed";
    ambient->Release();

    site_->read_ambient_colors(); // the parent is the desktop: no brush, colours unchanged
    EXPECT_EQ(site_->back_color, 0xC0C0C0u);
}

class ActiveXBagWin32 : public ksl_test::KslTest {};

TEST_F(ActiveXBagWin32, ReadsConvertByTypeAndWritesAppendOrIgnore)
{
    SmScreen *screen = activex_screen(nullptr, {"Caption=x", "(bool)Ticked=1", "(int)Count=5", "(date)Since=2026-01-02"});
    ASSERT_NE(screen, nullptr);
    IPropertyBag *bag = ax_property_bag_new(screen->elements[0]->widget);
    ASSERT_NE(bag, nullptr);
    // This reference is matched by the one Release at the end, which comes before the screen is
    // freed because the bag works on the screen's widget.
    bag->AddRef();
    struct Case {
        const wchar_t *name;
        VARTYPE asked;
        VARTYPE got;
    };
    // With VT_EMPTY the stored type decides: text without a type gives VT_BSTR, (bool) gives
    // VT_BOOL and (int) gives VT_INT. Any other request converts, as Count does to VT_R8. CAPTION
    // and ticked show that names match without regard to case.
    const Case cases[] = {
        {L"CAPTION", VT_EMPTY, VT_BSTR},
        {L"ticked", VT_EMPTY, VT_BOOL},
        {L"Count", VT_EMPTY, VT_INT},
        {L"Count", VT_R8, VT_R8},
        {L"Since", VT_DATE, VT_DATE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked);
        VARIANT value;
        VariantInit(&value);
        value.vt = c.asked;
        EXPECT_EQ(bag->Read(c.name, &value, nullptr), S_OK);
        EXPECT_EQ(value.vt, c.got);
        // Frees the string when the value was a VT_BSTR.
        VariantClear(&value);
    }
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(bag->Read(L"Missing", &value, nullptr), E_INVALIDARG);
    EXPECT_EQ(bag->Read(nullptr, &value, nullptr), E_POINTER);
    value.vt = VT_DISPATCH;
    EXPECT_EQ(bag->Read(L"Caption", &value, nullptr), E_FAIL) << "a text that names no object";

    VARIANT written;
    VariantInit(&written);
    written.vt = VT_I4;
    written.lVal = 9;
    // The new value is added behind the stored one, so the read below still finds "x" and not 9.
    // _Version and Extent are accepted with S_OK as well, but are not kept.
    EXPECT_EQ(bag->Write(L"caption", &written), S_OK);
    EXPECT_EQ(bag->Write(L"_Version", &written), S_OK);
    EXPECT_EQ(bag->Write(L"Extent", &written), S_OK);
    VARIANT read;
    VariantInit(&read);
    EXPECT_EQ(bag->Read(L"Caption", &read, nullptr), S_OK);
    EXPECT_EQ(read.vt, VT_BSTR);
    EXPECT_STREQ(read.bstrVal, L"x") << "the stored item is the first of the name";
    VariantClear(&read);
    VariantInit(&read);
    EXPECT_EQ(bag->Read(L"_Version", &read, nullptr), E_INVALIDARG) << "ignored, not kept";
    bag->Release();
    screen_free(screen);
}

} // namespace
