// Internal interface of the message display: the escape parser, the one display routine behind
// every exported entry point, and the builders of the message window and the message box.
#pragma once

#include <cstddef>

// A window position given with "%W(line,column)": each number absolute, or relative to the
// current screen's position when it carries a sign.
struct MsgPosition {
    int value;
    bool relative;
};

// The escapes at the start of a message text.
struct MsgEscapes {
    bool bell;              // %B
    int ack_mode;           // -1: from ER_KEYUSE; 0: %Md; 1: %Mu
    bool timed;             // %Mt
    int timeout;            // tenths handed to the key wait (default 10)
    char type_letter;       // %Tx; ')' with a title
    const char *title;      // %T(...): the parenthesised title, parentheses included
    std::size_t title_length;
    bool window;            // %W
    bool has_position;      // %W(line,column)
    MsgPosition line;
    MsgPosition column;
    const char *text;       // the rest: the text to show (points into the parsed text)
};

// Consumes the escapes at the start of a text. Reads nothing beyond the text's NUL: a
// malformed escape ends the escapes and stays in the text. With `all_escapes` false only a
// leading "%T" is taken (the form of sm_mwindow).
void msg_escapes_parse(const char *text, MsgEscapes *out, bool all_escapes = true);

// Shows a message: the routine behind sm_emsg and its siblings. `number` is -1 when none.
void sm_msg_display(const char *text, int quiet, int number);

// The lines of a message window or box: at most the display width less 2, never more than 78.
int msg_window_line_width();

// Asks the presentation layer to show a message box (request 1536) with the prefix (or null)
// sharing the first line with the text, the type letter or title in front. 0 when shown;
// non-zero when the box could not be made (the caller then uses the message line).
int msg_box_show(const char *prefix, const char *text, const MsgEscapes &escapes, char type_letter);

// What a message window is for: a displayed message (centred, closed after its wait), the help
// of a wrong key while a message waits (likewise), or sm_mwindow's (left where it was put).
enum MsgWindowKind { MSG_WINDOW_MESSAGE, MSG_WINDOW_HELP, MSG_WINDOW_FREE };

// Opens the character-mode message window (the built-in form qmmessage of the system library,
// laid out by message_window.cpp); 0 when open, else the error of opening the form. Without a
// line and column it goes to the bottom of the display; positions that are relative count from
// the current screen's. The help window of a wrong key passes its first line as `heading`.
int msg_window_open(MsgWindowKind kind, const char *heading, const char *prefix, const char *text,
                    const MsgPosition *line, const MsgPosition *column, char type_letter);
// The widget of a named field of the current screen (a message window or box being laid out),
// or null.
struct SmWidget;
SmWidget *msg_widget_named(const char *name);
// Closes the message window on top of the window stack (nothing when another window is on top).
void msg_window_close();
