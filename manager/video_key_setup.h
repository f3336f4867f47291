// The video and key set-up of the screen manager: the video and key files named by SMVIDEO and
// SMKEY, the defaults used instead of a video file under the presentation interface, and the
// key option table.
//
// The readers find a file by name and kind and check its header; applying the records of a
// video file (control sequences, display size, attributes) and of a key file (translations and
// labels into the key sets) comes with the terminal layer.
#pragma once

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

// Reads the video file (kind 8) or key file (kind 7) of that name: 0, or an initialisation-error
// code: -3 no such file, -5 no readable file header, -7 a major version outside 5-7.
int sm_n_vinit(const char *name);
int sm_n_keyinit(const char *name);
// The presentation interface's video defaults in place of a video file, then the key option
// table: 0 or an initialisation-error code.
int sm_pi_video_defaults(void);
// Puts every key's routing option back to 0 (the key acts as itself): 0.
int sm_keyopt_init(void);
// 1 once a video file was read or the presentation defaults were set.
int sm_video_set_up(void);

} // extern "C"

const SmVideoSettings &sm_video_settings();
// Forgets the video set-up (tests, and a display that starts anew).
void sm_video_setup_reset();
