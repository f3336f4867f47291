// dbms/libs/ owns the engine and model libraries named in the runtime's ini file: the two
// globals blocks handed to them, their loading and registration, and the messages of each
// failure. A loaded library stays loaded for the rest of the process.
#pragma once

#include <string>

#include "vnt/dm_dll.h"

// The engine globals block, filled on first use.
const DmDllWord *dm_engine_globals_block();
// The model globals block: made at the first read of the ini file (false: no memory).
bool dm_model_globals_make();

// The library record kept in an engine's engine_lib and model_lib.
struct DmLibRecord {
    void *module;
};

// Forms a message text: each "%s" of the message takes the next of the arguments, in order;
// every other character, "%" included, stays as written (a message file is outside input).
std::string dm_lib_message(int number, std::initializer_list<const char *> args);
