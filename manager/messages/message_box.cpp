// The message box (sm_message_box): with a presentation layer its dialog, asked for with
// control-hook request 1536 and closed with 1537, the button chosen arriving as a key ("0" plus
// the button's code, or its mnemonic); on a character display the built-in form qmmsgbox of the
// system library, laid out afresh for the text and buttons and run with the field input loop.
// With no display at all the title and text go to the error output; then, and whenever no
// interaction is possible, the default button answers.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "foundation/messages/msg_state.h"
#include "manager/display/sm_display.h"
#include "manager/messages/msg_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "manager/windows/zoom.h"
#include "screen/arrays/array_scroll.h"
#include "vnt/pi_driver.h"
#include "property/fset/fset.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_mouse.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_options.h"

namespace {

struct ButtonKind {
    int code;
    int label_message; // 0: no message gives this label
    const char *default_label;
};

const ButtonKind kButtonKinds[] = {
    {SM_IDOK, SM_MB_OKLABEL, "Ok"},
    {SM_IDCANCEL, SM_MB_CANCELLABEL, "Cancel"},
    {SM_IDABORT, SM_MB_ABORTLABEL, "Abort"},
    {SM_IDRETRY, SM_MB_RETRYLABEL, "Retry"},
    {SM_IDIGNORE, SM_MB_IGNORELABEL, "Ignore"},
    {SM_IDYES, SM_MB_YESLABEL, "Yes"},
    {SM_IDNO, SM_MB_NOLABEL, "No"},
    {SM_IDHELP, SM_MB_HELPLABEL, "Help"},
    {SM_IDYESALL, SM_MB_YESALLLABEL, "Yes to all"},
    {SM_IDOKALL, SM_MB_OKALLLABEL, "OK to all"},
    {SM_IDNOALL, SM_MB_NOALLLABEL, "No to all"},
};

// The caption of each icon (style bits 4-6), shown in the title of the character-mode box.
struct IconCaption {
    int icon;
    int message;
};
const IconCaption kIconCaptions[] = {
    {SM_MB_ICONSTOP, SM_MB_STOP},
    {SM_MB_ICONQUESTION, SM_MB_QUESTION},
    {SM_MB_ICONWARNING, SM_MB_WARNING},
    {SM_MB_ICONINFORMATION, SM_MB_INFORMATION},
};

// The buttons of each set, left to right (0 ends a set).
const int kButtonSets[15][5] = {
    {1},          {1, 2},    {3, 4, 5},       {6, 7, 2},    {6, 7},
    {4, 2},       {6, 9, 7, 2}, {1, 10},      {1, 8},       {1, 2, 8},
    {3, 4, 5, 8}, {6, 7, 2, 8}, {6, 7, 8},    {4, 2, 8},    {6, 9, 7, 11, 2},
};

struct Button {
    int code;
    std::string label;
};

std::string label_of(int code)
{
    const ButtonKind &kind = kButtonKinds[code - 1];
    const char *text = kind.label_message ? sm_msgfind(kind.label_message) : nullptr;
    return text && *text ? text : kind.default_label;
}

// The character after "&" in a label, 0 when the label has none.
int mnemonic_of(const std::string &label)
{
    size_t at = label.find('&');
    return at != std::string::npos && at + 1 < label.size() ? static_cast<unsigned char>(label[at + 1]) : 0;
}

bool shown(const std::vector<Button> &buttons, int code)
{
    for (const Button &button : buttons)
        if (button.code == code)
            return true;
    return false;
}

// The answer of a key, 0 when the key chooses nothing.
int code_of_key(const std::vector<Button> &buttons, int key, int default_code)
{
    // The presentation layer reports a button as '0' + code; a code of no button shown is no
    // answer, so an OK box can never answer No.
    if (key >= '1' && key <= ';' && shown(buttons, key - '0'))
        return key - '0';
    if (key > 0 && key < 256) {
        for (const Button &button : buttons) {
            int mnemonic = mnemonic_of(button.label);
            if (mnemonic && (sm_tolower(key) == sm_tolower(mnemonic)))
                return button.code;
        }
        return 0;
    }
    if (key == EXIT || key == CLWIN || key == SM_KEY_CLOSE_PENDING || key == ABORT) {
        for (int code : {SM_IDCANCEL, SM_IDOK, SM_IDNO})
            if (shown(buttons, code))
                return code;
        // ABORT means no key can ever arrive: waiting on would never end.
        if (key == ABORT)
            return default_code;
        sm_bel();
    }
    return 0;
}

// The keys the character-mode box handles itself: each is acted on by the input loop as its own
// key, CLWIN alone comes back to the box.
const int kBoxKeys[] = {NL, XMIT, EXIT, MOUS, LARR, RARR, UARR, DARR, TAB, BACK, CLWIN};
constexpr int kActedOn = 1;
constexpr int kReturned = 2;
constexpr int kEditReturnKey = 39;
constexpr int kEditTitle = 36;
constexpr int kBorderedStyle = 0x80;
constexpr int kSystemMenuStyle = 0x10; // the window has a system menu, and so a close box
constexpr int kCloseBoxWidth = 3;
constexpr char kFormName[] = "qmmsgbox";
constexpr std::size_t kMaxTitle = 255;

std::string without_ampersand(const std::string &label)
{
    std::string plain;
    for (std::size_t i = 0; i < label.size(); i++)
        if (label[i] != '&' || i + 1 >= label.size())
            plain += label[i];
    return plain;
}

// Where the mnemonic stands in the label shown (without "&"); -1 when the label has none.
int mnemonic_position(const std::string &label)
{
    std::size_t at = label.find('&');
    if (at == std::string::npos || at + 1 >= label.size())
        return -1;
    return static_cast<int>(at);
}

// The key options of the box's keys, put back however the box ends.
class SavedKeyOptions {
public:
    SavedKeyOptions()
    {
        for (std::size_t i = 0; i < std::size(kBoxKeys); i++) {
            int key = kBoxKeys[i];
            routing_[i] = sm_keyoption(key, 0, key == CLWIN ? kReturned : kActedOn);
            remap_[i] = sm_keyoption(key, 2, key);
        }
    }
    ~SavedKeyOptions()
    {
        for (std::size_t i = std::size(kBoxKeys); i-- > 0;) {
            sm_keyoption(kBoxKeys[i], 2, remap_[i]);
            sm_keyoption(kBoxKeys[i], 0, routing_[i]);
        }
    }
    SavedKeyOptions(const SavedKeyOptions &) = delete;
    SavedKeyOptions &operator=(const SavedKeyOptions &) = delete;

private:
    int routing_[std::size(kBoxKeys)];
    int remap_[std::size(kBoxKeys)];
};

// " Caption Title ": the icon's caption and the title, each when there is one.
std::string box_title(const char *title, int icon)
{
    std::string text = " ";
    for (const IconCaption &caption : kIconCaptions)
        if (caption.icon == icon)
            if (const char *found = sm_msgfind(caption.message); found && *found)
                text += std::string(found) + " ";
    // A title of blanks is none: it would only widen the gap after the caption.
    std::string given = title;
    const size_t first = given.find_first_not_of(' ');
    if (first != std::string::npos)
        text += given.substr(first, given.find_last_not_of(' ') - first + 1) + " ";
    if (text.size() > kMaxTitle)
        text.resize(kMaxTitle);
    return text;
}

// Lays the open qmmsgbox out for the lines and buttons and centres it. 0, or -1 when the form
// lacks one of its fields.
int lay_out_box(const std::vector<SmMsgLine> &lines, const std::string &title,
                const std::vector<Button> &buttons, int default_index)
{
    SmScreen *window = sm_cur_screen;
    if (!window)
        return -1;
    for (const char *name : {"message", "button1", "button2", "button3", "button4", "button5"})
        if (!msg_widget_named(name))
            return -1;
    const int display_rows = sm_display_rows();
    const int display_cols = sm_display_cols();

    int widest = 0;
    for (const SmMsgLine &line : lines)
        widest = std::max(widest, static_cast<int>(line.text.size()));
    std::vector<std::string> labels;
    int buttons_width = 0;
    for (const Button &button : buttons) {
        labels.push_back(without_ampersand(button.label));
        buttons_width += static_cast<int>(labels.back().size()) + 2;
    }
    const int count = static_cast<int>(buttons.size());

    int title_width = static_cast<int>(title.size());
    if (window->style & kBorderedStyle)
        title_width += 2 + ((window->style & kSystemMenuStyle) ? kCloseBoxWidth : 0);
    int cols = std::max({widest + 4, buttons_width + count + 5, title_width});
    cols = std::min(cols, display_cols);
    int rows = std::min(static_cast<int>(lines.size()) + 5, display_rows);
    int text_rows = std::max(rows - 5, 1);

    edit_set_str(window, kEditTitle, title.c_str());
    SmWidget *message = msg_widget_named("message");
    fset_widget(message, FD_LENG, std::max(widest, 1));
    fset_widget(message, FD_LINE, 1);
    fset_widget(message, FD_COLM, 2);
    fset_widget(message, FD_ASIZE, text_rows);

    const int button_row = rows - 3;
    const int gap = std::max((cols - buttons_width - 4) / (count + 1), 1);
    int column = gap + 2;
    for (int i = 0; i < count; i++) {
        std::string name = "button" + std::to_string(i + 1);
        SmWidget *widget = msg_widget_named(name.c_str());
        const int length = static_cast<int>(labels[static_cast<std::size_t>(i)].size()) + 2;
        fset_widget(widget, FD_LENG, length);
        fset_widget(widget, FD_LINE, button_row);
        fset_widget(widget, FD_COLM, column);
        const int code = buttons[static_cast<std::size_t>(i)].code;
        const unsigned char returned[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
        edit_set(widget, kEditReturnKey, returned, 2);
        // Typing the mnemonic presses the button.
        if (int at = mnemonic_position(buttons[static_cast<std::size_t>(i)].label); at >= 0 && at < 255) {
            const unsigned char mnemonic = static_cast<unsigned char>(at);
            edit_set(widget, ACCEL, &mnemonic, 1);
        }
        sm_n_putfield(name.c_str(), labels[static_cast<std::size_t>(i)].c_str());
        column += length + gap;
    }
    for (int i = count; i < 5; i++)
        sm_obj_delete(("button" + std::to_string(i + 1)).c_str());

    sm_screen_resize(window, rows, cols);
    // Lines beyond the rows shown scroll into view.
    const int line_count = static_cast<int>(lines.size());
    if (line_count > text_rows)
        sm_n_sc_max("message", line_count);
    for (int i = 0; i < line_count; i++)
        sm_i_putfield("message", i + 1, lines[static_cast<std::size_t>(i)].text.c_str());
    sm_n_gofield(("button" + std::to_string(default_index + 1)).c_str());
    sm_viewport((display_rows - rows) / 2, (display_cols - cols) / 2, rows, cols, 0, 0);
    return 0;
}

// A zoom window cannot stay open under the box (opening a window closes it): the zoom is left
// for its owner, the cursor on the field it showed, and zoomed again once the box is gone.
class ZoomSetAside {
public:
    ZoomSetAside()
    {
        while (sm_cur_screen && (sm_cur_screen->flags & SCR_ZOOM_WINDOW) && sm_zoom_leave() == 1)
            left_ = true;
        if (left_ && sm_cur_screen)
            owner_ = sm_cur_screen->window_id;
    }
    ~ZoomSetAside()
    {
        SmScreen *owner = sm_cur_screen;
        if (!left_ || !owner || owner->window_id != owner_ || !owner->current_element)
            return;
        sm_zoom(owner->current_element->field_no, sm_occ_display_no(owner->current_element));
    }
    ZoomSetAside(const ZoomSetAside &) = delete;
    ZoomSetAside &operator=(const ZoomSetAside &) = delete;

private:
    bool left_ = false;
    int owner_ = 0;
};

// The box on the character display, run with the field input loop until a button (or a cancel
// key) answers. A failed open is the answer.
int run_character_box(const std::vector<SmMsgLine> &lines, const char *title, int icon,
                      const std::vector<Button> &buttons, int default_index, int default_code)
{
    ZoomSetAside zoom;
    if (int opened = sm_r_window(kFormName, 0, 0); opened != 0)
        return opened;
    SmScreen *window = sm_cur_screen;
    int answer = 0;
    {
        SavedKeyOptions saved;
        if (lay_out_box(lines, box_title(title, icon), buttons, default_index) != 0)
            answer = -1;
        while (!answer) {
            int key = sm_input(0);
            if (key >= SM_IDOK && key <= SM_IDNOALL && shown(buttons, key))
                answer = key;
            else if (key == EXIT || key == CLWIN || key == SM_KEY_CLOSE_PENDING || key == ABORT)
                answer = code_of_key(buttons, key, default_code);
            else if (sm_cur_screen != window)
                answer = default_code; // the box was closed under it
        }
    }
    if (sm_cur_screen == window)
        sm_close_screen();
    return answer;
}

} // namespace

extern "C" int sm_message_box(const char *text, const char *title, int style, const char *help)
{
    if (!text)
        text = "";
    if (!title)
        title = "";
    int set = style & SM_MB_BUTTONMASK;
    if (set > 14)
        set = 0;
    std::vector<Button> buttons;
    try {
        for (int code : kButtonSets[set]) {
            if (!code)
                break;
            buttons.push_back({code, label_of(code)});
        }
        int default_index = (style & SM_MB_DEFMASK) >> 8;
        if (default_index > 4 || default_index >= static_cast<int>(buttons.size()) ||
            buttons[static_cast<size_t>(default_index)].code == SM_IDHELP)
            default_index = 0;
        const int default_code = buttons[static_cast<size_t>(default_index)].code;
        if (msg_no_interaction())
            return default_code;

        // No error message may open over the box; the state it had comes back at every exit.
        struct HeldErrors {
            int previous = msg_set_in_error(msg_in_error() | 4);
            ~HeldErrors() { msg_set_in_error(previous); }
        } held;

        if (text[0] == '%' && text[1] == 'B') {
            sm_bell_request();
            text += 2;
        }

        if (!pi_control_installed() && sm_display_active())
            return run_character_box(sm_msgline_break(text, std::max(sm_display_cols() - 2, 1)), title,
                                     style & SM_MB_ICONMASK, buttons, default_index, default_code);
        if (!pi_control_installed()) {
            if (*title) {
                sm_err_print(title, 1);
            }
            for (const SmMsgLine &line : sm_msgline_break(text, msg_window_line_width()))
                sm_err_print(line.text.c_str(), 1);
            if (default_code != SM_IDOK) {
                sm_err_print("", 1);
                sm_err_print(("        ->" + std::string(kButtonKinds[default_code - 1].default_label)).c_str(), 1);
                sm_err_print("", 1);
            }
            return default_code;
        }

        std::vector<SmMsgLine> lines = sm_msgline_break(text, msg_window_line_width());
        const bool keep_breaks = pi_control(PI_CTL_MSGBOX_DRIVER, 0, nullptr) != 0;
        std::string joined;
        for (size_t i = 0; i < lines.size(); i++) {
            if (i > 0)
                joined += (lines[i - 1].hard_break || keep_breaks) ? '\n' : ' ';
            joined += lines[i].text;
        }

        PiMessageBoxRecord record{};
        record.kind = 1;
        record.title = title;
        record.text = joined.c_str();
        record.extra = help;
        record.style = style;
        record.default_button = default_index;
        record.system_modal = (style & SM_MB_SYSTEMMODAL) ? 1 : 0;
        record.icon = style & SM_MB_ICONMASK;
        for (size_t i = 0; i < buttons.size(); i++) {
            PiMessageBoxButton &entry = record.buttons[i];
            const std::string &label = buttons[i].label;
            entry.in_use = 1;
            entry.code_char = '0' + buttons[i].code;
            size_t amp = label.find('&');
            entry.mnemonic_pos = static_cast<int>(amp == std::string::npos ? label.size() + 1 : amp + 1);
            std::strncpy(entry.label, label.c_str(), sizeof entry.label - 1);
        }
        // The wait for a key ends a busy cursor; it comes back as the box closes.
        const int busy_cursor = sm_delay_cursor_state();
        int opened = pi_control(PI_CTL_MSGBOX, 0, &record);
        if (opened != 0)
            return opened;
        int answer = 0;
        while (!answer)
            answer = code_of_key(buttons, sm_getkey(), default_code);
        if (busy_cursor)
            sm_delay_cursor(busy_cursor);
        pi_control(PI_CTL_MSGBOX_END, 0, nullptr);
        return answer;
    } catch (const std::bad_alloc &) {
        return buttons.empty() ? SM_IDOK : buttons.front().code;
    }
}
