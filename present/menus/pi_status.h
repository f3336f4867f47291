// The status line on the window system. The screen manager keeps one status line (256 columns
// with a display attribute each); the layer keeps a snapshot of it per holder (the frame, and
// every form when forms carry their own status lines), finds the range that changed since the
// driver last saw it, and hands the driver only that range at the next synchronisation. The
// driver reads the snapshot's text and its runs of equal attributes through the qi_status_
// accessors. The readout of an object's position and size for the screen editor's status line
// is formatted here too.
#pragma once

#include "present/core/pi_globals.h"

#include <cstdint>

// One run of equal display attributes.
struct PiStatusRun {
    std::int32_t start;
    std::int32_t length;
    std::uint32_t attribute;
};

struct PiStatusLine {
    std::int32_t capacity;       // characters the buffers hold
    std::int32_t length;         // characters in use
    char *text;                  // through display character table 1; capacity + 1 bytes
    std::uint32_t *attributes;   // capacity entries
    std::int32_t run_capacity;
    std::int32_t run_count;
    PiStatusRun *runs;
};

// PI_CTL_STATUS_SET: argument 0 the current screen's line (its form's when forms carry their
// own status lines), nonzero the frame's. 0.
int pi_status_changed(long argument);
// Takes a snapshot of the screen manager's line into the holder's range and widens the range
// over what changed. 0, or -1 when memory runs out (the range is zeroed and its line freed).
int pi_status_range_update(PiStatusRange *range);
// The snapshot: compares the screen manager's line with the line kept, copies what changed and
// stores the first changed position and the number changed (0 when nothing did). 0 or -1.
int qi_status_snapshot(PiStatusLine *line, int *first, int *count);
void pi_status_line_free(PiStatusLine *line);
// A form's range, null when it has none; freed with the form.
PiStatusRange *pi_form_status(void *form);

// The driver's accessors.
int qi_status_run_count(const PiStatusLine *line);                 // -1 without a line
int qi_status_run(const PiStatusLine *line, PiStatusRun *run, int n); // 0, -1 out of range
int qi_status_length(const PiStatusLine *line);                    // -1 without a line
// Copies the first min(length, n) characters (no terminator); that number, -1 without a buffer.
int qi_status_text(const PiStatusLine *line, char *buffer, int n);

// PI_CTL_STATUS_TEXT. 0, or -1 without a record.
int pi_status_readout(PiStatusReadout *readout);

// Fills the synchronisation's status step (the form's range); empties it again (shut-down,
// tests; the frame's line goes with the globals).
void pi_status_steps_install();
void pi_status_reset();
