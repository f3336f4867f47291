// The terminal device: the presentation interface's I/O hook over a real character terminal
// (an xterm, tmux, the Linux console, an ssh session), for running the runtime in character
// mode. It puts the terminal in raw mode while the device is started and restores it on every
// way out: the device's stop, a normal exit, an error exit, SIGINT, SIGTERM, SIGHUP, SIGQUIT
// and a crash; SIGTSTP hands the terminal back and SIGCONT takes it again. Reads wait at most
// the tenths asked; output is buffered until a flush; a change of the window size arrives as
// the key REFR. Text goes out through TermOutput (term_output.h).
#pragma once

extern "C" {

// 1 when standard input and output are both a terminal.
int term_device_usable(void);
// Installs the device on standard input and output as the I/O hook: 0, or -1 when they are
// not a terminal (nothing is installed then).
int term_device_install(void);
// The terminal's window size now (rows, columns); 0, or -1 when it cannot be learnt.
int term_device_window_size(int *rows, int *columns);

} // extern "C"
