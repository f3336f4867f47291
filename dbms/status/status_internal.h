// The state shared by the files of dbms/status/: handler slots, target names, the
// statement-event function, the trace flag and the last handler result.
#pragma once

#include <string>

#include "dbms/status/dm_status.h"
#include "vnt/sm_install.h"

enum DmHandlerKind { DM_KIND_STOP = 0, DM_KIND_CONTINUE = 1, DM_KIND_CALL = 2, DM_KIND_KSL = 3 };

struct DmHandlerSlot {
    int kind = DM_KIND_STOP;
    std::string name; // the handler's name (CALL, KSL), at most 255 characters
};

struct DmStatusState {
    DmHandlerSlot onerror, onentry, onexit;
    std::string retvar_code, retvar_msg, error_code, error_text, warn_code, warn_text;
    std::string return_var, count_var, serial_var;
    bool warned_since_reset = false;
    int errors_used = 0; // highest error occurrence posted since the statement began
    FuncEntry onevent{};
    bool onevent_set = false;
    unsigned long entry_ticks = 0;
    bool entry_time_kept = false;
    bool trace = false;
    int handler_ran = -1; // -1 none, 0 entry, 1 exit, 2 error
    int handler_value = 0;
    DmDbiSlot first_slot = nullptr, second_slot = nullptr;
};
DmStatusState &dm_status_state();

int dm_target_put(const std::string &name, int occurrence, const std::string &text);
int dm_target_put_long(const std::string &name, int occurrence, long value);
