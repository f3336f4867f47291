// Services of the host system that the portable modules of the runtime build on. Each platform
// has one implementation file of them (posix/, win32/).
#pragma once

#include <string>
#include <vector>

// A name as the host's file calls want it: on POSIX every "\\" becomes "/", so names written
// on Windows (ini files, setup files, scripts) reach the same files; on Windows every "/"
// becomes "\\". Null gives "".
std::string os_host_path(const char *path);

// Replaces a file by new contents through a temporary file beside it and a rename, keeping the
// old file's permissions; false when anything fails (the old file is then untouched).
bool os_write_file_atomic(const char *path, const std::string &data);

// The login name of the process's user; empty when the system does not know it.
std::string os_login_name();

// Splits a command line into arguments without a shell: blanks separate, "..." and '...'
// group, a backslash before a quote character keeps that character.
std::vector<std::string> os_split_command(const char *command);

// Splits a Windows command line as the Microsoft C runtime does for its argv (quotes group,
// backslashes escape only before a quote), for command lines written for CreateProcess.
std::vector<std::string> os_split_windows_command(const char *command);

// Starts a program with the arguments (looked up along PATH). With wait, waits for it and
// answers its exit status; without, remembers it for sm_reap_children and answers 0. -1 (errno
// set) when it cannot be started.
int os_spawn(const std::vector<std::string> &arguments, bool wait);

// Runs a command text through the host's command shell, the whole text handed to it as one
// argument ("/bin/sh -c TEXT"; "cmd.exe /c TEXT" on Windows), and waits for it: the exit status,
// or -1 when the shell cannot be started. The only place a text meets a shell: what a script
// asks to run as a shell command.
int os_shell_command(const char *text);

// Writes a value into a command text for os_shell_command so that the shell reads it back as
// exactly these characters, one word, starting nothing: `text` is the command text before the
// place the value goes and `after` the text that follows it (both the designer's own). False
// when the value cannot be written safely there (a place inside a command substitution, a
// character the host's shell cannot quote); nothing should run then.
bool os_shell_word(const std::string &text, const std::string &after, const std::string &value,
                   std::string &out);

// Whole-file lock on an open descriptor, never waiting: state 0 unlocks, 1 shared, 2 exclusive;
// held is the state this descriptor holds now. 0 done, 1 held by someone else, -1 other failure
// (errno set). Where the host converts a lock in one call (POSIX) a refused change keeps the
// lock held; elsewhere (Win32) the old lock is released first and taken again when the new one
// is refused.
int os_range_lock(int descriptor, int held, int state);

#ifdef _WIN32
// The command line that hands every argument to a program of the Microsoft C runtime intact
// (the rules of CommandLineToArgvW): quotes where blanks or quotes need them, backslashes
// doubled only before a quote.
std::string os_command_line(const std::vector<std::string> &arguments);
#endif
