// OLE DB connection strings read for the stand-in ADO (ado_connect.h).
#include "platform/ado/ado_connect.h"

#include <cctype>
#include <utility>
#include <vector>

namespace {

std::string trimmed(const std::string &text)
{
    // begin and end bound the kept part as a half-open range. Text of blanks alone drives begin up
    // to end, so the second loop does nothing and the result is empty.
    size_t begin = 0, end = text.size();
    // The cast matters: isspace is undefined for negative values, which a plain char holding a
    // non-ASCII byte can have.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        begin++;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        end--;
    return text.substr(begin, end - begin);
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The pairs of the string, keywords in lower case; false when a quoted value is not closed or
// a pair has no "=".
bool read_pairs(const std::string &text, std::vector<std::pair<std::string, std::string>> *pairs)
{
    // Index of the next unread character. Each round of the loop consumes one pair, or one blank
    // run, together with its semicolon.
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        const size_t semicolon = text.find(';', at);
        // A semicolon before the next "=" means this segment has no "=" of its own: in "a;b=c" the
        // semicolon is at 1 and the equals sign at 3, so "a" fails the string.
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            // A run of blanks (or nothing) between two ";" is no pair.
            const size_t end = semicolon == std::string::npos ? text.size() : semicolon;
            if (!trimmed(text.substr(at, end - at)).empty())
                return false;
            // Without a semicolon this lands one past the size, which the loop condition still
            // ends cleanly.
            at = end + 1;
            continue;
        }
        const std::string key = lower(trimmed(text.substr(at, equals - at)));
        at = equals + 1;
        // Blanks go first so that a quote after them is still recognised as opening a quoted
        // value.
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            at++;
        std::string value;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            const char quote = text[at++];
            for (;;) {
                if (at >= text.size())
                    return false;
                if (text[at] == quote) {
                    // A doubled quote stands for one: 'a''b' is read as a'b. Semicolons and equals
                    // signs inside quotes are plain text.
                    if (at + 1 < text.size() && text[at + 1] == quote) {
                        value += quote;
                        at += 2;
                        continue;
                    }
                    at++;
                    break;
                }
                value += text[at++];
            }
            // Only blanks may stand between the closing quote and the semicolon, so 'a' b is
            // refused.
            const size_t end = text.find(';', at);
            if (!trimmed(text.substr(at, end == std::string::npos ? std::string::npos : end - at)).empty())
                return false;
            at = end == std::string::npos ? text.size() : end + 1;
        } else {
            // An unquoted value runs to the next semicolon, and further equals signs belong to it:
            // "k=A=B" gives "A=B".
            const size_t end = text.find(';', at);
            value = trimmed(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        // Repeated keywords are all kept in order; the choice between them is left to the caller.
        pairs->emplace_back(key, value);
    }
    return true;
}

// A value as ODBC takes it: in braces (an inner "}" doubled) when it holds what would end it.
std::string odbc_value(const std::string &value)
{
    // Outer blanks also call for braces, as they could otherwise be lost. An empty value is
    // returned bare.
    if (value.find_first_of(";{}") == std::string::npos && trimmed(value) == value)
        return value;
    // Doubling the inner brace keeps it from closing the value: a}b becomes {a}}b}.
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

} // namespace

bool ado_odbc_connect_string(const std::string &oledb, std::string *odbc, std::string *error)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!read_pairs(oledb, &pairs)) {
        *error = "The connection string cannot be read.";
        return false;
    }
    std::string provider, source, file, user, password, extended;
    // The last occurrence wins, also between synonyms: "DSN=a;Data Source=b" leaves b. A later
    // empty value clears an earlier one.
    for (const auto &[key, value] : pairs) {
        if (key == "provider")
            provider = value;
        else if (key == "data source" || key == "dsn")
            source = value;
        else if (key == "filedsn")
            file = value;
        else if (key == "user id" || key == "uid")
            user = value;
        else if (key == "password" || key == "pwd")
            password = value;
        else if (key == "extended properties")
            extended = value;
    }
    // The provider for ODBC, of any version: "MSDASQL", "MSDASQL.1".
    const std::string name = lower(provider.substr(0, provider.find('.')));
    // With no dot, find gives npos and substr keeps the whole name.
    if (!provider.empty() && name != "msdasql") {
        *error = "Provider cannot be found. It may not be properly installed.";
        return false;
    }
    std::string out;
    if (!file.empty())
        out += "FILEDSN=" + odbc_value(file) + ";";
    if (!source.empty())
        out += "DSN=" + odbc_value(source) + ";";
    if (!user.empty())
        out += "UID=" + odbc_value(user) + ";";
    if (!password.empty())
        out += "PWD=" + odbc_value(password) + ";";
    // Appended without braces because it is itself a list of attributes; braces would turn it into
    // one value. It is not empty here, so back() is valid.
    if (!extended.empty())
        out += extended + (extended.back() == ';' ? "" : ";");
    *odbc = out;
    return true;
}
