// The file boxes on Windows: the common Open and Save dialogs with their two optional check
// boxes (PI_OP_FILE_BOX), the shell's folder browser (PI_OP_FOLDER_BOX), and the bracket every
// modal system dialog of the layer runs in (mw_frame_disable_for_dialog): the frame disabled,
// the wait cursor off, and afterwards the focus and the cursor back where they were.
//
// The initial file name goes into the dialogs' buffer of 256 characters only when it fits: a
// longer one is refused (-1) rather than cut or overrun.
#include "mswin/win32/wc_win32.h"

#include <shlobj.h>

#include <cassert>
#include <cstring>
#include <string>

#include "manager/display/sm_display.h"
#include "mswin/core/frame/wc_filebox_rules.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "present/core/pi_text.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"

namespace {

constexpr std::uint32_t kDialogUp = 0x1000;
// Set only when the bracket itself disabled the frame, so that its end does not enable a frame
// that was already disabled before the dialog.
constexpr std::uint32_t kFrameDisabled = 0x10;
// Each option value serves twice: as the bit in the request's kind that asks for the box, and as
// the control id of the check box made for it.
constexpr int kOption1 = 16;
constexpr int kOption2 = 32;
constexpr int kReadOnlyBox = 1040;
constexpr int kTypeList = 1136;

// While these are null, mw_file_box calls GetOpenFileNameA and GetSaveFileNameA.
WcFileDialogFn open_dialog = nullptr;
WcFileDialogFn save_dialog = nullptr;
WcDialogSlots slots;

// What the bracket remembers between its begin and its end.
HWND focus_before = nullptr;
// What wait_cursor(0) returned at the begin; the end passes it back to wait_cursor to restore that
// state.
int wait_cursor_before = 0;
bool bracket_open = false;

// The dialog's own window procedure, saved by the hook at WM_INITDIALOG. It is a single value, so
// only one subclassed dialog can be up at a time.
WNDPROC dialog_previous_proc = nullptr;

// Copies the text with its terminator into sm_fmalloc memory, which has to be released with
// sm_ffree; null when the allocation fails.
char *copy_text(const std::string &text)
{
    char *copy = static_cast<char *>(sm_fmalloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The hook's logic for a click on one of the option boxes: the word holds the box clicked last.
void toggle_option(HWND dialog, int id)
{
    HWND box = GetDlgItem(dialog, id);
    if (!box) {
        // The box need not be a child of the window that got the click, so the windows recorded by
        // mw_file_dialog_add_options are searched by id as well.
        for (uintptr_t window : wc_globals()->option_button_windows)
            if (window && GetDlgCtrlID(reinterpret_cast<HWND>(window)) == id)
                box = reinterpret_cast<HWND>(window);
    }
    if (!box)
        return;
    // The boxes are BS_CHECKBOX, which do not change state by themselves: the new state is the
    // opposite of the one read here.
    const bool checked = SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED;
    SendMessageA(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    auto *ofn = static_cast<OPENFILENAMEA *>(wc_globals()->open_file_dialog);
    // The word is replaced, not combined: checking 16 and then 32 leaves 32, not 48, and a click
    // that unchecks a box leaves 0.
    if (ofn && ofn->lCustData)
        *reinterpret_cast<int *>(ofn->lCustData) = checked ? id : 0;
}

// In an Explorer-style dialog the option boxes are children of the real dialog, so their
// WM_COMMAND goes there and not to the hook's child window. This procedure takes those clicks and
// passes the rest to the saved one.
LRESULT CALLBACK explorer_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && (LOWORD(wparam) == kOption1 || LOWORD(wparam) == kOption2)) {
        toggle_option(dialog, LOWORD(wparam));
        return 0;
    }
    return CallWindowProcA(dialog_previous_proc, dialog, message, wparam, lparam);
}

// The routine in the driver table goes first; the direct call serves while that entry is empty.
int wait_cursor(intptr_t state)
{
    WcRoutineA set = wc_driver_routines()->wc_cursor_set_wait;
    return set ? set(state) : wc_cursor_set_wait(state);
}

int file_box(intptr_t kind, void *data) { return mw_file_box(kind, data); }
int folder_box(void *data) { return mw_folder_box(data); }
int message_box(intptr_t kind, void *data) { return wc_message_box(kind, data); }

} // namespace

extern "C" {

// The slots are copied, so the caller's structure need not outlive the call; null empties them.
void wc_dialogs_set_slots(const WcDialogSlots *replacement) { slots = replacement ? *replacement : WcDialogSlots{}; }

HWND wc_form_window_of(void *record) { return slots.form_window_of && record ? slots.form_window_of(record) : nullptr; }

void wc_filebox_set_calls(WcFileDialogFn open, WcFileDialogFn save)
{
    open_dialog = open;
    save_dialog = save;
}

// Calls come in pairs, 1 before the dialog and 0 after it, on every path that began one. The
// active window is read before the frame is disabled, since disabling can change it; the begin's
// result becomes the dialog's owner.
HWND mw_frame_disable_for_dialog(int begin)
{
    WcGlobals *g = wc_globals();
    HWND active = GetActiveWindow();
    HWND frame = wc_frame_hwnd();
    if (begin) {
        // One at a time: the focus and the cursor state are single values.
        assert(!bracket_open && "modal system dialogs do not nest");
        bracket_open = true;
        focus_before = GetFocus();
        wait_cursor_before = wait_cursor(0);
        g->flags |= kDialogUp;
        if (frame && IsWindowEnabled(frame)) {
            EnableWindow(frame, FALSE);
            g->flags |= kFrameDisabled;
        }
        return active;
    }
    wait_cursor(wait_cursor_before);
    // The frame is enabled before the focus goes back, because Windows does not give the keyboard
    // focus to a disabled window.
    if (g->flags & kFrameDisabled) {
        g->flags &= ~kFrameDisabled;
        if (frame)
            EnableWindow(frame, TRUE);
    }
    if (slots.mouse_release_pending)
        slots.mouse_release_pending();
    g->flags &= ~kDialogUp;
    // The window that had the focus may have been destroyed while the dialog ran.
    if (focus_before && IsWindow(focus_before))
        SetFocus(focus_before);
    focus_before = nullptr;
    bracket_open = false;
    return active;
}

void mw_file_dialog_add_options(HWND dialog, int kind)
{
    WcGlobals *g = wc_globals();
    const char *label1 = nullptr;
    const char *label2 = nullptr;
    sm_filebox_result(&label1, &label2);
    const std::string labels[2] = {wc_filebox_option_label(label1), wc_filebox_option_label(label2)};
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    int x[2], y[2], width, height;
    HWND read_only = GetDlgItem(dialog, kReadOnlyBox);
    RECT box{};
    if (read_only && GetWindowRect(read_only, &box)) {
        // The options take the hidden read-only box's place, along the file-type list's width.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&box), 2);
        height = box.bottom - box.top;
        // Stands in for the file-type list's rectangle when the dialog has no such control: 300
        // pixels from the box's left edge.
        RECT types{box.left, box.top, box.left + 300, box.bottom};
        if (HWND list = GetDlgItem(dialog, kTypeList)) {
            GetWindowRect(list, &types);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&types), 2);
        }
        // Each option gets a third of the width, with the middle third left free. With box.left 10
        // and types.right 310, along is 300, width 100, and the boxes start at 10 and 210.
        const int along = types.right - box.left;
        width = along / 3;
        x[0] = box.left;
        x[1] = box.left + along * 2 / 3;
        y[0] = y[1] = box.top;
        RECT frame;
        GetWindowRect(dialog, &frame);
        // The dialog grows by the height of one row, keeping its place and width.
        SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + height,
                     SWP_NOMOVE | SWP_NOZORDER);
    } else {
        TEXTMETRICA metrics{};
        HDC dc = GetDC(dialog);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        GetTextMetricsA(dc, &metrics);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        const int cw = metrics.tmAveCharWidth, ch = metrics.tmHeight;
        // Without a read-only box the places are in dialog units: a quarter of the average
        // character width across, an eighth of the character height down. With cw 8 and ch 16 both
        // boxes start at x 416, at y 132 and 156, each 100 by 24, so one sits directly under the
        // other.
        x[0] = x[1] = 208 * cw / 4;
        y[0] = 66 * ch / 8;
        y[1] = 78 * ch / 8;
        width = 50 * cw / 4;
        height = 12 * ch / 8;
    }
    for (int i = 0; i < 2; i++) {
        const int bit = i == 0 ? kOption1 : kOption2;
        if (!(kind & bit))
            continue;
        HWND button = CreateWindowExA(0, "button", labels[i].c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, x[i], y[i], width,
                                      height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(bit)),
                                      wc_instance(), nullptr);
        if (button) {
            SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            ShowWindow(button, SW_SHOW);
        }
        g->option_button_windows[i] = reinterpret_cast<uintptr_t>(button);
    }
    UpdateWindow(dialog);
}

// lCustData points at mw_file_box's kind_word, which carries data both ways: on entry the option
// bits wanted, afterwards the result of the clicks.
LRESULT CALLBACK mw_file_dialog_hook_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WcGlobals *g = wc_globals();
    if (message == WM_INITDIALOG) {
        auto *ofn = reinterpret_cast<OPENFILENAMEA *>(lparam);
        g->open_file_dialog = ofn;
        int *word = ofn ? reinterpret_cast<int *>(ofn->lCustData) : nullptr;
        const int kind = word ? *word : 0;
        // Explorer-style dialogs: the hook's window is a child of the real dialog.
        HWND dialog = (ofn && (ofn->Flags & OFN_EXPLORER)) ? GetParent(window) : window;
        if (dialog != window) {
            dialog_previous_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(explorer_dialog_proc)));
        }
        mw_file_dialog_add_options(dialog, kind);
        // Cleared only after the wanted bits were read, so that a dialog closed without a click on
        // an option reports 0.
        if (word)
            *word = 0;
        return 1;
    }
    if (message == WM_COMMAND && (LOWORD(wparam) == kOption1 || LOWORD(wparam) == kOption2)) {
        toggle_option(window, LOWORD(wparam));
        return 0;
    }
    return 0;
}

// Returns 0 with path set to a new copy, -16 when the dialog gives no file, and -1 for a missing
// request, an initial name that does not fit, or a failed copy of the path.
int mw_file_box(intptr_t kind, void *data)
{
    auto *request = static_cast<SmFileBoxRequest *>(data);
    if (!request)
        return -1;
    WcGlobals *g = wc_globals();
    // The initial name is the pattern the box filters by, else none.
    const char *initial = request->filter && *request->filter ? request->filter : "";
    char name[WC_FILEBOX_NAME_SIZE];
    // Checked before the bracket begins, so this return owes no closing call.
    if (wc_filebox_copy_initial(name, initial) != 0) {
        request->path = nullptr;
        request->directory = nullptr;
        return -1; // refused: it does not fit the dialog's buffer
    }
    sm_flush();
    HWND owner = mw_frame_disable_for_dialog(1);
    bool built_defaults = false;
    if (wc_filebox_filters().empty()) {
        const char *extension = pi_screen_file_extension();
        wc_filebox_default_filters(name, extension ? extension : "scr");
        built_defaults = true;
    }
    std::string filters = wc_filebox_filters();
    // The filter list must end in two null characters: this one and the one c_str() supplies.
    filters.push_back('\0');
    const std::string extension = wc_filebox_default_extension(filters);
    char *directory = copy_text(request->start ? request->start : "");
    int kind_word = static_cast<int>(kind) & (kOption1 | kOption2);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = wc_instance();
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = WC_FILEBOX_NAME_SIZE;
    ofn.lpstrInitialDir = directory;
    // A blank rather than null, since a null title makes the dialog show its default one.
    ofn.lpstrTitle = request->title && *request->title ? request->title : " ";
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXTENSIONDIFFERENT | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (kind_word) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(mw_file_dialog_hook_proc);
        // The hook writes through this pointer while the dialog runs; the local outlives it
        // because the dialog call is modal.
        ofn.lCustData = reinterpret_cast<LPARAM>(&kind_word);
    }
    const int cursor = wait_cursor(0);
    BOOL chosen;
    if (kind & 0x1) {
        chosen = (save_dialog ? save_dialog : GetSaveFileNameA)(&ofn);
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
        chosen = (open_dialog ? open_dialog : GetOpenFileNameA)(&ofn);
        // The hook may have cleared kind_word, so the request's own bits are tested too: with kind
        // 48 and no click, buttons is still written, as 0.
        if (kind_word || (kind & (kOption1 | kOption2)))
            request->buttons = kind_word & 0xffff;
    }
    // The structure is a local and the option windows went with the dialog, so neither may stay
    // reachable through the globals.
    g->open_file_dialog = nullptr;
    g->option_button_windows[0] = g->option_button_windows[1] = 0;
    sm_ffree(directory);
    mw_frame_disable_for_dialog(0);
    wait_cursor(cursor);
    request->path = nullptr;
    request->directory = nullptr;
    // Only a list built by this call is reset; filters that were already there are left alone.
    if (built_defaults)
        sm_filetypes(nullptr, nullptr);
    if (!chosen)
        return -16;
    request->path = copy_text(name);
    if (!request->path)
        return -1;
    std::string folder;
    // The directory stays null when none is found in the name or its copy fails; the result is
    // still 0.
    if (wc_filebox_directory_of(name, folder))
        request->directory = copy_text(folder);
    sm_delay_cursor(2);
    wait_cursor(0);
    wait_cursor(1);
    return 0;
}

// The result is 1 with or without a choice; request->directory is written only when a path was
// obtained.
int mw_folder_box(void *data)
{
    auto *request = static_cast<SmFileBoxRequest *>(data);
    HWND owner = mw_frame_disable_for_dialog(1);
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    if (request && request->title && *request->title)
        info.lpszTitle = request->title;
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    mw_frame_disable_for_dialog(0);
    if (!item)
        return 1;
    char *path = static_cast<char *>(sm_fmalloc(MAX_PATH + 1));
    const bool got = path && SHGetPathFromIDListA(item, path);
    // The shell allocated the item list, so it is freed with CoTaskMemFree, and only after the
    // path was read from it.
    CoTaskMemFree(item);
    // The buffer passes to the request here; otherwise it is released at once.
    if (got && request)
        request->directory = path;
    else
        sm_ffree(path);
    return 1;
}

void wc_dialogs_fill_routines(WcDriverRoutines *r)
{
    r->mw_file_box = file_box;
    r->mw_folder_box = folder_box;
    r->wc_message_box = message_box;
    wc_menu_fill_routines(r);
}

} // extern "C"
