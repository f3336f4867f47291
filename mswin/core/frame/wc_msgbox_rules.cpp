// The message boxes' rules: style by kind, the answer key, the in-memory dialog template and the
// layout of a box with its own buttons.
#include "mswin/core/frame/wc_msgbox_rules.h"

#include <algorithm>

namespace {

// Turns a message box's kind, answer and measurements into plain values without any window calls.
// For a box with its own buttons, wc_msgdlg_layout works in pixels and converts to dialog units,
// leaving titles empty and button identifiers 0 for the caller to fill in; wc_dlg_template_bytes
// then serialises the finished template. The conversion pointer is state shared by all templates,
// so wc_dlg_set_widen has to run before the bytes are built; while it is null, each byte becomes
// one wide character.
WcWidenFn widen_fn = nullptr;

std::u16string widen(const std::string &text)
{
    if (widen_fn)
        return widen_fn(text);
    std::u16string wide;
    wide.reserve(text.size());
    // The unsigned type prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (unsigned char c : text)
        wide.push_back(static_cast<char16_t>(c));
    return wide;
}

// Writes the low byte first and drops everything above 16 bits, so an identifier of -1 goes out as
// 0xFFFF.
void put16(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void put_wide(std::vector<std::uint8_t> &out, const std::string &text)
{
    for (char16_t c : widen(text))
        put16(out, c);
    put16(out, 0);
}

// Pads relative to the start of the vector, so the items are aligned in memory only if the bytes
// themselves start on a DWORD boundary.
void align4(std::vector<std::uint8_t> &out)
{
    while (out.size() % 4)
        out.push_back(0);
}

constexpr int kMinButtonWidth = 70;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 16;
constexpr int kMargin = 18;

} // namespace

std::uint32_t wc_msgbox_style_of_kind(int kind)
{
    switch (kind) {
    case 2: return WC_MB_ICONHAND;
    case 3: return WC_MB_ICONASTERISK;
    case 4: return WC_MB_ICONEXCLAMATION;
    case 5: return WC_MB_ICONQUESTION | WC_MB_YESNO;
    // Kinds outside 2 to 5 get a plain OK box without an icon.
    default: return WC_MB_OK;
    }
}

int wc_msgbox_answer_key(bool own_buttons, int answer, const char *yes_text, const char *no_text,
                         int ack_key)
{
    if (own_buttons)
        return '0' + answer;
    // A null or empty text falls through to ack_key. The cast keeps a character above 0x7F from
    // turning into a negative key.
    if (answer == WC_IDYES && yes_text && *yes_text)
        return static_cast<unsigned char>(*yes_text);
    if (answer == WC_IDNO && no_text && *no_text)
        return static_cast<unsigned char>(*no_text);
    return ack_key;
}

void wc_dlg_set_widen(WcWidenFn fn) { widen_fn = fn; }

std::vector<std::uint8_t> wc_dlg_template_bytes(const WcDlgTemplate &t)
{
    std::vector<std::uint8_t> out;
    put32(out, t.style);
    put32(out, 0); // extended style
    put16(out, static_cast<std::uint32_t>(t.items.size()));
    put16(out, 0); // x
    put16(out, 0); // y
    put16(out, static_cast<std::uint32_t>(t.cx));
    put16(out, static_cast<std::uint32_t>(t.cy));
    put16(out, 0); // no menu
    put16(out, 0); // default class
    // No font size or face name is written after the caption, so t.style must not contain
    // DS_SETFONT, or the system would read the first item as font data.
    put_wide(out, t.caption);
    for (const WcDlgItem &item : t.items) {
        align4(out);
        put32(out, item.style | WC_WS_CHILD | WC_WS_VISIBLE);
        put32(out, 0);
        put16(out, static_cast<std::uint32_t>(item.x));
        put16(out, static_cast<std::uint32_t>(item.y));
        put16(out, static_cast<std::uint32_t>(item.cx));
        put16(out, static_cast<std::uint32_t>(item.cy));
        put16(out, static_cast<std::uint32_t>(item.id));
        // 0xFFFF announces that the class is given as an atom; without it the next word would be
        // read as the first character of a class name.
        put16(out, 0xffff);
        put16(out, item.atom);
        put_wide(out, item.title);
        put16(out, 0); // no creation data
    }
    align4(out);
    return out;
}

int wc_dlg_units_x(int pixels, int base_x)
{
    if (base_x <= 0)
        return pixels;
    // Adding base_x - 1 rounds up, so a control is not cut short: 75 pixels at base 8 give 307 / 8
    // = 38 units, where plain division gives 37.
    return (pixels * 4 + base_x - 1) / base_x;
}

int wc_dlg_units_y(int pixels, int base_y)
{
    if (base_y <= 0)
        return pixels;
    return (pixels * 8 + base_y - 1) / base_y;
}

WcDlgTemplate wc_msgdlg_layout(const WcMsgDlgInput &in)
{
    const int count = std::clamp(in.button_count, 0, WC_MSGDLG_MAX_BUTTONS);
    const int button_width = std::max(in.widest_label, kMinButtonWidth);
    // Each button brings a gap and the last one is taken off again: three buttons of 70 pixels
    // need 86 * 3 - 16 = 242.
    const int row_width = count > 0 ? (button_width + kButtonGap) * count - kButtonGap : 0;
    const int content = std::max(in.text_width, row_width);
    int left = 0;
    int right = content + 2 * kMargin;
    int bottom = std::max(in.text_height + 2 * kMargin, 70);
    if (in.icon) {
        left += in.icon_width + kMargin;
        right += in.icon_width + kMargin;
    }
    // Positions round down, unlike the sizes. A base of 0 or less makes the factor 1, matching the
    // pixel fallback of wc_dlg_units_x.
    auto ux = [&](int px) { return px * 4 / (in.base_x > 0 ? in.base_x : 4); };
    auto uy = [&](int py) { return py * 8 / (in.base_y > 0 ? in.base_y : 8); };

    WcDlgTemplate t;
    t.style = WC_WS_POPUP | WC_WS_SYSMENU | WC_DS_MODALFRAME;
    if (in.system_modal)
        t.style |= WC_DS_SYSMODAL;
    if (in.caption)
        t.style |= WC_WS_CAPTION;
    if (in.icon) {
        WcDlgItem icon{WC_SS_ICON, ux(kMargin), uy((bottom - in.icon_height) / 2),
                       wc_dlg_units_x(in.icon_width, in.base_x), wc_dlg_units_y(in.icon_height, in.base_y),
                       WC_MSGDLG_ICON_ID, WC_ATOM_STATIC, std::string()};
        t.items.push_back(icon);
    }
    WcDlgItem text{WC_SS_LEFT, ux(left + kMargin), uy((bottom - in.text_height) / 2),
                   wc_dlg_units_x(in.text_width, in.base_x), wc_dlg_units_y(in.text_height, in.base_y),
                   WC_MSGDLG_TEXT_ID, WC_ATOM_STATIC, std::string()};
    t.items.push_back(text);
    if (count > 0) {
        // Centres the row in the full width including the icon: with a row of 242, a shorter text
        // and a 32-pixel icon, right is 278 + 50 = 328 and the row starts at 43.
        const int row_left = (right - row_width) / 2;
        for (int i = 0; i < count; i++) {
            WcDlgItem button{(i == in.default_button ? WC_BS_DEFPUSHBUTTON : 0u) | WC_WS_TABSTOP,
                             ux(row_left + i * (button_width + kButtonGap)), uy(bottom),
                             wc_dlg_units_x(button_width, in.base_x),
                             wc_dlg_units_y(kButtonHeight, in.base_y), 0, WC_ATOM_BUTTON,
                             std::string()};
            t.items.push_back(button);
        }
        // The height grows only after everything is placed, because icon and text are centred in
        // the area above the buttons and the buttons start at its lower edge.
        bottom += kButtonHeight + 10;
    }
    t.cx = wc_dlg_units_x(right, in.base_x);
    t.cy = wc_dlg_units_y(bottom, in.base_y);
    return t;
}

std::string wc_msgdlg_cut(const char *text, std::size_t limit)
{
    std::string s = text ? text : "";
    if (s.size() > limit)
        s.resize(limit);
    return s;
}
