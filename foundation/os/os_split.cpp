// Splitting a command line into arguments without a shell, the same way on every host: blanks
// separate, "..." and '...' group, a backslash before a quote character keeps that character.
// Nothing else is special, so a file name or a script value handed in can never add commands,
// redirections or substitutions, and a backslash in a Windows path stays a backslash.
#include <string>
#include <vector>

#include "foundation/os/os_host.h"

std::vector<std::string> os_split_command(const char *command)
{
    std::vector<std::string> arguments;
    if (!command)
        return arguments;
    std::string current;
    bool in_argument = false;
    char quote = 0;
    for (const char *p = command; *p; p++) {
        char c = *p;
        if (c == '\\' && (p[1] == '"' || p[1] == '\'')) {
            current += *++p;
            in_argument = true;
        } else if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_argument = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_argument)
                arguments.push_back(current);
            current.clear();
            in_argument = false;
        } else {
            current += c;
            in_argument = true;
        }
    }
    if (in_argument)
        arguments.push_back(current);
    return arguments;
}

// The rules the Microsoft C runtime splits its command line by: the program name ends at the
// first blank, or at the closing quote when it starts with one (no escapes in it); in the
// arguments, 2n backslashes before a quote stand for n backslashes and the quote opens or
// closes a quoted part, 2n+1 for n backslashes and a literal quote; other backslashes are
// themselves; inside quotes "" is a literal quote.
std::vector<std::string> os_split_windows_command(const char *command)
{
    std::vector<std::string> arguments;
    if (!command)
        return arguments;
    const char *p = command;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (blank(*p))
        p++;
    if (!*p)
        return arguments;
    std::string program;
    if (*p == '"') {
        for (p++; *p && *p != '"'; p++)
            program += *p;
        if (*p)
            p++;
    } else {
        for (; *p && !blank(*p); p++)
            program += *p;
    }
    arguments.push_back(program);
    for (;;) {
        while (blank(*p))
            p++;
        if (!*p)
            break;
        std::string current;
        bool quoted = false;
        while (*p && (quoted || !blank(*p))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') {
                    backslashes++;
                    p++;
                }
                if (*p == '"') {
                    current.append(backslashes / 2, '\\');
                    if (backslashes % 2) {
                        current += '"';
                        p++;
                    }
                } else {
                    current.append(backslashes, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    current += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    p++;
                }
            } else {
                current += *p++;
            }
        }
        arguments.push_back(current);
    }
    return arguments;
}
