// The OLE clipboard for real (text and its "Link" put on it and read back, pasted text's line
// ends), the data object and its enumerator through their methods (references, media that a
// receiver's release leaves alone, the enumerator's answers when exhausted, misused or not
// made), the drop source, and the drop target's decisions with a field table of the test.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/mw_ole_win32.h"
#include "mswin/win32/wc_choice_win32.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"

namespace {

// Makes a movable block of exactly the given bytes, as OLE expects. No NUL is added, so callers
// count it in: "abc" is passed with length 4.
HGLOBAL global_text(const std::string &bytes)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    return memory;
}

// GlobalSize may be larger than the size asked for, so callers compare only the first bytes of the
// result.
std::string global_bytes(HGLOBAL memory)
{
    const char *at = static_cast<const char *>(GlobalLock(memory));
    std::string out(at, GlobalSize(memory));
    GlobalUnlock(memory);
    return out;
}

// A data object of CF_TEXT and one more format, with one reference.
IDataObject *two_format_object(HGLOBAL *text_memory)
{
    // The arrays and the memory in them go to the data object; the tests free none of them. The
    // caller gets the text handle only to compare and read it, while the object lives.
    auto *formats = static_cast<FORMATETC *>(sm_fmalloc(2 * sizeof(FORMATETC)));
    auto *media = static_cast<STGMEDIUM *>(sm_fmalloc(2 * sizeof(STGMEDIUM)));
    formats[0] = mw_formatetc(static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Link")));
    formats[1] = mw_formatetc(CF_TEXT);
    *text_memory = global_text(std::string("abc", 4));
    media[0] = STGMEDIUM{TYMED_HGLOBAL, {}, nullptr};
    // The same layout as a real "Link" block: three strings, each with its NUL, and one more NUL
    // at the end, 7 bytes in all.
    media[0].hGlobal = global_text(std::string("a\0b\0c\0\0", 7));
    media[1] = STGMEDIUM{TYMED_HGLOBAL, {}, nullptr};
    media[1].hGlobal = *text_memory;
    IDataObject *object = mw_data_object_new(formats, media, 2);
    // A new object starts with no references, so this makes the first one and the caller's last
    // Release returns 0.
    object->AddRef();
    return object;
}

// Starts OLE on the test's thread and ends it again. The drop target, the flags and the caption
// live in the shared globals, which are reset on both sides of a test.
class OleClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        ASSERT_EQ(mw_ole_init(), 0);
        EXPECT_TRUE(wc_globals()->flags & WC_FLAG_OLE);
        // The frame's caption is the first string of the "Link" block.
        wc_globals()->frame_caption = sm_strdup("Vellum");
    }
    void TearDown() override
    {
        // Switched off here too, so a test that stopped half way does not leave the next one
        // without enumerators.
        mw_ole_fail_enumerators(0);
        // Flushing leaves the data itself on the clipboard and lets go of the data object, which
        // has to happen before OleUninitialize.
        mw_ole_flush_clipboard();
        mw_drop_set_field_ops(nullptr);
        mw_drag_note_end();
        wc_globals_reset();
        OleUninitialize();
    }
};

TEST_F(OleClipboard, CopyThenPasteThroughTheSystemClipboard)
{
    // 15 characters and the NUL make the 16 bytes. They hold a CR LF, a lone CR and a CR at the
    // very end, one for each rule of pasting.
    ASSERT_EQ(mw_clipboard_set_text(global_text(std::string("one\r\ntwo\rthree\r", 16)), "c:\\app\\orders.scr", "cust"), 0);
    // What another program sees: "Link" before CF_TEXT, the block ending in two NULs.
    IDataObject *clip = nullptr;
    ASSERT_EQ(OleGetClipboard(&clip), S_OK);
    IEnumFORMATETC *formats = nullptr;
    ASSERT_EQ(clip->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC first[2];
    ULONG fetched = 0;
    ASSERT_EQ(formats->Next(2, first, &fetched), S_OK);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(first[0].cfFormat, RegisterClipboardFormatA("Link"));
    EXPECT_EQ(first[1].cfFormat, CF_TEXT);
    formats->Release();
    FORMATETC link = mw_formatetc(static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Link")));
    STGMEDIUM medium{};
    ASSERT_EQ(clip->GetData(&link, &medium), S_OK);
    // 7 bytes for "Vellum", 11 for "orders.scr", 5 for "cust" and the closing NUL make 24. Only
    // the file name of the script's path is kept.
    EXPECT_EQ(global_bytes(medium.hGlobal).substr(0, 24), std::string("Vellum\0orders.scr\0cust\0\0", 24));
    ReleaseStgMedium(&medium);
    clip->Release();

    // Pasting: CR LF as LF, a lone CR kept, the final CR dropped, "\n" the separator.
    int object = 0;
    PiEditState state{};
    state.object = &object;
    ASSERT_EQ(mw_clipboard_paste_text(&state), 0);
    EXPECT_STREQ(state.text, "one\ntwo\rthree");
    EXPECT_STREQ(state.separators, "\n");
    // The pasted text belongs to the caller; the separators are not freed.
    sm_ffree(state.text);
    // The plain clipboard has the text too, once flushed.
    mw_ole_flush_clipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the clipboard's, so it is unlocked but not freed. Its text still has the
    // line ends it was copied with.
    HANDLE plain = GetClipboardData(CF_TEXT);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(static_cast<const char *>(GlobalLock(plain)), "one\r\ntwo\rthree\r");
    GlobalUnlock(plain);
    CloseClipboard();
}

TEST_F(OleClipboard, PasteWithoutTextOrObject)
{
    PiEditState state{};
    // Without an object the paste answers -1, whatever the clipboard holds. With an object and an
    // emptied clipboard it answers -10 and leaves the text null.
    EXPECT_EQ(mw_clipboard_paste_text(&state), -1);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    int object = 0;
    state.object = &object;
    EXPECT_EQ(mw_clipboard_paste_text(&state), -10);
    EXPECT_EQ(state.text, nullptr);
}

TEST_F(OleClipboard, DataObjectKeepsItsMediaThroughAReceiversRelease)
{
    HGLOBAL text = nullptr;
    IDataObject *object = two_format_object(&text);
    FORMATETC wanted = mw_formatetc(CF_TEXT);
    STGMEDIUM medium{};
    ASSERT_EQ(object->GetData(&wanted, &medium), S_OK);
    // The receiver gets the object's own memory and not a copy.
    EXPECT_EQ(medium.hGlobal, text);
    // The test's reference, the medium's and the one just added make three. ReleaseStgMedium gives
    // back the medium's reference instead of freeing the memory, so the same count is 2
    // afterwards.
    EXPECT_EQ(object->AddRef(), 3u); // one for the medium
    object->Release();
    ReleaseStgMedium(&medium);
    EXPECT_EQ(object->AddRef(), 2u); // back where it was
    object->Release();
    EXPECT_EQ(global_bytes(text).substr(0, 3), "abc") << "the memory is still the object's";

    EXPECT_EQ(object->QueryGetData(&wanted), S_OK);
    FORMATETC bitmap = mw_formatetc(CF_BITMAP);
    EXPECT_EQ(object->QueryGetData(&bitmap), S_FALSE);
    EXPECT_EQ(object->GetData(&bitmap, &medium), DV_E_FORMATETC);
    FORMATETC stream = wanted;
    // The format matches but the medium does not: the object has its text in global memory only.
    stream.tymed = TYMED_ISTREAM;
    EXPECT_EQ(object->GetData(&stream, &medium), DV_E_FORMATETC);
    EXPECT_EQ(object->GetDataHere(&wanted, &medium), DV_E_FORMATETC);
    EXPECT_EQ(object->SetData(&wanted, &medium, FALSE), E_FAIL);
    DWORD connection = 0;
    EXPECT_EQ(object->DAdvise(&wanted, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    // Starts as a pointer that is not null, so the check below shows that the call itself cleared
    // it.
    IEnumFORMATETC *none = reinterpret_cast<IEnumFORMATETC *>(1);
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_SET, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    IUnknown *unknown = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    unknown->Release();
    IDropTarget *wrong = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IDropTarget, reinterpret_cast<void **>(&wrong)), E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(OleClipboard, FormatEnumerator)
{
    HGLOBAL text = nullptr;
    IDataObject *object = two_format_object(&text);
    IEnumFORMATETC *formats = nullptr;
    ASSERT_EQ(object->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC got[2];
    // This refused call does not move the enumerator: the next call still gets the first format.
    EXPECT_EQ(formats->Next(2, got, nullptr), E_UNEXPECTED) << "two wanted, no count to say how many came";
    ULONG fetched = 7;
    // A single format may be fetched without a count, since S_OK alone says that it came.
    EXPECT_EQ(formats->Next(1, got, nullptr), S_OK);
    // One of the two formats is left, so skipping five runs off the end. The enumerator stays
    // there, and the next fetch gives S_FALSE and sets the count from 7 to 0.
    EXPECT_EQ(formats->Skip(5), S_FALSE);
    EXPECT_EQ(formats->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(formats->Reset(), S_OK);
    EXPECT_EQ(formats->Skip(1), S_OK);
    IEnumFORMATETC *copy = nullptr;
    ASSERT_EQ(formats->Clone(&copy), S_OK);
    // The copy starts where the original stood, after one skipped format. Two are asked for and
    // one is left: the answer is S_OK and the count says 1.
    EXPECT_EQ(copy->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    copy->Release();

    // An enumerator that cannot be made: E_OUTOFMEMORY and no object, never S_OK with none.
    mw_ole_fail_enumerators(1);
    IEnumFORMATETC *none = reinterpret_cast<IEnumFORMATETC *>(1);
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_GET, &none), E_OUTOFMEMORY);
    EXPECT_EQ(none, nullptr);
    none = reinterpret_cast<IEnumFORMATETC *>(1);
    EXPECT_EQ(formats->Clone(&none), E_OUTOFMEMORY);
    EXPECT_EQ(none, nullptr);
    mw_ole_fail_enumerators(0);

    // The enumerator keeps its data object: released first, the object is still there for it.
    EXPECT_EQ(object->Release(), 1u);
    // The one reference left on the data object is the enumerator's, and the formats can still be
    // read through it.
    EXPECT_EQ(formats->Reset(), S_OK);
    EXPECT_EQ(formats->Next(1, got, &fetched), S_OK);
    EXPECT_EQ(formats->Release(), 0u);
}

TEST_F(OleClipboard, DropSourceAnswers)
{
    IDropSource *source = mw_drop_source_new();
    source->AddRef();
    // Escape ends the drag even while the button is held. Without Escape, the held left button
    // goes on with the drag and its release drops.
    EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(source->Release(), 0u);
}

// The field under the mouse, as the test says it is.
int target_state = 0;
std::vector<std::string> pasted;
// Stands in for the real field windows. The first function gives the field's state: 0 takes a
// drop, 1 is protected, -1 is no field. The second pastes as a field would, with 0 for success,
// and keeps the text in pasted.
const MwDropFieldOps test_fields = {
    [](HWND) { return target_state; },
    [](HWND) {
        int object = 0;
        PiEditState state{};
        state.object = &object;
        if (mw_drop_text_get(&state) != 0)
            return -1;
        // The string is copied before mw_drop_text_free gives the text back.
        pasted.push_back(state.text);
        mw_drop_text_free(&state);
        return 0;
    },
};

TEST_F(OleClipboard, DropTargetDecisions)
{
    HWND field = CreateWindowA("EDIT", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(field, nullptr);
    // The window is never shown, so the test names it as the one under the mouse instead of
    // leaving that to the screen position.
    mw_set_hit_window(field);
    mw_drop_set_field_ops(&test_fields);
    pasted.clear();
    IDropTarget *target = mw_drop_target_new();
    target->AddRef();
    auto *formats = static_cast<FORMATETC *>(sm_fmalloc(sizeof(FORMATETC)));
    auto *media = static_cast<STGMEDIUM *>(sm_fmalloc(sizeof(STGMEDIUM)));
    formats[0] = mw_formatetc(CF_TEXT);
    media[0] = STGMEDIUM{TYMED_HGLOBAL, {}, nullptr};
    media[0].hGlobal = global_text(std::string("x\r\ny", 5));
    IDataObject *data = mw_data_object_new(formats, media, 1);
    data->AddRef();
    const POINTL far_point{400, 400};
    const DWORD both = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    struct Case {
        const char *name;
        int state;
        DWORD keys, offered, expect;
    } cases[] = {
        {"move", 0, 0, both, DROPEFFECT_MOVE},
        {"protected target", 1, 0, both, DROPEFFECT_NONE},
        {"no field", -1, 0, both, DROPEFFECT_NONE},
        {"Ctrl held", 0, MK_CONTROL, both, DROPEFFECT_COPY},
        {"move not offered", 0, 0, DROPEFFECT_COPY, DROPEFFECT_COPY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        target_state = c.state;
        // The effect goes in as what the source offers and comes out as what the target chose, so
        // it is set again before DragOver.
        DWORD effect = c.offered;
        EXPECT_EQ(target->DragEnter(data, c.keys, far_point, &effect), S_OK);
        EXPECT_EQ(effect, c.expect);
        effect = c.offered;
        // DragOver is not given the data object, so its decision has to rest on what DragEnter
        // saw.
        EXPECT_EQ(target->DragOver(c.keys, far_point, &effect), S_OK);
        EXPECT_EQ(effect, c.expect);
        EXPECT_EQ(target->DragLeave(), S_OK);
    }
    // A drop within the move threshold of our own drag's start is refused; beyond it, taken.
    target_state = 0;
    mw_drag_note_start(field, POINT{100, 100});
    DWORD effect = both;
    // Five pixels from the start at 100,100 in each direction counts as not moved. The point
    // 400,400 used below is far outside that.
    EXPECT_EQ(target->Drop(data, 0, POINTL{105, 95}, &effect), E_FAIL);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(pasted.empty());
    effect = both;
    EXPECT_EQ(target->Drop(data, MK_CONTROL, far_point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    // Holds one entry, so the refused drop pasted nothing. The CR LF of the dropped text arrives
    // as LF.
    EXPECT_EQ(pasted, std::vector<std::string>{"x\ny"});
    // With the drag's start forgotten, the refusal below can come only from the field's state.
    mw_drag_note_end();
    // A protected field refuses the drop.
    target_state = 1;
    effect = both;
    EXPECT_EQ(target->Drop(data, 0, far_point, &effect), E_FAIL);
    // Reaches 0 only if the target has let go of the data after each leave and drop.
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
    DestroyWindow(field);
}

TEST_F(OleClipboard, DropTargetRegistration)
{
    HWND field = CreateWindowA("EDIT", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mw_register_drop_target(field), S_OK);
    EXPECT_NE(wc_globals()->drop_target, nullptr);
    // Revoking ends only OLE's hold on the target. The globals keep theirs until
    // mw_release_drop_target clears it.
    RevokeDragDrop(field);
    mw_release_drop_target();
    EXPECT_EQ(wc_globals()->drop_target, nullptr);
    DestroyWindow(field);
}

// The field windows' tables installed: a widget's window offered through the slot becomes an
// OLE drop target and stops being one at its release; a window that shows no field takes no
// drop and starts no drag; uninstalled, nothing is registered.
TEST_F(OleClipboard, FieldWindowsOfferedAsDropTargetsOnceInstalled)
{
    mw_drag_fields_install(1);
    HWND field = CreateWindowA("EDIT", "abc", WS_OVERLAPPEDWINDOW, 0, 0, 200, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(wc_drop_target_register(field), 0);
    IDropTarget *other = mw_drop_target_new();
    other->AddRef();
    // OLE takes one target for a window, so being refused with a second one proves that the window
    // was registered through the slot. In the same way, NOTREGISTERED further down proves that the
    // revoke reached OLE.
    EXPECT_EQ(RegisterDragDrop(field, other), DRAGDROP_E_ALREADYREGISTERED);
    wc_drop_target_revoke(field);
    EXPECT_EQ(RevokeDragDrop(field), DRAGDROP_E_NOTREGISTERED);

    // No field record behind the window: no effect, the drop refused, no drag.
    mw_set_hit_window(field);
    auto *formats = static_cast<FORMATETC *>(sm_fmalloc(sizeof(FORMATETC)));
    auto *media = static_cast<STGMEDIUM *>(sm_fmalloc(sizeof(STGMEDIUM)));
    formats[0] = mw_formatetc(CF_TEXT);
    media[0] = STGMEDIUM{TYMED_HGLOBAL, {}, nullptr};
    media[0].hGlobal = global_text(std::string("x", 2));
    IDataObject *data = mw_data_object_new(formats, media, 1);
    data->AddRef();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // This target uses the installed field functions and not the test's table. The window is a
    // plain edit control that they know no field for.
    EXPECT_EQ(other->DragEnter(data, 0, POINTL{400, 400}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(other->Drop(data, 0, POINTL{400, 400}, &effect), E_FAIL);
    // Selects all of "abc", so the drag is not refused merely for want of a selection.
    SendMessageA(field, EM_SETSEL, 0, 3);
    EXPECT_EQ(mw_edit_begin_drag(field, MAKELPARAM(2, 2)), 1);
    EXPECT_EQ(mw_drag_in_progress(), 0);
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);

    mw_drag_fields_install(0);
    // With the tables taken out, the slot answers -1 for the same window it accepted before.
    EXPECT_EQ(wc_drop_target_register(field), -1);
    // Cleared before the window is destroyed, so no later drop is sent to a dead handle.
    mw_set_hit_window(nullptr);
    mw_release_drop_target();
    DestroyWindow(field);
}

} // namespace
