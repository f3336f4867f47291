// Stream positions past 2 GB: a long position is 32 bits on Windows, so a file's size or an
// offset past 2 GB fails or wraps there. One implementation a platform (posix/, win32/, beside
// the other stdio services).
#pragma once

#include <cstdio>

// As fseek and ftell with 64-bit positions: 0 or -1, and the position or -1.
int os_fseek64(std::FILE *stream, long long offset, int whence);
long long os_ftell64(std::FILE *stream);
