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
