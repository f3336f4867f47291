// The few POSIX calls the tests use that the Windows C runtime lacks (setenv, unsetenv,
// mkdtemp), made from its own calls, so that one test source serves both builds.
#pragma once

#include <cstdlib>

#ifdef _WIN32
// No <windows.h> here: its COM headers define names (LOCK_WRITE) that the runtime's headers use.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <direct.h>
#include <io.h>
#include <process.h>

inline int setenv(const char *name, const char *value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable from the C runtime's environment.
inline int unsetenv(const char *name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

// Replaces the trailing "XXXXXX" and creates the directory; null when no name is free.
inline char *mkdtemp(char *pattern)
{
    size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static unsigned counter;
    for (int attempt = 0; attempt < 1000; attempt++) {
        std::snprintf(pattern + length - 6, 7, "%06X",
                      static_cast<unsigned>((static_cast<unsigned>(_getpid()) * 7919u +
                                             static_cast<unsigned>(std::time(nullptr)) + ++counter) &
                                            0xFFFFFFu));
        if (_mkdir(pattern) == 0)
            return pattern;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}
#endif
