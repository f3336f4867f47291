// Writing key files (kind 7) and video files (kind 8), and compiling them from their text
// sources in data/term/ (the build's tool termc calls these). The layouts are those the readers
// of key_file.cpp and video_file.cpp expect.
//
// Key source, one entry per line:
//   # a comment
//   set NAME                  the entries below form a key set of that name (those before the
//                             first "set" form the unnamed set)
//   KEY SEQUENCE [LABEL]      KEY a key name ("XMIT", "PF1", "SHIFT-PF3"); SEQUENCE one to six
//                             bytes; LABEL, the key-top label, the rest of the line
// Video source, one capability per line:
//   # a comment
//   NAME = VALUE              NAME a capability by name (below) or by number 0-81
//   NAME = bytes: 24 0x50     a value given as numbers, one byte each (decimal or 0xHH)
// Escapes in sequences and values: "\e" ESC, "^X" the control character of X, "\^" a caret,
// "\xHH" any byte, "\\" a backslash, "\s" a blank, "\n", "\r", "\t".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vnt/sm_kfile.h"

struct SmKeyFileEntry {
    std::string sequence; // one to six bytes
    int key;
    std::string label;
    bool labelled = false;
};

struct SmKeyFileSet {
    std::string name;
    bool named = false;
    std::vector<SmKeyFileEntry> entries;
};

// Writes a key file: 0, or -1 when a set cannot be written (more than 8191 entries, labels
// past 65535 bytes) or the file fails.
int sm_keyfile_write(const std::vector<SmKeyFileSet> &sets, KFILE *out);
// Writes a video file from the capabilities 0-81 (empty: absent): 0, or -1 when the block
// passes 65535 bytes or the file fails.
int sm_videofile_write(const std::vector<std::string> &capabilities, KFILE *out);

// Compile a text source into a file: 0, or -1 with "line N: what" in error.
int sm_keyfile_compile(const char *source, size_t size, KFILE *out, char *error, size_t error_size);
int sm_videofile_compile(const char *source, size_t size, KFILE *out, char *error,
                         size_t error_size);

// The index of a capability name ("clear", "move", "key_timeout", or a number "0"-"81"); -1.
int sm_video_capability_index(const char *name);
