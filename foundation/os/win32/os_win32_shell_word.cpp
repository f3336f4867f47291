// Values written into a text for "cmd.exe /c" (os_shell_word): a value goes in double quotes,
// where cmd.exe leaves & | < > ( ) ^ alone; a trailing run of backslashes is doubled before the
// closing quote so that the program's argument parser keeps it. cmd.exe has no way to quote a
// double quote or a percent sign (variables expand even inside quotes) nor a line break, so a
// value holding one is refused, as is a place the designer's own double quotes close right
// after a value ending in a backslash.
#include <string>

#include "foundation/os/os_host.h"

namespace {

bool quoted_at_end(const std::string &text)
{
    bool quoted = false;
    for (char c : text)
        if (c == '"')
            quoted = !quoted;
    return quoted;
}

} // namespace

bool os_shell_word(const std::string &text, const std::string &after, const std::string &value,
                   std::string &out)
{
    out.clear();
    if (value.find_first_of("\"%\r\n") != std::string::npos)
        return false;
    std::size_t end = value.size();
    while (end > 0 && value[end - 1] == '\\')
        end--;
    if (quoted_at_end(text)) {
        if (end < value.size() && !after.empty() && after[0] == '"')
            return false;
        out = value;
        return true;
    }
    out = '"' + value.substr(0, end);
    out.append(2 * (value.size() - end), '\\');
    out += '"';
    return true;
}
