// The screen manager's message boxes on Windows (PI_OP_MSGBOX): a standard MessageBoxA, or,
// for a box with buttons of its own, a dialog built in memory from a DLGTEMPLATE. Either way
// the answer goes onto the input queue as a key, as if the user had typed it.
//
// The template holds only what fits (mswin/core/wc_msgbox_rules.h says what is cut); when the
// dialog cannot be run the text is still shown, with MessageBoxA, and an answer is queued, so
// that the screen manager waiting for the key is never left without one.
#include "mswin/win32/wc_win32.h"
#include "mswin/core/driver/wc_ini.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mswin/core/frame/wc_msgbox_rules.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_form.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_options.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"

namespace {

WcDialogRunFn run_dialog = nullptr;
HWND box_window = nullptr;
bool box_logged = false;
HHOOK box_hook = nullptr;
HHOOK box_shown_hook = nullptr;

// The box goes into the window log once it is on the screen. It is activated before that: the
// dialog manager shows a modal dialog only when its loop first finds no message waiting, so a
// log written at the activation would show the box hidden.
void note_box(HWND window)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0)
        return;
    if (box_window != window) {
        box_window = window;
        box_logged = false;
    }
    if (!box_logged && IsWindowVisible(window)) {
        box_logged = true;
        wc_gui_log_write();
    }
}

LRESULT CALLBACK box_cbt_hook(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_ACTIVATE)
        note_box(reinterpret_cast<HWND>(wparam));
    return CallNextHookEx(box_hook, code, wparam, lparam);
}

LRESULT CALLBACK box_shown_hook_proc(int code, WPARAM wparam, LPARAM lparam)
{
    const auto *message = reinterpret_cast<const CWPRETSTRUCT *>(lparam);
    if (code == HC_ACTION && message && message->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS *>(message->lParam)->flags & SWP_SHOWWINDOW))
        note_box(message->hwnd);
    return CallNextHookEx(box_shown_hook, code, wparam, lparam);
}
WcMessageBoxFn message_box = nullptr;
std::vector<std::uint8_t> last_template;

struct DialogContext {
    HICON icon;
    HFONT font;
};

int show_message_box(HWND owner, const char *text, const char *caption, UINT style)
{
    return (message_box ? message_box : MessageBoxA)(owner, text, caption, style);
}

std::u16string widen_ansi(const std::string &text)
{
    if (text.empty())
        return std::u16string();
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(std::max(n, 0)), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                            reinterpret_cast<wchar_t *>(wide.data()), n);
    return wide;
}

HICON icon_of(const PiMsgDialog *d, UINT style)
{
    if (d->extra && *d->extra)
        if (HICON icon = wc_load_icon_by_name(d->extra))
            return icon;
    switch (style & WC_MB_ICONMASK) {
    case WC_MB_ICONHAND: return LoadIconA(nullptr, IDI_HAND);
    case WC_MB_ICONQUESTION: return LoadIconA(nullptr, IDI_QUESTION);
    case WC_MB_ICONEXCLAMATION: return LoadIconA(nullptr, IDI_EXCLAMATION);
    case WC_MB_ICONASTERISK: return LoadIconA(nullptr, IDI_ASTERISK);
    default: return nullptr;
    }
}

HFONT dialog_font(bool *created)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    *created = false;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        if (HFONT font = CreateFontIndirectA(&metrics.lfMessageFont)) {
            *created = true;
            return font;
        }
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The buttons in use: the first entry not in use ends the list; at most five.
int button_count(const PiMsgDialog *d)
{
    int count = 0;
    while (count < WC_MSGDLG_MAX_BUTTONS && d->buttons[count].in_use)
        count++;
    return count;
}

int button_id(const PiMsgDialogButton &button) { return button.answer & 0xf; }

BOOL CALLBACK set_font_child(HWND child, LPARAM font)
{
    SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

// Stacked forms shown as dialogs are disabled too: the box is modal to them as well.
void disable_stacked_dialogs()
{
    for (SmScreen *screen = pi_current_screen(); screen; screen = pi_screen_next(screen)) {
        PiForm *form = pi_form_of(PI_FORM_OF_SCREEN, screen);
        if (!form || !pi_form_is_dialog(form))
            continue;
        if (HWND window = wc_form_window_of(pi_screen_drvobj(screen)))
            EnableWindow(window, FALSE);
    }
}

} // namespace

extern "C" {

void wc_msgbox_set_calls(WcDialogRunFn run, WcMessageBoxFn box)
{
    run_dialog = run;
    message_box = box;
}

HWND wc_msgbox_window(void) { return box_window; }

const uint8_t *wc_msgbox_last_template(size_t *size)
{
    if (size)
        *size = last_template.size();
    return last_template.empty() ? nullptr : last_template.data();
}

INT_PTR CALLBACK wc_message_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *context = reinterpret_cast<DialogContext *>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        context = reinterpret_cast<DialogContext *>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        if (context && context->icon)
            SendDlgItemMessageA(dialog, WC_MSGDLG_ICON_ID, STM_SETICON, reinterpret_cast<WPARAM>(context->icon), 0);
        RECT rect;
        GetWindowRect(dialog, &rect);
        const int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
        const int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (context && context->font)
            EnumChildWindows(dialog, set_font_child, reinterpret_cast<LPARAM>(context->font));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE) {
            const LRESULT id = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(id) == DC_HASDEFID)
                if (HWND button = GetDlgItem(dialog, LOWORD(id)))
                    SetFocus(button);
        }
        return 0;
    case WM_PAINT:
        if (context && context->icon)
            if (HWND item = GetDlgItem(dialog, WC_MSGDLG_ICON_ID)) {
                HDC dc = GetDC(item);
                DrawIcon(dc, 0, 0, context->icon);
                ReleaseDC(item, dc);
            }
        return 0;
    case WM_COMMAND:
        // Escape arrives as IDCANCEL (2), whatever button 2 means: callers rely on it.
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (message == WM_CTLCOLORBTN && context && context->font)
            SelectObject(reinterpret_cast<HDC>(wparam), context->font);
        if (wc_globals()->flags & 0x200u)
            return reinterpret_cast<INT_PTR>(mw_3d_face_ctlcolor(reinterpret_cast<HDC>(wparam)));
        return 0;
    default:
        return 0;
    }
}

int wc_message_dialog(HWND owner, const void *data, const char *caption, UINT style)
{
    const auto *d = static_cast<const PiMsgDialog *>(data);
    const std::string text = wc_msgdlg_cut(d && d->text ? d->text : "Error", WC_MSGDLG_MAX_TEXT);
    const std::string title = wc_msgdlg_cut(caption ? caption : "Error", WC_MSGDLG_MAX_CAPTION);
    const int count = d ? button_count(d) : 0;
    const int default_index = d ? d->default_button : 0;
    HICON icon = d ? icon_of(d, style) : nullptr;

    bool font_created = false;
    HFONT font = dialog_font(&font_created);
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ old_font = dc ? SelectObject(dc, font) : nullptr;
    int widest = 0;
    std::vector<std::string> labels;
    for (int i = 0; i < count; i++) {
        labels.push_back(wc_msgdlg_cut(d->buttons[i].label, WC_MSGDLG_MAX_LABEL));
        RECT r{0, 0, 0, 0};
        if (dc)
            DrawTextA(dc, labels.back().c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        widest = std::max(widest, static_cast<int>(r.right - r.left) + 16);
    }
    int width = sm_prop_get_int(PR_APPLICATION, PR_MESSAGE_BOX_WIDTH);
    if (width <= 10)
        width = 400;
    RECT text_rect{0, 0, width - 10, 0};
    if (dc)
        DrawTextA(dc, text.c_str(), -1, &text_rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (dc) {
        SelectObject(dc, old_font);
        DeleteDC(dc);
    }

    const LONG base = GetDialogBaseUnits();
    WcMsgDlgInput in{};
    in.text_width = text_rect.right - text_rect.left;
    in.text_height = text_rect.bottom - text_rect.top;
    in.widest_label = widest;
    in.button_count = count;
    in.default_button = default_index;
    in.icon = icon != nullptr;
    in.icon_width = GetSystemMetrics(SM_CXICON);
    in.icon_height = GetSystemMetrics(SM_CYICON);
    in.base_x = LOWORD(base);
    in.base_y = HIWORD(base);
    in.system_modal = (style & WC_MB_SYSTEMMODAL) != 0;
    in.caption = !title.empty();
    WcDlgTemplate t = wc_msgdlg_layout(in);
    t.caption = title;
    int default_id = WC_IDOK;
    for (WcDlgItem &item : t.items) {
        if (item.id == WC_MSGDLG_TEXT_ID)
            item.title = text;
    }
    for (int i = 0; i < count; i++) {
        WcDlgItem &item = t.items[t.items.size() - static_cast<std::size_t>(count) + static_cast<std::size_t>(i)];
        item.id = button_id(d->buttons[i]);
        item.title = labels[static_cast<std::size_t>(i)];
        if (i == default_index)
            default_id = item.id;
    }
    wc_dlg_set_widen(widen_ansi);
    last_template = wc_dlg_template_bytes(t);

    int answer = 0;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, last_template.size());
    void *locked = memory ? GlobalLock(memory) : nullptr;
    if (locked) {
        std::copy(last_template.begin(), last_template.end(), static_cast<std::uint8_t *>(locked));
        DialogContext context{icon, font};
        HINSTANCE instance = reinterpret_cast<HINSTANCE>(wc_globals()->resource_instance
                                                             ? wc_globals()->resource_instance
                                                             : wc_globals()->instance);
        const INT_PTR result = (run_dialog ? run_dialog : DialogBoxIndirectParamA)(
            instance, static_cast<LPCDLGTEMPLATEA>(locked), owner, wc_message_dialog_proc,
            reinterpret_cast<LPARAM>(&context));
        if (result <= 0) {
            // The dialog could not be made: the text is shown all the same, and the default
            // button is the answer, as Enter would have given.
            show_message_box(owner, text.c_str(), title.c_str(), MB_OK | (style & WC_MB_ICONMASK));
            answer = default_id;
        } else {
            answer = static_cast<int>(result);
        }
        GlobalUnlock(memory);
    }
    if (memory)
        GlobalFree(memory);
    if (font_created)
        DeleteObject(font);
    return answer;
}

int wc_message_box(intptr_t kind, void *data)
{
    auto *d = static_cast<PiMsgDialog *>(data);
    if (!d)
        return 0;
    const bool own = d->own_buttons != 0;
    UINT style = own ? static_cast<UINT>(d->style) : wc_msgbox_style_of_kind(static_cast<int>(kind));
    if (own && d->system_modal)
        style |= WC_MB_SYSTEMMODAL;
    // A title of blanks is none (the transaction manager's questions come with " "): the box
    // takes the frame's title, as every box of the application does.
    std::string caption = d->title ? d->title : "";
    if (caption.find_first_not_of(' ') == std::string::npos) {
        caption.clear();
        if (HWND frame = wc_frame_hwnd()) {
            char title[256] = "";
            GetWindowTextA(frame, title, sizeof title);
            caption = title;
        }
        if (caption.empty())
            caption = wc_program_name();
    }
    mw_splash_destroy();
    HWND owner = mw_frame_disable_for_dialog(1);
    disable_stacked_dialogs();
    box_hook = SetWindowsHookExA(WH_CBT, box_cbt_hook, nullptr, GetCurrentThreadId());
    box_shown_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, box_shown_hook_proc, nullptr, GetCurrentThreadId());
    int answer;
    if (own)
        answer = wc_message_dialog(owner, d, caption.c_str(), style);
    else
        answer = show_message_box(owner, d->text ? d->text : "", caption.c_str(), style);
    if (box_hook)
        UnhookWindowsHookEx(box_hook);
    if (box_shown_hook)
        UnhookWindowsHookEx(box_shown_hook);
    box_hook = box_shown_hook = nullptr;
    box_window = nullptr;
    box_logged = false;
    mw_frame_disable_for_dialog(0);
    // The activation routine takes the presentation form, as every driver request on a form.
    if (SmScreen *screen = pi_current_screen())
        if (WcRoutineD activate = wc_driver_routines()->mw_form_activate)
            if (PiForm *form = pi_screen_form(screen))
                activate(form);
    pi_inq_put(wc_msgbox_answer_key(own, answer, sm_pinquire(P_YES), sm_pinquire(P_NO),
                                    sm_option(ER_ACK_KEY, SM_OPTION_QUERY)));
    return 0;
}

} // extern "C"
