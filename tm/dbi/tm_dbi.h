// tm/dbi/ owns the database-interface dialogs and utilities: connecting, closing and the menu
// items (connect_dialog.cpp), the screen and field functions of the dialogs "dmcheng", "dmconn"
// and "dmconold" (dialog_screens.cpp), the script file table, the file box and the editor call
// (script_files.cpp).
#pragma once

#include <string>
#include <vector>

struct DmEngine;

struct DbiState {
    int mode = 0;  // 0 none, 1 connect, 2 close, 3 import, 4 set default
    std::string engine;      // chosen engine and connection
    std::string connection;
    int browse_occurrence = -1;  // the "dm_con_values"/"conn_values" row the file box may fill
    std::string browse_filter;
    std::string entered_engine;  // "dbi_eng_name" at its last entry
};
DbiState &dbi_state();

// A name that may stand in a statement: one word of at most 31 characters.
bool dbi_one_word(const std::string &name);
// Declared connections over all engines.
int dbi_connection_count();
// Connects the chosen engine and connection (file box, completion prompt or "dmconn").
int dbi_connect_remembered();
// A field's text on the current screen ("" when none).
std::string dbi_field_text(const char *field);
// Closes the dialog window the cursor is in.
void dbi_close_dialog_window();

// The connection options an engine takes, in the order the dialogs list them.
std::vector<std::string> dbi_option_names(DmEngine *engine);
// The file filter of an engine's option: false when the option takes no file.
bool dbi_option_filter(DmEngine *engine, const std::string &option, std::string *filter);
// "dmcheng" just opened: the first engine shown and a connection name proposed for it.
void dbi_dmcheng_opened();
// The item-select key of "dmconold": the file box for its browse row.
int dbi_dmconold_item_select();
// Installs the dialogs' screen, field and script functions.
void dbi_install_dialog_functions();
