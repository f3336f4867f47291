// The screen manager's line buffers, made by sm_smdata_init: three work lines and two attribute
// tables used while lines are composed for the display, the default attributes, and the line
// table that a terminal layer keeping one per display line asks for. The status text line and
// the message line image belong to their own modules and are reset here with the rest.
#pragma once

constexpr int SM_LINE_BUFFER_SIZE = 256;
constexpr int SM_WORK_LINES = 3;
constexpr int SM_ATTR_TABLES = 2;

struct SmLineBuffers {
    char *work_lines[SM_WORK_LINES];                // SM_LINE_BUFFER_SIZE bytes each
    unsigned int *attribute_tables[SM_ATTR_TABLES]; // SM_LINE_BUFFER_SIZE entries each
    int default_attributes[2];
    bool presentation_display; // the display is drawn by the presentation interface
    int submenu_option;        // behaviour option OP_SUBMENU as the screen manager uses it
    char **line_table;         // one line of the display width per display line, or null
    int line_table_rows;
};

SmLineBuffers &sm_line_buffers();
// Start of display use: the first line buffer cleared, both default attributes normal, the
// status text and its attributes reset and every line marked for redraw.
void sm_smdata_start_display();
// Resets the status text line (blank, attribute 7), marking it for redraw when asked. Kept
// apart because the status line and the message line name their redraw alike.
void smdata_status_line_reset(bool redraw);
// The terminal layer asks (1) for a line table per display line, or gives it up (0).
void sm_smdata_keep_line_table(int on);
