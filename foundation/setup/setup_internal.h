// Shared inside the setup module: the value tables, list-form helpers, the terminal prompt state
// and the reading of setup files.
#pragma once

#include <string>
#include <vector>

#include "vnt/sm_kfile.h"
#include "vnt/sm_setup.h"

// Table selectors of the ini rows and setup records.
constexpr int kTableOptions = 0;
constexpr int kTableFiles = 1;
constexpr int kTableNone = -1;

// A stored value: the list form's bytes, every string with its NUL and the final empty one;
// empty when unset.
using SetupValue = std::string;

SetupValue &setup_slot(int table, int index);
SetupValue &setup_ini_row(int row);
// The ini row's target table and slot (kTableNone for rows 0, 3, 4 and 9).
int setup_ini_target(int row, int *slot);

// The list form of one string.
SetupValue setup_list_of(const char *text);
// The length of a list in memory: its strings and the final empty one.
size_t setup_list_length(const char *list);
// The first string of a value, or null when unset.
const char *setup_first(const SetupValue &value);

// Stores into a slot, installing the setup module's answers for the OS layer first.
void setup_store(int table, int index, const SetupValue &value);

// Terminal name bookkeeping of the prompt: forgets that the type was asked for; reports and
// clears whether a prompt could not be answered since the last call.
void setup_forget_asked(void);
bool setup_take_prompt_failure(void);
// Calls fn for every string of the list that applies to the current terminal (after settling
// the terminal as sm_setup_value does); the last non-zero result of fn.
int setup_each_applying(const char *list, bool prompt, int (*fn)(const char *text));

// A setup file read but not yet applied, so that a damaged file changes nothing.
struct SetupStage {
    std::vector<std::pair<int, unsigned>> options;
    struct Value {
        int table;
        int slot;
        SetupValue list;
    };
    std::vector<Value> values;
};
// Reads a whole setup file from its start: 0, -1 not a setup file, -5 damaged or unreadable,
// -6 out of memory, -7 major version outside 5-7.
int setup_read_file(KFILE *file, SetupStage &stage);
// Applies a read file; out of override mode only to slots and options still unset.
void setup_apply_stage(const SetupStage &stage, bool override_mode);
// Forgets which behaviour options a setup source set (start of a load).
void setup_forget_options_set(void);

// Reset of the module-level state of each file (sm_setup_reset).
void setup_tables_reset(void);
void setup_value_reset(void);
void setup_load_reset(void);
