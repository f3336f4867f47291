// The mouse driver of xterm-compatible terminals (xterm, tmux, most terminal emulators): an
// entry of function list 24 named "xterm" that switches the terminal's mouse reports on and
// reads them. Reports come in the SGR form, ESC [ < button ; column ; row M (press or motion)
// or m (release); the driver lets the key file's translation turn their start ESC [ < into the
// key MOUS and reads the rest of the report when the mouse support decodes the event. It works
// through the I/O hook, so it runs over whichever terminal device is installed.
#pragma once

extern "C" {

// The driver function (requests of the mouse support, manager/mouse/mouse_support.h).
int term_mouse_driver(int request, void *data);
// Installs the driver in list 24 under the name "xterm"; 0, or -1 when memory ran out.
int term_mouse_install(void);

} // extern "C"

// The parsed tail of one report (after ESC [ <): 1 when the text is a whole report.
struct TermMouseReport {
    int code;        // the button code: bits 0-1 the button, 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64 wheel
    int column, row; // from 1
    bool release;    // final character 'm'
};
int term_mouse_parse(const char *text, TermMouseReport *report);
