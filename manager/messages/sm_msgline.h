// manager/messages/ owns what the runtime tells the user: the message line and its line
// formatter (with the key labels it records for the mouse), the display of messages on it or
// in a window or box, the program's line message and yes/no question, the status line, the
// message box, and help screens with the help state.
//
// The message line (the bottom line of the display) in its least character-mode form: an image
// of character cells with an attribute per cell, the copy that the display shows, the status
// line's redraw switch and the position recorded by the line question. The status-bar panes,
// the pending message and the line question grow from here.
//
// Texts laid into the line understand two escapes of the message line: "%N" ends the line and
// "%%" is one "%". Every other character, "%" included, is shown as it stands.
#pragma once

#include <string>
#include <vector>

extern "C" {

// Result bits of sm_msgline_put besides the end column.
#define SM_MSGLINE_LEFT_OVER 0x100
#define SM_MSGLINE_HARD_BREAK 0x200

// Lays text into the image from column `first` up to column `last` (exclusive) in the attribute;
// answers the column after the last character laid, with SM_MSGLINE_LEFT_OVER when text did
// not fit and SM_MSGLINE_HARD_BREAK (with LEFT_OVER) when a "%N" ended it before the end of
// the text. With `display` set the columns count from the start of the message pane and keep
// to it (the answer counts likewise); else they are columns of the whole line.
int sm_msgline_put(const char *text, int first, int last, int attribute, int display);
// The same, as the status line lays every text: through the line formatter with the message
// escapes ("%A" attribute changes, "%K" key labels, "%N", "%%"), tabs expanded, leading "%B"
// pairs asking for the bell; an empty text blanks the columns.
int sm_statline_render(const char *text, int first, int last, int attribute, int display);
// Blanks the message pane's columns of the image; sm_msgline_blank_columns blanks the columns
// first..end-1 of the whole line.
void sm_msgline_blank(void);
void sm_msgline_blank_columns(int first, int end);
// Pushes columns first..end-1 of the image to the display: sm_statline_flush counts them from
// the start of the line, sm_msgline_flush from the start of the message pane (and keeps to it).
// With a presentation layer the status-line function (hook 14) goes first; unless it showed the
// line itself, the layer hears of the change (request 1024 with the screen-changed mark).
void sm_statline_flush(int first, int end);
void sm_msgline_flush(int first, int end);
// The current message attribute, in which the panes lay their texts.
int sm_msgline_attribute(void);
// Pushes the image to the display (the shown copy).
void sm_msgline_show(void);
// Blanks the shown copy (the terminal was cleared); the image stays and is shown again.
void sm_msgline_shown_blank(void);
// Shows a text on the bottom line over its full width; an empty text clears it. The attribute
// becomes the current message attribute. Answers as sm_msgline_put (0 for an empty text).
int sm_msg_bottom(const char *text, int attribute);
// Lays a text into the line at a column, at most `length` columns, in the current message
// attribute, and shows it. Answers the column after the text (with SM_MSGLINE_LEFT_OVER when
// it was cut); a column outside the line lays nothing and answers the column.
int sm_msg(int column, int length, const char *text);

// The status line's redraw switch: answers the previous setting.
int sm_statline_enable(int on);
// Redraws the message line from its sources unless redrawing is switched off. Draws nothing
// when the line already shows the same source and text: a text laid over part of the line
// (sm_msg, the cursor-position display) stays until the source changes. sm_msgline_clear
// forgets what was shown and refreshes, so the line is drawn again.
void sm_statline_refresh(void);
void sm_msgline_clear(void);

// Row mapping for option SMSGPOS (p): the message line (the row after the body rows) is drawn on device row
// p - 1 and the rows from p - 1 on move down by one. With p equal to the row count (or unset)
// every row stays.
int sm_row_to_device(int row);
int sm_row_from_device(int row);

// Key regions of the line: a click at a column gives the key of the region starting at the
// nearest column at or left of it (0: none). Recording a region drops those starting within
// first..last-1; a column outside that range records nothing.
struct SmStatlineKeyRegion {
    int key;
    int column;
};
void sm_statline_key_region(int column, int key, int first, int last);
// The line formatter laid a key label at columns column..end-1: while a text is laid for the
// display, a click there gives the key.
void sm_msgline_label_region(int column, int key, int end);
int sm_statline_key_at(int column);
// The background status text shown when nothing else is (empty at start); null clears it.
void sm_setbkstat(const char *text, int attribute);

// The status flag: sm_setstatus(1) makes it -1 (working: the line shows the SM_WAIT text) and
// flushes the display, sm_setstatus(0) makes it 0; while a key is awaited the key reader turns
// -1 into +1 (the SM_READY text). sm_status_flag_set answers the previous flag.
void sm_setstatus(int on);
int sm_status_flag(void);
int sm_status_flag_set(int flag);
// The busy-cursor side of the line: the busy flag (states 1 and 2 of sm_delay_cursor, ended by
// the next wait for a key) also shows SM_WAIT; in the auto-busy state (4) neither SM_WAIT nor
// SM_READY shows. Both setters answer the previous value.
int sm_busy_flag_set(int on);
int sm_busy_flag(void);
int sm_auto_busy_set(int on);

// The attribute of the background status text now in force.
int sm_bkstat_attribute(void);

// A message shown on the message line until it is replaced or cleared (an empty or null text
// clears it); leading "%B" pairs ring the bell. sm_msgline_current: the pending message and its
// attribute, or null.
void sm_d_msg_line(const char *text, int attribute);
const char *sm_msgline_current(int *attribute);
// Counts every sm_d_msg_line call: the same text given again is drawn again.
long sm_msgline_serial(void);
// The number of the screen that was current when the pending message was set (0: none).
int sm_msgline_pending_screen(void);
// The screen-changed mark handed to a presentation layer with the status line (request 1024).
int sm_statline_screen_changed(void);
// Asks a yes/no question on the message line: 121 (yes) or 110 (no). The answer letters come
// from the messages SM_YES and SM_NO; XMIT and ABORT answer yes, EXIT, CLWIN and the leave key
// answer no; other keys are ignored.
int sm_query_msg(const char *text);

// The position recorded by the line question, below which the help window of a message opens.
void sm_query_pos_set(int line, int column);
void sm_query_pos_get(int *line, int *column);

// Back to the start state, nothing shown or sent (tests): a blank line and shown copy, no
// pending message, no background status, redrawing switched on, no recorded position.
void sm_msgline_reset(void);
// The pending-message part of that (msgline_question.cpp).
void sm_msgline_pending_reset(void);

} // extern "C"

// What the display shows on the message line: the text without trailing blanks, and the
// attribute of a column (-1 outside the line).
std::string sm_msgline_shown_text();
int sm_msgline_shown_attr(int column);

// One line of a text broken for a message window: its characters, and whether a "%N" ended it.
struct SmMsgLine {
    std::string text;
    bool hard_break;
};
// Breaks a text into lines of at most `width` characters: at "%N", else after the last blank
// that keeps the line within the width (that blank is dropped), else hard at the width. May
// throw std::bad_alloc.
std::vector<SmMsgLine> sm_msgline_break(const char *text, int width);
