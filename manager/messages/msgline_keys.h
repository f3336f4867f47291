// Key labels on the message line, for its mouse support.
//
// While the message line's mouse support is installed, the line formatter records where each
// key label (a %K escape of a message) lies on the message line, so that a click on the label
// can act as that key. Without the mouse support nothing is recorded.
#pragma once

#include "vnt/sm_keys.h"

// Installs (1) or removes (0) the recording; removing also forgets every record.
void sm_msgline_keys_install(int on);
// Records that the label of `key`, occupying columns first..last, starts at `column`; records
// at or after that column (left from an earlier text on the line) are discarded first.
void sm_msgline_key_spot(int column, LogicalKey key, int first, int last);
// The key whose label covers a column of the message line; -1 when none.
LogicalKey sm_msgline_key_at(int column);
// Forgets every record (the message line was cleared).
void sm_msgline_keys_clear();
