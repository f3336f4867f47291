// What the command line and the command bodies share.
#pragma once

#include <string>

#include "tm/commands/tm_commands.h"

struct TmCommandLine {
    int code = 0;
    std::string line;
    std::string rest; // after the command word
    bool named = false;
    bool mode_changed = false;
    int error = 0;
};

// The body of a command past the entry steps: 0 or the command's failure; FINISH hands back
// the finished transaction's status, message and text.
int tm_command_body(TmCommandLine &c, int *finish_status, int *finish_msg, std::string *finish_text);
// START: the transaction named by the rest of the line becomes current in INITIAL mode.
int tm_command_start(TmCommandLine &c);
// Whether the word is one of the CONTINUE family.
bool tm_is_continue(int code);
// The root becomes the current table view without a link, for the whole tree below it.
void tm_root_current();
