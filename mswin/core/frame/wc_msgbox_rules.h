// Decisions of the layer's message boxes that need no window system: the standard box's style
// by kind, the answer key queued for a box's answer, the bytes of the in-memory dialog template
// of a box with its own buttons, and the layout of that dialog in pixels and dialog units.
//
// The template is built only from what fits: at most WC_MSGDLG_MAX_BUTTONS buttons (further
// ones are left out), the text cut to WC_MSGDLG_MAX_TEXT characters, the caption to
// WC_MSGDLG_MAX_CAPTION and each label to WC_MSGDLG_MAX_LABEL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Style bits of MessageBoxA and of dialog templates, as the system defines them.
enum : std::uint32_t {
    WC_MB_OK = 0x0,
    WC_MB_YESNO = 0x4,
    WC_MB_ICONHAND = 0x10,
    WC_MB_ICONQUESTION = 0x20,
    WC_MB_ICONEXCLAMATION = 0x30,
    WC_MB_ICONASTERISK = 0x40,
    WC_MB_ICONMASK = 0xf0,
    WC_MB_SYSTEMMODAL = 0x1000,
    WC_IDOK = 1,
    WC_IDCANCEL = 2,
    WC_IDYES = 6,
    WC_IDNO = 7,
    WC_WS_POPUP = 0x80000000u,
    WC_WS_CHILD = 0x40000000u,
    WC_WS_VISIBLE = 0x10000000u,
    WC_WS_CAPTION = 0x00C00000u,
    WC_WS_SYSMENU = 0x00080000u,
    WC_WS_TABSTOP = 0x00010000u,
    WC_DS_SYSMODAL = 0x2u,
    WC_DS_MODALFRAME = 0x80u,
    WC_SS_LEFT = 0x0u,
    WC_SS_ICON = 0x3u,
    WC_BS_DEFPUSHBUTTON = 0x1u,
    WC_ATOM_BUTTON = 0x0080,
    WC_ATOM_STATIC = 0x0082,
};

constexpr int WC_MSGDLG_MAX_BUTTONS = 5;
constexpr std::size_t WC_MSGDLG_MAX_TEXT = 4096;
constexpr std::size_t WC_MSGDLG_MAX_CAPTION = 255;
constexpr std::size_t WC_MSGDLG_MAX_LABEL = 63;
constexpr int WC_MSGDLG_ICON_ID = 2704;
constexpr int WC_MSGDLG_TEXT_ID = -1;

// The MessageBoxA style of a box of that kind (2 error, 3 information, 4 warning, 5 question).
std::uint32_t wc_msgbox_style_of_kind(int kind);

// The key queued for an answer: with own buttons '0' plus the button identifier; for the
// standard box the first character of the yes or no text for IDYES and IDNO, else ack_key.
int wc_msgbox_answer_key(bool own_buttons, int answer, const char *yes_text, const char *no_text,
                         int ack_key);

// One item of a dialog template, in dialog units.
struct WcDlgItem {
    std::uint32_t style; // WS_CHILD | WS_VISIBLE are added
    int x, y, cx, cy;
    int id;
    std::uint16_t atom;  // WC_ATOM_BUTTON or WC_ATOM_STATIC
    std::string title;   // ANSI, widened byte by byte
};

struct WcDlgTemplate {
    std::uint32_t style;
    int cx, cy;
    std::string caption;
    std::vector<WcDlgItem> items;
};

// The DLGTEMPLATE bytes: header, caption as a wide string, then every item DWORD-aligned. The
// text is widened character by character (Windows-1252 below 0x80 only matters for layout;
// the widening of the code page is the caller's when it has one).
std::vector<std::uint8_t> wc_dlg_template_bytes(const WcDlgTemplate &t);

// Widens an ANSI text; the caller may pass the system's conversion, else bytes are widened.
typedef std::u16string (*WcWidenFn)(const std::string &text);
void wc_dlg_set_widen(WcWidenFn fn);

// What the layout of an own-button dialog needs, in pixels.
struct WcMsgDlgInput {
    int text_width, text_height; // measured text
    int widest_label;            // widest button label
    int button_count;            // already cut to WC_MSGDLG_MAX_BUTTONS
    int default_button;
    bool icon;
    int icon_width, icon_height;
    int base_x, base_y;          // GetDialogBaseUnits
    bool system_modal;
    bool caption;
};

// The dialog laid out: the template without titles (the caller sets caption, text and labels).
WcDlgTemplate wc_msgdlg_layout(const WcMsgDlgInput &in);

// Pixels to dialog units, rounded up.
int wc_dlg_units_x(int pixels, int base_x);
int wc_dlg_units_y(int pixels, int base_y);

// The texts of a box cut by the builder's limits.
std::string wc_msgdlg_cut(const char *text, std::size_t limit);
