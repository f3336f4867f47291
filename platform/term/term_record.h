// A recording I/O hook for tests: scripted input bytes that arrive at given times, and the
// output captured both as the terminal's bytes and as a list of the requests made. Its clock
// is driven, not real: a wait moves it on by the time waited (or to the next input's arrival),
// and it is installed as the timers' tick source, so time-outs and timers run without sleeping.
#pragma once

#include <string>
#include <vector>

// Installs the hook (and the tick source) and starts from an empty script at time 0.
void term_record_install(bool utf8 = true);
// Removes the hook and the tick source.
void term_record_uninstall();
// Bytes that arrive `after` tenths of a second after the previous input (or after now for the
// first); each byte of `bytes` arrives at that same time. A read without a time limit past the
// last scripted byte finds the input ended.
void term_record_input(const std::string &bytes, int after = 0);
// The terminal's size the hook reports from now on (0 rows: not known, as at the start).
void term_record_window_size(int rows, int columns);
// The clock, in tenths of a second.
int term_record_clock();
// The bytes the terminal received, handed over and forgotten.
std::string term_record_output();
// The requests, as texts ("start", "stop", "wait 3", "reset", "cap 12", "op 118 0 0 7 ...",
// "command TEXT", "shell TEXT" (a command for the shell), "sleep 500"), handed over and forgotten. Reads and flushes are not listed.
std::vector<std::string> term_record_events();
