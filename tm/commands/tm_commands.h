// tm/commands/ owns the commands of the transaction manager: the command line, the mode gate
// and the result with its message (command.cpp), the command bodies (command_bodies.cpp, with
// what the two share in command_parts.h), the per-table-view steps the bodies run over their
// walks: images, close, save, fetch and continuation (command_steps.cpp); the start-up that
// installs the script functions (startup.cpp).
#pragma once

#include <string>

#include "tm/trans/tm_trans.h"

SmTableView *tm_current_view_object();
SmWidget *tm_current_link();

// What one command keeps while it runs; reset by every command.
struct TmCommandState {
    bool in_progress = false;
    std::string tv_name;          // the table view named on the command line
    bool validate_sv = false;     // scope VALIDATE_TV through a server link
    bool select_in_progress = false;
    int row_count = 0;
    bool row_count_taken = false; // the first table view handed its count
    int no_rows_depth = -1;
    int no_rows_event = 0;
    bool close_stopped = false;
    bool save_in_progress = false;
    bool checking_rows = false;   // the save's checks validate fields (row_checks.cpp)
    int clear_no_select = 1;
    int clear_fast = 9999;
};
TmCommandState &tm_command_state();

// A numbered state item of the current transaction, read without the script's access checks.
int tm_item(int item);

// Steps of the command bodies for one table view (TmStep).
int do_images(int event, int kind, int depth);
int do_continue(int event, int kind, int depth);
// The rows a save would write, validated before anything is written (row_checks.cpp): 0, or -1
// with the cursor on the field in error and its message shown.
int do_row_checks(int event, int kind, int depth);
// Steps over the whole transaction from the current table view.
int do_close(int command);
int do_save();
int fetcher(const std::string &view, int scope);
// Clears the columns of the current table view's record (how as the script function takes it).
int sm_tm_clear(int how);
// Fetch directions (DM_FETCH_DIRECTIONS).
enum { PV_CONT_DEFAULT = 0, PV_CONT_ALWAYS = 1, PV_CONT_NEVER = 2, PV_CONT_VIEW_ONLY = 3, PV_CONT_NONE = 4 };
// The fetch directions of the current table view, else of its screen (continuation.cpp).
int tm_fetch_directions();
// The key validation of a link (key_validation.cpp): while on, a table view reached through a
// link that is not sequential is selected into its one parent occurrence.
void tm_set_key_validation(bool on);
bool tm_key_validation();
int gen_validating_through_server_link();
// Checks a field against its validation link: 0 valid or nothing to check, 1 key incomplete,
// -1 not found (cursor on the field, message shown) or the select failed.
extern "C" int sm_fkeyval(int field, int unused, int occurrence, int flags);
extern "C" int sm_tm_continuation_validity(int report);

// Forgets the command state and the switches (tests).
void tm_commands_reset();
