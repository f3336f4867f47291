// The operating-system side of outside libraries: open a library by file name, find an exported
// symbol, close it. One implementation per platform (posix/ over dlopen); tests may put their own
// in place to watch the registry's order of loads and searches.
#pragma once

struct SlibOs {
    // A module handle, or null with *error set to the system's error (never 0, never -1).
    void *(*open)(const char *file_name, int *error);
    void *(*symbol)(void *module, const char *name);
    void (*close)(void *module);
    // Libraries loaded at start-up so that scripts can install system functions at once;
    // ends with null.
    const char *const *builtin_names;
};

const SlibOs *slib_os_platform();

// Puts ops in place of the platform's (null restores it); returns the previous one.
const SlibOs *slib_os_use(const SlibOs *ops);
// An exported symbol of one loaded library (through the ops in use), or null.
void *slib_os_symbol(void *module, const char *name);
