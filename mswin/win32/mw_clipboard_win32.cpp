// The OLE clipboard and drag and drop of fields: requests 0x200 (paste), 0x202 (copy), 0x209
// and 0x20A (dropped text), putting text and its "Link" on the clipboard, dragging a selection,
// the one drop target of all field windows, and OLE's start.
//
// What a drag or drop needs of a field control (its selection, whether it is protected, the
// paste in drop mode) comes through two small tables the widget layer fills; without them no
// drag starts and every drop is refused.
#include "mswin/win32/mw_ole_win32.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "mswin/core/exchange/mw_clip_field.h"
#include "mswin/core/exchange/mw_clip_text.h"
#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/mw_dde_win32.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_memory.h"

namespace {

// The drag in progress and the drop under way.
struct DragState {
    POINT start{};          // screen coordinates of the press
    int moved_away = 0;
    HWND source = nullptr;
    int in_drag = 0;
    HWND hit = nullptr;     // the control that last answered WM_NCHITTEST
    HGLOBAL dropped = nullptr;
};
DragState drag;

const MwDropFieldOps *drop_ops = nullptr;
const MwDragSourceOps *source_ops = nullptr;

int32_t move_threshold()
{
    const int32_t t = wc_globals()->move_threshold;
    return t > 0 ? t : 10;
}

void note_moved(POINTL point)
{
    if (!drag.moved_away && mw_drag_moved_away(drag.start.x, drag.start.y, point.x, point.y, move_threshold()))
        drag.moved_away = 1;
}

// The clipboard text of a global block for the field editor: new memory of 2 x size + 1 bytes
// (sm_fmalloc); null when it cannot be had.
char *field_text_of(HGLOBAL memory)
{
    const char *bytes = static_cast<const char *>(GlobalLock(memory));
    if (!bytes)
        return nullptr;
    const SIZE_T size = GlobalSize(memory);
    char *text = static_cast<char *>(sm_fmalloc(2 * size + 1));
    if (text)
        mw_clip_text_from_clipboard(bytes, size, text);
    GlobalUnlock(memory);
    return text;
}

HGLOBAL global_copy(const void *bytes, size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!memory)
        return nullptr;
    void *at = GlobalLock(memory);
    if (!at) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(at, bytes, size);
    GlobalUnlock(memory);
    return memory;
}

STGMEDIUM hglobal_medium(HGLOBAL memory)
{
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = memory;
    m.pUnkForRelease = nullptr;
    return m;
}

class SMPiMwDropTarget final : public IDropTarget {
public:
    ~SMPiMwDropTarget()
    {
        if (held_)
            held_->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IDropTarget *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD keys, POINTL point, DWORD *effect) override
    {
        note_moved(point);
        if (held_)
            held_->Release();
        held_ = data;
        if (held_)
            held_->AddRef();
        if (effect)
            *effect = effect_for(held_ != nullptr, keys, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD *effect) override
    {
        note_moved(point);
        if (effect)
            *effect = effect_for(held_ != nullptr, keys, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        if (held_)
            held_->Release();
        held_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD keys, POINTL point, DWORD *effect) override
    {
        if (held_)
            held_->Release();
        held_ = nullptr;
        const DWORD offered = effect ? *effect : 0;
        const DWORD chosen = effect_for(data != nullptr, keys, offered);
        if (effect)
            *effect = chosen;
        if (!data || chosen == DROPEFFECT_NONE || !drop(data, point, chosen)) {
            if (effect)
                *effect = DROPEFFECT_NONE;
            return E_FAIL;
        }
        return S_OK;
    }

private:
    static DWORD effect_for(bool has_data, DWORD keys, DWORD offered)
    {
        HWND hit = drag.hit;
        const int state = (hit && drop_ops && drop_ops->field_state) ? drop_ops->field_state(hit) : -1;
        // A place that is no field takes nothing, as a protected field does.
        return mw_drop_effect(has_data, state != 0, keys, offered);
    }
    // A move within the drag's own one-line control: the click that places the caret would end
    // the selection the move deletes afterwards, so the selection leaves the field first and the
    // caret goes where the point is in the text that is left. False when nothing can move: the
    // point on the selection itself, or a control of several lines.
    static bool move_within(HWND control, POINT *at)
    {
        int32_t start = 0, end = 0, x = 0;
        if (!source_ops || !source_ops->selection || !source_ops->char_at || !source_ops->moved ||
            !source_ops->x_of || source_ops->selection(control, &start, &end) != 0)
            return true;
        int32_t under = source_ops->char_at(control, *at);
        // A line is as long as its field: past the text the point counts as the text's end,
        // where typing at its end would go.
        const int32_t text_end = source_ops->text_end ? source_ops->text_end(control) : -1;
        if (text_end >= 0 && under > text_end)
            under = text_end;
        if (under >= start && under <= end)
            return false;
        const int32_t target = under > end ? under - (end - start) : under;
        if (source_ops->x_of(control, target, &x) != 0)
            return false;
        source_ops->moved(control);
        at->x = x;
        return true;
    }
    static bool drop(IDataObject *data, POINTL point, DWORD effect)
    {
        // Within the threshold of our own drag's start the gesture was a click, not a drop.
        if (drag.in_drag && !mw_drag_moved_away(drag.start.x, drag.start.y, point.x, point.y, move_threshold()))
            return false;
        FORMATETC wanted = mw_formatetc(CF_TEXT);
        STGMEDIUM medium{};
        if (FAILED(data->GetData(&wanted, &medium)))
            return false;
        bool done = false;
        POINT at{point.x, point.y};
        if (drag.hit)
            ScreenToClient(drag.hit, &at);
        const bool own_move = effect == DROPEFFECT_MOVE && drag.in_drag && drag.hit == drag.source;
        if (medium.hGlobal && drag.hit && drop_ops && drop_ops->paste && (!own_move || move_within(drag.hit, &at))) {
            drag.dropped = medium.hGlobal;
            // The press only places the caret: inside the target's selection it must not start
            // a drag of its own.
            const int was_in_drag = drag.in_drag;
            drag.in_drag = 1;
            SendMessageA(drag.hit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            SendMessageA(drag.hit, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            drag.in_drag = was_in_drag;
            done = drop_ops->paste(drag.hit) == 0;
            drag.dropped = nullptr;
        }
        ReleaseStgMedium(&medium);
        return done;
    }

    LONG refs_ = 0;
    IDataObject *held_ = nullptr;
};

int paste_get(void *state) { return mw_clipboard_paste_text(state); }
int copy_field(void *state) { return mw_clipboard_copy_field(state); }
int drop_get(void *state) { return mw_drop_text_get(state); }
int drop_free(void *state) { return mw_drop_text_free(state); }

} // namespace

extern "C" {

IDropTarget *mw_drop_target_new(void) { return new (std::nothrow) SMPiMwDropTarget; }

void mw_drop_set_field_ops(const MwDropFieldOps *ops) { drop_ops = ops; }
const MwDropFieldOps *mw_drop_field_ops(void) { return drop_ops; }
void mw_drag_set_source_ops(const MwDragSourceOps *ops) { source_ops = ops; }

void mw_set_hit_window(HWND window) { drag.hit = window; }
HWND mw_get_hit_window(void) { return drag.hit; }

int mw_clipboard_paste_text(void *edit_state)
{
    auto *state = static_cast<PiEditState *>(edit_state);
    if (!state || !state->object)
        return -1;
    IDataObject *clip = nullptr;
    if (FAILED(OleGetClipboard(&clip)) || !clip)
        return -10;
    FORMATETC wanted = mw_formatetc(CF_TEXT);
    STGMEDIUM medium{};
    const HRESULT got = clip->GetData(&wanted, &medium);
    clip->Release();
    if (FAILED(got))
        return -10;
    if (!medium.hGlobal) {
        ReleaseStgMedium(&medium);
        return -10;
    }
    const char *bytes = static_cast<const char *>(GlobalLock(medium.hGlobal));
    if (!bytes) {
        ReleaseStgMedium(&medium);
        return -10;
    }
    const SIZE_T size = GlobalSize(medium.hGlobal);
    char *text = static_cast<char *>(sm_fmalloc(size + 1));
    if (!text) {
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
        return -1;
    }
    std::strcpy(state->separators, "\n");
    mw_clip_text_from_clipboard(bytes, size, text);
    state->text = text;
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return 0;
}

int mw_clipboard_set_text(HGLOBAL text, const char *screen_name, const char *item)
{
    if (!text)
        return 1;
    auto *dde = static_cast<DdeState *>(wc_globals()->dde_state);
    const UINT link_format = dde && dde->link_format ? dde->link_format : RegisterClipboardFormatA("Link");
    HGLOBAL link = nullptr;
    if (screen_name && item) {
        const char *service = wc_globals()->frame_caption && *wc_globals()->frame_caption
                                  ? wc_globals()->frame_caption
                                  : (wc_globals()->app_name ? wc_globals()->app_name : "");
        const size_t size = mw_link_block_build(service, screen_name, item, nullptr);
        char *block = static_cast<char *>(sm_fmalloc(size));
        if (block) {
            mw_link_block_build(service, screen_name, item, block);
            link = global_copy(block, size);
            sm_ffree(block);
        }
    }
    const int count = link ? 2 : 1;
    auto *formats = static_cast<FORMATETC *>(sm_fmalloc(sizeof(FORMATETC) * count));
    auto *media = static_cast<STGMEDIUM *>(sm_fmalloc(sizeof(STGMEDIUM) * count));
    if (!formats || !media) {
        sm_ffree(formats);
        sm_ffree(media);
        if (link)
            GlobalFree(link);
        GlobalFree(text);
        return 1;
    }
    int i = 0;
    if (link) {
        // The "Link" first: a program that takes links sees it before the plain text.
        formats[i] = mw_formatetc(static_cast<CLIPFORMAT>(link_format));
        media[i++] = hglobal_medium(link);
    }
    formats[i] = mw_formatetc(CF_TEXT);
    media[i++] = hglobal_medium(text);
    IDataObject *object = mw_data_object_new(formats, media, count);
    if (!object)
        return 1;
    object->AddRef();
    const HRESULT rc = OleSetClipboard(object);
    object->Release(); // the clipboard keeps its own reference; on failure this frees it
    return SUCCEEDED(rc) ? 0 : 1;
}

int mw_clipboard_copy_field(void *edit_state)
{
    auto *state = static_cast<PiEditState *>(edit_state);
    MwClipFieldText field{};
    if (mw_clip_field_text(state, &field) != 0)
        return -10;
    HGLOBAL memory = global_copy(field.text, field.length + 1);
    sm_ffree(field.text);
    if (!memory)
        return -10;
    return mw_clipboard_set_text(memory, field.screen_name, field.field_name) == 0 ? 0 : 1;
}

int mw_drop_text_get(void *edit_state)
{
    auto *state = static_cast<PiEditState *>(edit_state);
    if (!state || !state->object || !drag.dropped)
        return -1;
    char *text = field_text_of(drag.dropped);
    if (!text)
        return -1;
    std::strcpy(state->separators, "\n");
    state->text = text;
    return 0;
}

int mw_drop_text_free(void *edit_state)
{
    auto *state = static_cast<PiEditState *>(edit_state);
    if (state) {
        sm_ffree(state->text);
        state->text = nullptr;
    }
    return 0;
}

int mw_edit_begin_drag(HWND control, LPARAM position)
{
    if (drag.in_drag || !control || !source_ops || !source_ops->selection || !source_ops->char_at)
        return 1;
    int32_t start = 0, end = 0;
    if (source_ops->selection(control, &start, &end) != 0 || end <= start)
        return 1;
    POINT at{static_cast<SHORT>(LOWORD(position)), static_cast<SHORT>(HIWORD(position))};
    const int32_t under = source_ops->char_at(control, at);
    if (under < start || under >= end)
        return 1;
    const int length = GetWindowTextLengthA(control);
    if (end > length)
        return 1;
    char *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(end) + 4));
    if (!buffer)
        return 1;
    GetWindowTextA(control, buffer, end + 1);
    const size_t count = static_cast<size_t>(end - start);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, count + 2);
    char *copy = memory ? static_cast<char *>(GlobalLock(memory)) : nullptr;
    if (!copy) {
        if (memory)
            GlobalFree(memory);
        sm_ffree(buffer);
        return 1;
    }
    std::memcpy(copy, buffer + start, count);
    copy[count] = '\0';
    GlobalUnlock(memory);
    sm_ffree(buffer);
    auto *formats = static_cast<FORMATETC *>(sm_fmalloc(sizeof(FORMATETC)));
    auto *media = static_cast<STGMEDIUM *>(sm_fmalloc(sizeof(STGMEDIUM)));
    if (!formats || !media) {
        sm_ffree(formats);
        sm_ffree(media);
        GlobalFree(memory);
        return 1;
    }
    formats[0] = mw_formatetc(CF_TEXT);
    media[0] = hglobal_medium(memory);
    IDataObject *data = mw_data_object_new(formats, media, 1);
    IDropSource *source = mw_drop_source_new();
    if (!data || !source) {
        // Objects without a reference yet: one taken and given back frees each.
        for (IUnknown *made : {static_cast<IUnknown *>(data), static_cast<IUnknown *>(source)}) {
            if (made) {
                made->AddRef();
                made->Release();
            }
        }
        return 1;
    }
    data->AddRef();
    source->AddRef();
    DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    if (source_ops->protected_from_clearing && source_ops->protected_from_clearing(control))
        allowed = DROPEFFECT_COPY;
    POINT press{};
    GetCursorPos(&press);
    mw_drag_note_start(control, press);
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT rc = DoDragDrop(data, source, allowed, &effect);
    bool dropped = false;
    if (rc == DRAGDROP_S_DROP) {
        if (effect == DROPEFFECT_MOVE && source_ops->moved)
            source_ops->moved(control);
        dropped = effect != DROPEFFECT_NONE;
    }
    if (!dropped && !drag.moved_away) {
        // Never left the threshold: an ordinary click inside the selection.
        SendMessageA(control, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, position);
        SendMessageA(control, WM_LBUTTONUP, 0, position);
    }
    data->Release();
    source->Release();
    mw_drag_note_end();
    return 0;
}

void mw_drag_note_start(HWND source, POINT start)
{
    drag.start = start;
    drag.moved_away = 0;
    drag.source = source;
    drag.in_drag = 1;
}

void mw_drag_note_end(void)
{
    drag.source = nullptr;
    drag.in_drag = 0;
}

int mw_drag_in_progress(void) { return drag.in_drag; }

HRESULT mw_register_drop_target(HWND window)
{
    WcGlobals *g = wc_globals();
    if (!g->drop_target) {
        IDropTarget *target = mw_drop_target_new();
        if (!target)
            return E_OUTOFMEMORY;
        target->AddRef();
        CoLockObjectExternal(target, TRUE, FALSE);
        g->drop_target = target;
    }
    return RegisterDragDrop(window, static_cast<IDropTarget *>(g->drop_target));
}

void mw_release_drop_target(void)
{
    WcGlobals *g = wc_globals();
    auto *target = static_cast<IDropTarget *>(g->drop_target);
    if (!target)
        return;
    g->drop_target = nullptr;
    CoLockObjectExternal(target, FALSE, TRUE);
    target->Release();
}

int mw_ole_init(void)
{
    // The object bridges start OLE: they install the COM hook and the COM component system.
    // The layer holds OLE once more for itself: the runtime's reset ends the bridges' OLE before
    // the layer shuts down, and its drop targets and the clipboard's last flush need OLE until
    // then (mw_ole_end).
    WcGlobals *g = wc_globals();
    if (sm_com_ole_init() != 0 || (!(g->flags & WC_FLAG_OLE) && FAILED(OleInitialize(nullptr)))) {
        g->flags &= ~WC_FLAG_OLE;
        return 2;
    }
    g->flags |= WC_FLAG_OLE;
    sm_set_ax_hook(mw_ax_hook);
    return 0;
}

void mw_ole_end(void)
{
    WcGlobals *g = wc_globals();
    if (!(g->flags & WC_FLAG_OLE))
        return;
    g->flags &= ~WC_FLAG_OLE;
    OleUninitialize();
}

void mw_ole_flush_clipboard(void)
{
    if (wc_globals()->flags & WC_FLAG_OLE)
        OleFlushClipboard();
}

void mw_clipboard_fill_driver(void)
{
    WcDriverRoutines *r = wc_driver_routines();
    r->mw_clipboard_paste_text = paste_get;
    r->mw_clipboard_copy_field = copy_field;
    r->mw_drop_text_get = drop_get;
    r->mw_drop_text_free = drop_free;
}

} // extern "C"
