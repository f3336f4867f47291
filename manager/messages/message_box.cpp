// The message box (sm_message_box) in its least form: the presentation layer's dialog, asked for
// with control-hook request 1536 and closed with 1537; the button chosen arrives as a key ("0"
// plus the button's code, or its mnemonic). Without a presentation layer there is no screen to
// show a box on: the title and the text go to the error output and the default button answers,
// as the box does whenever no interaction is possible. The character-mode box on the built-in
// form grows from here.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "manager/messages/msg_display.h"
#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "foundation/hooks/pi_hooks.h"
#include "present/pi_msgbox.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"

namespace {

struct ButtonKind {
    int code;
    int label_message; // 0: no message gives this label
    const char *default_label;
};

const ButtonKind kButtonKinds[] = {
    {SM_IDOK, SM_MB_OKLABEL, "Ok"},      {SM_IDCANCEL, 0, "Cancel"},   {SM_IDABORT, 0, "Abort"},
    {SM_IDRETRY, 0, "Retry"},            {SM_IDIGNORE, 0, "Ignore"},   {SM_IDYES, SM_MB_YESLABEL, "Yes"},
    {SM_IDNO, SM_MB_NOLABEL, "No"},      {SM_IDHELP, 0, "Help"},       {SM_IDYESALL, 0, "Yes to all"},
    {SM_IDOKALL, 0, "OK to all"},        {SM_IDNOALL, 0, "No to all"},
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
    if (key >= '1' && key <= ';') // the presentation layer reports the button as '0' + code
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

        if (text[0] == '%' && text[1] == 'B') {
            sm_bell_request();
            text += 2;
        }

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
        int opened = pi_control(PI_CTL_MSGBOX, 0, &record);
        if (opened != 0)
            return opened;
        int answer = 0;
        while (!answer)
            answer = code_of_key(buttons, sm_getkey(), default_code);
        pi_control(PI_CTL_MSGBOX_END, 0, nullptr);
        return answer;
    } catch (const std::bad_alloc &) {
        return buttons.empty() ? SM_IDOK : buttons.front().code;
    }
}
