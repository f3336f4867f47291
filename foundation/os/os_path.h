// Path conventions of the host: the separator paths are built with, and the characters that end
// a directory part on input ("/", "\\" and ":", whichever system wrote the name).
#pragma once

#ifdef _WIN32
inline constexpr char OS_DIR_SEP = '\\';
#else
inline constexpr char OS_DIR_SEP = '/';
#endif

inline bool os_is_dir_sep(char c) { return c == '/' || c == '\\' || c == ':'; }
