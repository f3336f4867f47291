// The character-mode message window: the built-in form qmmessage of the system library, opened
// as a window and fitted to its text. Message display opens it for a message that must be
// acknowledged or does not fit the message line, for the short help after a wrong key while a
// message waits, and sm_mwindow opens it free-standing.
//
// The form is laid out afresh each time: "message" gets one occurrence per text line, as wide as
// the longest line, and scrolls through those the display has no room for; "ok" (and, for a
// question, "cancel") go on the row below the text, labelled from the message file; the window
// is then sized around them and, unless it is free-standing, centred on the display. A system library without the form makes the open fail, and message
// display falls back to the message line.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "manager/messages/msg_display.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "property/fset/fset.h"
#include "screen/objects/sm_screen.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"

namespace {

constexpr char kFormName[] = "qmmessage";
constexpr int kMaxLabel = 27;
constexpr char kQuestionType = '3';
constexpr int kTextColumn = 2; // after the border and one blank column
constexpr int kTextRow = 1;
constexpr int kQuestionClearColumn = 3; // where the lines start, counted for keeping clear

// The text of a message, or the fallback when the message files lack it.
std::string message_text(int number, const char *fallback)
{
    const char *text = sm_msgfind(number);
    return text && *text ? text : fallback;
}

struct Label {
    std::string text;
    int mnemonic = 0;
    int mnemonic_at = -1; // its position in the text shown
};

// A button label: the message text without its "&", at most 27 characters; the character after
// the "&" is the button's mnemonic.
Label label_of(const std::string &text)
{
    Label label;
    for (std::size_t i = 0; i < text.size() && static_cast<int>(label.text.size()) < kMaxLabel; i++) {
        if (text[i] == '&' && i + 1 < text.size() && !label.mnemonic) {
            label.mnemonic = static_cast<unsigned char>(text[i + 1]);
            label.mnemonic_at = static_cast<int>(label.text.size());
            continue;
        }
        label.text += text[i];
    }
    return label;
}


// Moves and sizes a button; its label is centred in it.
void place_button(const char *name, const Label &label, int row, int column)
{
    SmWidget *button = msg_widget_named(name);
    if (!button)
        return;
    fset_widget(button, FD_LENG, static_cast<int>(label.text.size()) + 2);
    fset_widget(button, FD_LINE, row);
    fset_widget(button, FD_COLM, column);
    sm_n_putfield(name, label.text.c_str());
    // Typing the mnemonic presses the button.
    if (label.mnemonic_at >= 0) {
        const unsigned char at = static_cast<unsigned char>(label.mnemonic_at);
        edit_set(button, ACCEL, &at, 1);
    }
}

// Where a position given as a message escape lands: relative positions count from the current
// screen's place on the display.
int resolve(const MsgPosition &position, bool row)
{
    if (!position.relative)
        return position.value;
    const SmScreen *screen = sm_cur_screen;
    int origin = screen ? (row ? screen->display_row_offset + screen->view_first_row
                               : screen->display_col_offset + screen->view_first_col)
                        : 0;
    return origin + position.value;
}

} // namespace

int msg_window_open(MsgWindowKind kind, const char *heading, const char *prefix, const char *text,
                    const MsgPosition *line, const MsgPosition *column, char type_letter)
{
    std::vector<std::string> lines;
    Label ok, cancel;
    const bool question = type_letter == kQuestionType;
    try {
        const int width = msg_window_line_width();
        if (heading)
            for (const SmMsgLine &piece : sm_msgline_break(heading, width))
                lines.push_back(piece.text);
        std::string full = prefix ? std::string(prefix) + " " + (text ? text : "") : std::string(text ? text : "");
        for (const SmMsgLine &piece : sm_msgline_break(full.c_str(), width))
            lines.push_back(piece.text);
        ok = label_of(message_text(question ? SM_MB_YESLABEL : SM_MB_OKLABEL, question ? "Yes" : "OK"));
        if (question)
            cancel = label_of(message_text(SM_MB_NOLABEL, "No"));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (lines.empty())
        lines.emplace_back();

    const int display_rows = sm_display_rows();
    const int display_cols = sm_display_cols();
    const int line_count = static_cast<int>(lines.size());
    int text_rows = std::min(line_count, std::max(display_rows - 5, 1));
    int longest = 1;
    for (const std::string &piece : lines)
        longest = std::max(longest, static_cast<int>(piece.size()));
    const int ok_length = static_cast<int>(ok.text.size()) + 2;
    const int cancel_length = question ? static_cast<int>(cancel.text.size()) + 2 : 0;
    const int rows = text_rows + 5;
    const int cols = std::max(longest + 5, question ? ok_length + cancel_length + 6 : ok_length + 4);

    // The place asked for: the bottom of the display unless the message or the caller says.
    int row = line ? resolve(*line, true) : display_rows;
    int col = column ? resolve(*column, false) : 0;
    if (row >= display_rows && col == 0) {
        row = display_rows - (text_rows + 2);
        // Kept clear of the question recorded on the display (its answer is typed there): beside
        // it on the right, or at the top when there is no room beside it.
        int question_line = 0, question_column = 0;
        sm_query_pos_get(&question_line, &question_column);
        const int width = longest + kQuestionClearColumn;
        if (row <= question_line && width >= question_column) {
            if (question_column + width > display_cols || row < 0)
                row = 0;
            else
                col = display_cols - width;
        }
    }
    row = std::clamp(row, 0, std::max(display_rows - rows, 0));
    col = std::clamp(col, 0, std::max(display_cols - cols, 0));
    if (int opened = sm_r_window(kFormName, row, col); opened != 0)
        return opened;
    SmScreen *window = sm_cur_screen;

    if (const char *title = sm_msgfind(SM_MESSAGE_TITLE); title && *title)
        sm_prop_set_str(PR_CURSCREEN, PR_TITLE, title);
    if (SmWidget *message = msg_widget_named("message")) {
        fset_widget(message, FD_LENG, longest);
        fset_widget(message, FD_LINE, kTextRow);
        fset_widget(message, FD_COLM, kTextColumn);
        fset_widget(message, FD_ASIZE, text_rows);
    }
    const int button_row = kTextRow + text_rows + 1;
    if (question) {
        int third = (cols - ok_length - cancel_length) / 3;
        place_button("ok", ok, button_row, third);
        place_button("cancel", cancel, button_row, cols - third - cancel_length);
    } else {
        sm_obj_delete("cancel");
        place_button("ok", ok, button_row, (cols - ok_length) / 2);
        if (int field_no = sm_n_fldno("ok"); field_no > 0)
            sm_default_button_set(window, field_no, 1);
    }
    sm_screen_resize(window, rows, cols);
    // Lines beyond the rows shown scroll into view.
    if (line_count > text_rows)
        sm_n_sc_max("message", line_count);
    for (int i = 0; i < line_count; i++)
        sm_i_putfield("message", i + 1, lines[static_cast<std::size_t>(i)].c_str());
    if (kind != MSG_WINDOW_FREE)
        sm_viewport((display_rows - rows) / 2, (display_cols - cols) / 2, rows, cols, 0, 0);
    return 0;
}

SmWidget *msg_widget_named(const char *name)
{
    int field_no = sm_n_fldno(name);
    SmScreen *screen = sm_cur_screen;
    if (!screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
        return nullptr;
    return screen->elements[field_no - 1]->widget;
}

void msg_window_close()
{
    SmScreen *top = sm_cur_screen;
    if (top && top->name && std::string(top->name) == kFormName)
        sm_close_screen();
}
