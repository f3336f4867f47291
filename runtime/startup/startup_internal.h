// Shared inside the start-up module: the state that the first start-up settles and the steps
// that load message classes and set up the video and key files.
#pragma once

#include <string>

#include "vnt/sm_startup.h"

// What start-up keeps between its steps and between calls.
struct StartupState {
    bool first_time_done = false; // setup, message, video and key files were read
    int setup_result = 0;         // sm_setup_init's answer, for the reports of later steps
    std::string startup_path;     // searched before SMPATH
    bool startup_path_set = false;
    int component_flags = 0;
};
StartupState &startup_state();

// Loads the message classes of start-up (8 "SM", 13 "DM" with the database manager, 0) and
// does the video and key set-up. 0, or the error code when the error handler returned.
int sm_init_msgs(void);
int sm_init_video(void);
int sm_init_keys(void);

// Reports a setting that no file names: -1 with the variable's name, or the setup result
// with "SMVARS" when the first setup file failed to read. Answers the code reported.
int startup_missing_setting(const char *variable);

// Frees the line table of the line buffers (shut-down).
void sm_smdata_free_line_table(void);

// Forgets everything start-up settled, as if the process had just begun: the first-time flag,
// the started flag, component flags, handlers, ini name, saved handles, the database hook and
// the library layer. Tests only.
void sm_startup_forget(void);
// Forgets the database hook alone (sm_set_db_hook ignores null). Tests only.
void sm_db_hook_forget(void);
