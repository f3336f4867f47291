// What the Windows stand-ins of outside programs share (Paint, its hook library): their settings
// from the environment of whichever process they run in, and a journal file the tests read while
// they run, appended to one line at a time and closed after each.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The variable's value; "" when it is not set or too long to be a setting.
inline std::string standin_setting(const char *name)
{
    char value[1024] = "";
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Appends the line to the file the variable names; nothing when it names none.
inline void standin_journal(const char *variable, const std::string &line)
{
    const std::string path = standin_setting(variable);
    if (path.empty())
        return;
    if (std::FILE *file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// A handle as the journal writes it: its value in decimal.
inline std::string standin_handle_text(const void *handle)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}
