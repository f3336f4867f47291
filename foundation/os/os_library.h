// Dynamic libraries loaded by file name (engine and model libraries of the database manager):
// open, find an exported name, close, each failure with the system's error number and text.
// One implementation per platform (posix/ over dlopen, win32/ over LoadLibrary).
#pragma once

#include <string>

struct OsLibError {
    int number = 0;   // errno, or GetLastError()
    std::string text; // dlerror()'s text, or the system's message for the number
};

// A module handle, or null with the error filled in.
void *os_library_open(const char *file_name, OsLibError *error);
// The address of an exported name, or null with the error filled in.
void *os_library_symbol(void *module, const char *name, OsLibError *error);
void os_library_close(void *module);
