// The recording driver: a window-system driver that draws nothing and records every operation
// as one line of a log (the operation's name, its argument, and the record fields that matter),
// so that tests and `vntrun32 --pi-record LOG` see exactly what the presentation layer asks of
// a window system.
//
// It answers the questions a window system answers from a geometry model: a character cell of
// 8 by 16 pixels, a display of 1024 by 768, a field of n columns and m rows n x 8 by m x 16
// pixels, borders 1 pixel wide. Any operation can be made to answer a fixed result instead (to
// test refusals). Its timers run on a virtual clock that only moves when a blocking event pump
// has nothing else to do, or when a script says so; the clock is also the runtime's tick source
// while the driver is installed. Scripted events run inside PI_OP_EVENTS, one per pump, through
// the layer's real producers; a blocking pump with an empty script answers that the input has
// ended, so no run can hang.
#pragma once

#include "vnt/pi_driver.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Installs the driver (pi_set_driver); the log also goes to the file when a path is given.
// False when the file cannot be created.
bool pi_record_install(const char *log_path = nullptr);
// Uninstalls it, closes the log file and forgets the script, the model and the overrides.
void pi_record_uninstall();
// The driver entry itself.
int pi_record_driver(int operation, intptr_t argument, void *data);

// The log lines so far, and forgetting them.
const std::vector<std::string> &pi_record_log();
void pi_record_clear_log();
// The name of an operation or notification ("PI_OP_TIMER"), or its number in hex.
std::string pi_record_op_name(int operation);

// An operation answers `result` without doing anything else (it is still logged).
void pi_record_override(int operation, int result);
void pi_record_clear_overrides();
// A handler standing in for a real driver's own work on an operation (it may send
// notifications back through pi_get_driver()); its answer is the operation's.
using PiRecordHandler = std::function<int(intptr_t argument, void *data)>;
void pi_record_on(int operation, PiRecordHandler handler);
// Sends a notification to the installed driver entry, as the window-system layer does.
int pi_record_notify(int code, intptr_t argument, void *data);

// Geometry model: an object's size in cells and its position in cells (from 0).
void pi_record_set_extent(void *object, int columns, int rows);
void pi_record_set_position(void *object, int column, int row);
constexpr int PI_RECORD_CELL_WIDTH = 8;
constexpr int PI_RECORD_CELL_HEIGHT = 16;
constexpr int PI_RECORD_DISPLAY_WIDTH = 1024;
constexpr int PI_RECORD_DISPLAY_HEIGHT = 768;
constexpr int PI_RECORD_BORDER = 1;

// The virtual clock in milliseconds.
unsigned int pi_record_clock();
void pi_record_advance(unsigned int milliseconds);

// Script: events run one per PI_OP_EVENTS call, in order.
void pi_record_script(std::function<void()> event);
void pi_record_script_key(int key);                      // a logical key on the input queue
void pi_record_script_wait(unsigned int milliseconds);   // the clock moves on
// The next message box shown is answered with the key, queued as a real dialog queues the
// user's choice; answers are used in order. Without one a box waits for scripted keys.
void pi_record_msgbox_answer(int key);
int pi_record_script_left();
// The script is the session's whole input (a program run): once it is used up the input has
// ended, even while a timer runs. Otherwise (tests) the clock moves on to the timer's expiry.
void pi_record_script_is_all_input(bool all);

// Driver tables: the key rows of PI_OP_KEY_NAMES (and its word-wrap and option-menu forms),
// and the entries of an alias section.
void pi_record_set_key_rows(int operation, std::vector<PiKeyRow> rows);
void pi_record_set_aliases(int section, std::vector<std::pair<std::string, std::string>> entries);
// Whether PI_OP_QUIT was asked.
bool pi_record_quit_asked();
