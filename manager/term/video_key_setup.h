// The video and key set-up of the screen manager: the video and key files named by SMVIDEO and
// SMKEY (read by video_file.cpp and key_file.cpp), the defaults used instead of a video file
// under the presentation interface, and what start-up needs to know of both.
#pragma once

#include "vnt/sm_keys.h" // sm_n_vinit, sm_n_keyinit
#include "vnt/sm_kfile.h"

// What the video set-up settled about the display.
struct SmVideoSettings {
    int lines;                // display size values
    int columns;
    char attribute_name[8];   // the attribute scheme
    char terminal_kind[8];    // "PI" under the presentation interface
    unsigned colour_default;  // default colour pair
    unsigned flags;           // further video flags
};

extern "C" {

// Reads the video file (kind 8) of that name, a file object, or a file image in memory: 0, or
// an initialisation-error code: -3 no such file, -5 a bad file (wrong kind, missing record 1
// or 2, an offset outside the capability block, a count larger than its record), -6 out of
// memory, -7 a major version outside 5-7. A failed read leaves the previous set-up in force.
int sm_vinit_file(KFILE *file);
int sm_vinit(const void *image, long size);
// Reads the key file (kind 7) of that name, a file object, or an image: 0, or -3, -5, -6, -7
// as above (-5 also for a label offset outside its block or a count larger than its record).
// The sets read before are replaced only by a file read whole.
int sm_keyinit_file(KFILE *file);
int sm_keyinit(const void *image, long size);
// The presentation interface's video defaults in place of a video file, then the key option
// table: 0 or an initialisation-error code.
int sm_pi_video_defaults(void);
// 1 once a video file was read or the presentation defaults were set.
int sm_video_set_up(void);

} // extern "C"

const SmVideoSettings &sm_video_settings();
// The lines that windows may use on a terminal of that many lines: less the status line's
// lines as the video file's capabilities ask (at least 1).
int sm_video_usable_lines(int device_lines);
// Marks the video set-up done (the video-file reader).
void sm_video_mark_set_up();
// Forgets the video set-up (tests, and a display that starts anew).
void sm_video_setup_reset();
// Frees the capability block of the video file read last (shut-down, tests).
void sm_video_file_forget();
