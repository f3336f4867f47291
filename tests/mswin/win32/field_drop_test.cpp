// Drag and drop on the field windows of a form the screen manager opened: the windows are made
// by the layer itself (mw_widget_create_window), which offers them as OLE drop targets. Text
// dropped through the registered target lands in the screen manager's field where it was
// dropped, past the field's text at its end; Ctrl makes a drop a copy; a field protected from
// entry, or one the cursor cannot enter, takes nothing; a move within its own field moves the
// text. A drag out of a field (mw_edit_begin_drag, OLE's own modal loop) gives the selected
// text to a drop target of the test; a move takes it out of the field, a field protected from
// clearing offers a copy only. A field copied to the system clipboard is pasted into another.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/input/wc_mouse_rules.h"
#include "mswin/win32/mw_ole_win32.h"
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "present/core/pi_control.h"
#include "present/input/pi_edit.h"
#include "present/input/pi_mouse.h"
#include "tests/present/pi_input_support.h"
#include "vnt/sm_rules.h"

namespace {

const char kForm[] = R"(
screen height=12 width=40 numflds=3 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=4 length=12 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "name"
field 2 start_row=4 start_column=4 length=12 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "locked"
field 3 start_row=6 start_column=4 length=12 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "source"
)";

HGLOBAL global_text(const std::string &text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

// A data object of the test: CF_TEXT only, one reference.
IDataObject *text_object(const std::string &text)
{
    auto *formats = static_cast<FORMATETC *>(sm_fmalloc(sizeof(FORMATETC)));
    auto *media = static_cast<STGMEDIUM *>(sm_fmalloc(sizeof(STGMEDIUM)));
    formats[0] = mw_formatetc(CF_TEXT);
    media[0] = STGMEDIUM{TYMED_HGLOBAL, {}, nullptr};
    media[0].hGlobal = global_text(text);
    IDataObject *object = mw_data_object_new(formats, media, 1);
    object->AddRef();
    return object;
}

// A drop target of the test: takes CF_TEXT with the effect it is told, recording what it saw.
class TestTarget final : public IDropTarget {
public:
    DWORD answer = DROPEFFECT_MOVE;
    DWORD offered = 0;
    std::string text;
    int drops = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IDropTarget *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; } // lives on the test's stack
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *, DWORD, POINTL, DWORD *effect) override
    {
        offered = *effect;
        *effect &= answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *effect) override
    {
        *effect &= answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override
    {
        drops++;
        FORMATETC wanted = mw_formatetc(CF_TEXT);
        STGMEDIUM medium{};
        if (FAILED(data->GetData(&wanted, &medium)))
            return E_FAIL;
        text = static_cast<const char *>(GlobalLock(medium.hGlobal));
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
        *effect &= answer;
        return S_OK;
    }

private:
    ULONG refs_ = 0;
};

class FieldDragDrop : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kForm);
        ASSERT_EQ(mw_ole_init(), 0);
        HINSTANCE instance = GetModuleHandleA(nullptr);
        saved_instance = wc_globals()->instance;
        wc_globals()->instance = reinterpret_cast<uintptr_t>(instance);
        if (!wc_globals()->atoms[0])
            mw_prop_atoms_create();
        ASSERT_NE(wc_mltext_register(instance), 0);
        wc_driver_routines_reset();
        wc_driver_fill_fields(wc_driver_routines());
        mw_clipboard_fill_driver();
        // The editing requests go to the layer's own routines, as they would in the runtime.
        for (int op : {PI_OP_SELECTION_GET, PI_OP_SELECTION_SET, PI_OP_SELECTION_CLEAR, PI_OP_SELECTION_FREE,
                       PI_OP_PASTE_GET, PI_OP_COPY, PI_OP_DROP_GET, PI_OP_DROP_FREE})
            pi_record_on(op, [op](intptr_t argument, void *data) { return wc_driver(op, argument, data); });
        wc_texts_install();
        mw_drag_fields_install(1);
        pi_mouse_state.flags |= PI_MOUSE_ENABLED;
        wc_globals()->flags &= ~WC_FLAG_LEFT_PENDING;

        WNDCLASSA wc{};
        wc.lpfnWndProc = mw_form_dialog_wndproc;
        wc.cbWndExtra = 2 * sizeof(void *);
        wc.hInstance = instance;
        wc.lpszClassName = "vntdlg";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "vntdlg", "form", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, instance,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        record.form = form;
        record.form_window = reinterpret_cast<uintptr_t>(window);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(&record));
    }
    void TearDown() override
    {
        for (auto &[n, field] : fields) {
            if (HWND control = reinterpret_cast<HWND>(field.window)) {
                wc_drop_target_revoke(control);
                mw_remove_prop(control, 0);
                DestroyWindow(control);
            }
            if (object(n))
                object(n)->driver_object = nullptr;
        }
        SetWindowLongPtrA(window, 0, 0);
        DestroyWindow(window);
        mw_drag_fields_install(0);
        mw_set_hit_window(nullptr);
        mw_release_drop_target();
        mw_drag_note_end();
        wc_driver_routines_reset();
        wc_globals()->instance = saved_instance;
        wc_globals()->flags &= ~WC_FLAG_LEFT_PENDING;
        pi_mouse_state = PiMouseState{};
        OleUninitialize();
        InputFormTest::TearDown();
    }

    // The field's window as the layer makes it, on the form window at a row of its own.
    HWND make_window(int n)
    {
        WcFieldRec &field = fields[n];
        PiObject *obj = control(n);
        field.object = obj;
        field.form_record = &record;
        obj->driver_object = &field;
        WcFieldData data{&field, nullptr, obj, n, nullptr};
        HWND made = mw_widget_create_window(pi_obj_kind(obj), &data);
        if (made)
            SetWindowPos(made, nullptr, 10, 40 * n, 8 * 12 + 8, 24, SWP_NOZORDER | SWP_SHOWWINDOW);
        return made;
    }
    // The field's window shows the field's data again, as the driver's text writes would have it
    // (the recording driver makes none).
    void refresh(int n) { SetWindowTextA(reinterpret_cast<HWND>(fields[n].window), field(n).c_str()); }
    // A point of the field's window in screen coordinates, `column` characters in.
    static POINTL screen_point(HWND control, int column)
    {
        const int32_t wanted = column;
        WcMltext *model = wc_mltext_of(control);
        POINT at{2, 8};
        // The first client x whose character is the one wanted.
        for (int x = 0; model && x < 120; x++)
            if (wc_mltext_point_to_offset(model, x, 8) == wanted) {
                at.x = x + 1;
                break;
            }
        ClientToScreen(control, &at);
        return POINTL{at.x, at.y};
    }
    // A point of the field's window in screen coordinates, in its blank part near its right edge.
    static POINTL far_right(HWND control)
    {
        RECT client{};
        GetClientRect(control, &client);
        POINT at{client.right - 6, 8};
        ClientToScreen(control, &at);
        return POINTL{at.x, at.y};
    }
    // As OLE finds the window under the mouse, it asks it where the point is.
    static void hit(HWND control, POINTL at) { SendMessageA(control, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)); }
    static IDropTarget *registered_target() { return static_cast<IDropTarget *>(wc_globals()->drop_target); }

    // Runs a window-system event, then the input loop over what it queued.
    void run(std::function<void()> event)
    {
        arrive([event] {
            event();
            pi_inq_put(EXIT);
        });
        EXPECT_EQ(sm_input(0), EXIT);
    }

    HWND window = nullptr;
    WcFormRec record{};
    std::map<int, WcFieldRec> fields;
    uintptr_t saved_instance = 0;
};

TEST_F(FieldDragDrop, TextDroppedOnAFieldWindowLandsInTheFieldWhereItWasDropped)
{
    ASSERT_EQ(sm_putfield(1, "abcdef"), 0);
    HWND name = make_window(1);
    ASSERT_NE(name, nullptr);
    // The layer made the window a drop target: OLE has one registered for it.
    IDropTarget *other = mw_drop_target_new();
    other->AddRef();
    EXPECT_EQ(RegisterDragDrop(name, other), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(other->Release(), 0u);
    IDropTarget *target = registered_target();
    ASSERT_NE(target, nullptr);

    IDataObject *data = text_object("XY");
    ASSERT_EQ(sm_gofield(3), 0);
    const POINTL at = screen_point(name, 3);
    const DWORD both = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    DWORD effect = both;
    run([&] {
        hit(name, at);
        EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, at, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE)) << "no key: a move";
        effect = both;
        EXPECT_EQ(target->DragOver(MK_LBUTTON | MK_CONTROL, at, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY)) << "Ctrl: a copy";
        effect = both;
        EXPECT_EQ(target->Drop(data, MK_CONTROL, at, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    });
    EXPECT_EQ(field(1), "abcXYf") << "typed in where it was dropped, over what was there";

    // Dropped in the blank part of the field, past its text: at the text's end, where typing
    // at its end would put it.
    ASSERT_EQ(sm_putfield(1, "abc"), 0);
    refresh(1);
    ASSERT_EQ(sm_gofield(3), 0);
    const POINTL past = far_right(name);
    run([&] {
        hit(name, past);
        DWORD copy = DROPEFFECT_COPY;
        EXPECT_EQ(target->DragEnter(data, MK_LBUTTON | MK_CONTROL, past, &copy), S_OK);
        copy = DROPEFFECT_COPY;
        EXPECT_EQ(target->Drop(data, MK_CONTROL, past, &copy), S_OK);
    });
    EXPECT_EQ(field(1), "abcXY");
    EXPECT_EQ(data->Release(), 0u) << "the target keeps no reference";
}

TEST_F(FieldDragDrop, CopiedFromOneFieldPastedIntoAnotherThroughTheSystemClipboard)
{
    ASSERT_EQ(sm_putfield(3, "hello world"), 0);
    ASSERT_EQ(sm_putfield(1, "ab"), 0);
    HWND source = make_window(3);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(make_window(1), nullptr);
    SendMessageA(source, EM_SETSEL, 6, 11); // "world"
    ASSERT_EQ(sm_gofield(3), 0);
    run([] { EXPECT_EQ(pi_control_hook(PI_CTL_KEY_COPY, 0, nullptr), 0); });
    // Another program sees the text, and the "Link" of the screen and field before it.
    IDataObject *clip = nullptr;
    ASSERT_EQ(OleGetClipboard(&clip), S_OK);
    IEnumFORMATETC *formats = nullptr;
    ASSERT_EQ(clip->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC first{};
    ASSERT_EQ(formats->Next(1, &first, nullptr), S_OK);
    EXPECT_EQ(first.cfFormat, RegisterClipboardFormatA("Link"));
    formats->Release();
    FORMATETC link = first;
    STGMEDIUM medium{};
    ASSERT_EQ(clip->GetData(&link, &medium), S_OK);
    const char *block = static_cast<const char *>(GlobalLock(medium.hGlobal));
    const std::string topic = block + std::strlen(block) + 1;
    EXPECT_EQ(std::string(block + std::strlen(block) + topic.size() + 2), "source");
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    FORMATETC text = mw_formatetc(CF_TEXT);
    ASSERT_EQ(clip->GetData(&text, &medium), S_OK);
    EXPECT_STREQ(static_cast<const char *>(GlobalLock(medium.hGlobal)), "world");
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    clip->Release();

    ASSERT_EQ(sm_off_gofield(1, 1), 0);
    run([] { EXPECT_EQ(pi_control_hook(PI_CTL_KEY_PASTE, 0, nullptr), 0); });
    EXPECT_EQ(field(1), "aworld") << "typed in from the cursor, over what was there";
    EXPECT_EQ(field(3), "hello world") << "a copy leaves its field alone";
    mw_ole_flush_clipboard();
}

// A drag of the field's own selection dropped further along the same field, as the drag does
// it: the drop through the registered target, then the field brought up to date for the move.
TEST_F(FieldDragDrop, AMoveWithinItsOwnFieldMovesTheText)
{
    ASSERT_EQ(sm_putfield(3, "hello world"), 0);
    HWND source = make_window(3);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(sm_gofield(3), 0);
    IDropTarget *target = registered_target();
    ASSERT_NE(target, nullptr);
    IDataObject *data = text_object("hello ");
    struct Case {
        const char *name;
        int start, end, column;
        HRESULT result;
        const char *expect;
    } cases[] = {
        {"onto its own selection: nothing moves", 0, 6, 3, E_FAIL, "hello world"},
        {"after it", 0, 6, 11, S_OK, "worldhello"},
        {"past the end of the text: at its end", 0, 6, -1, S_OK, "worldhello"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sm_putfield(3, "hello world"), 0);
        refresh(3);
        SendMessageA(source, EM_SETSEL, c.start, c.end);
        const POINTL at = c.column >= 0 ? screen_point(source, c.column) : far_right(source);
        run([&] {
            mw_drag_note_start(source, POINT{-1000, -1000});
            hit(source, at);
            DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, at, &effect), S_OK);
            EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
            EXPECT_EQ(target->Drop(data, 0, at, &effect), c.result);
            if (effect == DROPEFFECT_MOVE)
                pi_edit_sync(2, 0);
            mw_drag_note_end();
        });
        EXPECT_EQ(field(3), c.expect);
    }
    EXPECT_EQ(data->Release(), 0u);
}

TEST_F(FieldDragDrop, AFieldProtectedFromEntryOrFromTheCursorTakesNoDrop)
{
    ASSERT_EQ(sm_putfield(2, "kept"), 0);
    sm_bitop(2, BIT_SET, SM_NBIT_EPROTECT);
    HWND locked = make_window(2);
    ASSERT_NE(locked, nullptr);
    IDropTarget *target = registered_target();
    ASSERT_NE(target, nullptr);
    IDataObject *data = text_object("XY");
    const POINTL at = screen_point(locked, 1);
    run([&] {
        hit(locked, at);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target->DragEnter(data, MK_LBUTTON | MK_CONTROL, at, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->Drop(data, MK_CONTROL, at, &effect), E_FAIL);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    });
    EXPECT_EQ(field(2), "kept");

    // A field the cursor cannot enter: the click placing the caret would leave the cursor where
    // it was, and the text would be typed into that other field.
    sm_bitop(2, BIT_CLR, SM_NBIT_EPROTECT);
    sm_bitop(2, BIT_SET, SM_NBIT_TPROTECT);
    ASSERT_EQ(sm_putfield(3, "there"), 0);
    ASSERT_EQ(sm_gofield(3), 0);
    run([&] {
        hit(locked, at);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, at, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target->Drop(data, 0, at, &effect), E_FAIL);
    });
    EXPECT_EQ(field(2), "kept");
    EXPECT_EQ(field(3), "there");
    EXPECT_EQ(data->Release(), 0u);
}

TEST_F(FieldDragDrop, DragOutOfAFieldGivesItsSelectionToADropTarget)
{
    ASSERT_EQ(sm_putfield(3, "hello world"), 0);
    HWND source = make_window(3);
    ASSERT_NE(source, nullptr);
    // The test's target covers the screen, above everything: OLE's loop finds it wherever the
    // pointer is, and drops at once, no button being down.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "vntdroptest";
    RegisterClassA(&wc);
    HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, "vntdroptest", "", WS_POPUP,
                                 GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                 GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(cover, nullptr);
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    TestTarget target;
    ASSERT_EQ(RegisterDragDrop(cover, &target), S_OK);

    struct Case {
        const char *name;
        bool clear_protected;
        DWORD answer;
        DWORD offered;
        const char *left;
    } cases[] = {
        {"move", false, DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE, "world"},
        {"copy", false, DROPEFFECT_COPY, DROPEFFECT_COPY | DROPEFFECT_MOVE, "hello world"},
        {"protected from clearing", true, DROPEFFECT_MOVE | DROPEFFECT_COPY, DROPEFFECT_COPY, "hello world"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sm_putfield(3, "hello world"), 0);
        refresh(3);
        sm_bitop(3, c.clear_protected ? BIT_SET : BIT_CLR, SM_NBIT_CPROTECT);
        target.answer = c.answer;
        target.text.clear();
        target.drops = 0;
        SendMessageA(source, EM_SETSEL, 0, 6); // "hello "
        const POINTL inside = screen_point(source, 1);
        POINT client{inside.x, inside.y};
        ScreenToClient(source, &client);
        int began = -1;
        run([&] { began = mw_edit_begin_drag(source, MAKELPARAM(client.x, client.y)); });
        EXPECT_EQ(began, 0);
        EXPECT_EQ(target.drops, 1);
        EXPECT_EQ(target.text, "hello ");
        EXPECT_EQ(target.offered, c.offered);
        EXPECT_EQ(field(3), c.left);
        EXPECT_EQ(mw_drag_in_progress(), 0);
    }
    // Outside the selection the press is no drag.
    SendMessageA(source, EM_SETSEL, 0, 2);
    const POINTL outside = screen_point(source, 8);
    POINT client{outside.x, outside.y};
    ScreenToClient(source, &client);
    EXPECT_EQ(mw_edit_begin_drag(source, MAKELPARAM(client.x, client.y)), 1);
    RevokeDragDrop(cover);
    DestroyWindow(cover);
}

} // namespace
