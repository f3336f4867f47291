// Field timers: a field occurrence of an open window written afresh every few seconds while
// the runtime waits for a key. Writing the empty text makes a field show its value anew (a
// field whose empty value is the current date and time shows the clock).
//
// A timer names its window by window number and its field by number and occurrence, never by
// record pointer: the window may close while the timer still stands, and a timer whose window
// is gone is simply dropped when it comes due.
#pragma once

// Arming before each wait: every field timer restarts from its period.
void field_timers_arm();
// The smallest remaining time in tenths, -1 when there is no field timer.
int field_timers_next();
// After waiting `waited` tenths: each timer that reached 0 is reloaded and its field written.
void field_timers_run(int waited);
// Drops every field timer (tests, shut-down).
void field_timers_forget();
