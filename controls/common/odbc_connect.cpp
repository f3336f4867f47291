// Connect-text values and lower case.
#include "controls/common/odbc_connect.h"

std::string odbc_connect_value(const std::string &value)
{
    if (value.find_first_of(";{}") == std::string::npos)
        return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    return quoted + "}";
}

// Windows-1252: ASCII letters, the accented capitals 0xC0-0xDE but the multiplication sign, and
// the four capitals in 0x80-0x9F.
std::string odbc_lower_case(std::string text)
{
    for (char &c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = static_cast<char>(u + 0x20);
        else if (u == 0x8A || u == 0x8C || u == 0x8E)
            c = static_cast<char>(u + 0x10);
        else if (u == 0x9F)
            c = static_cast<char>(0xFF);
    }
    return text;
}
