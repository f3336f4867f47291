// The screen record, as far as the runtime base reads it today.
//
// Only the members that the global-parameter inquiries read are declared here; the screen
// object model completes the record (object head, element and group tables, edit lists, ...)
// and owns its creation and release. Code outside the screen subsystem that only passes
// screens around (the window stack) sees the type forward-declared and never its members.
//
// Invariants: `name` is null or an owned copy made with sm_strdup; `manager_words[2]` holds
// an owned copy exactly when `manager_word_owned` is set (a script stored a text there), and
// whoever frees the screen frees that copy (sm_pset_screen_release).
#pragma once

struct SmScreen {
    char *name; // screen name under which it was opened, null when built without one
    // viewport: first and last visible row and column of the screen
    unsigned char view_first_row, view_first_col, view_last_row, view_last_col;
    unsigned char rows, cols;             // size of the screen, 1 to 254 each
    unsigned char cursor_row, cursor_col; // cursor position on the screen
    short display_row_offset;             // display row of the viewport's first row
    short display_col_offset;             // display column of the viewport's first column
    int element_count;                    // number of field numbers
    int group_count;                      // one more than the number of groups
    unsigned char style;                  // style byte; 0x80 a bordered window
    unsigned int default_attr;            // default display attribute
    unsigned int border_attr;             // border display attribute
    // Three pointer words: [1] the script module, [0] and [2] kept by the screen manager;
    // [2] is the word that sm_pset code 512 stores and sm_pinquire hands back.
    void *manager_words[3];
    bool manager_word_owned; // manager_words[2] is a runtime-owned copy of a script's text
    SmScreen *below, *above; // window-stack links
    int current_field;       // current field number, 0 when none
};
