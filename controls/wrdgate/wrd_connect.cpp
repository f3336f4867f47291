// Connection strings, template paths and placeholder names of the word-processor control.
#include "controls/wrdgate/wrd_connect.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "controls/common/odbc_connect.h"

namespace {

// Compares directly instead of calling isspace, so the locale has no influence and a negative char
// is no special case.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Folds A to Z and leaves other bytes alone, so accented letters match only in the same case.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lines the tail up with the end of the text: for "Sales.DSN" and ".dsn" the comparison starts at
// index 9 - 4 = 5. The length test has to come first, as the unsigned subtraction would wrap for a
// shorter text.
bool ends_with_nocase(const std::string &text, const std::string &tail)
{
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); i++)
        if (lower(text[text.size() - tail.size() + i]) != lower(tail[i]))
            return false;
    return true;
}

} // namespace

std::string wrd_trim(const std::string &text)
{
    // The kept text is the half-open range from begin to end. In a blank text begin runs up to
    // end, the second loop does nothing and the result is empty.
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin]))
        begin++;
    while (end > begin && is_space(text[end - 1]))
        end--;
    return text.substr(begin, end - begin);
}

bool wrd_is_file_dsn(const std::string &dsn_name)
{
    return ends_with_nocase(dsn_name, ".dsn");
}

std::string wrd_oledb_value(const std::string &value)
{
    // The empty test comes first because front() and back() are undefined on an empty string.
    const bool edge_space = !value.empty() && (is_space(value.front()) || is_space(value.back()));
    if (!edge_space && value.find_first_of(";\"'=") == std::string::npos)
        return value;
    std::string quoted = "\"";
    // For example, a"b;c becomes "a""b;c": the outer quotes keep the semicolon inside the value,
    // and the doubled one stands for a single quote.
    for (char c : value) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

namespace {

// The password part goes in as given, so the caller has to quote it first. That lets the debug
// form pass an empty text and still show the "Password=" key.
std::string ado_string(const std::string &dsn_name, const std::string &user_name, const std::string &password_part)
{
    return std::string("Provider=MSDASQL.1;Persist Security Info=False;") +
           (wrd_is_file_dsn(dsn_name) ? "FILEDSN=" : "Data Source=") + wrd_oledb_value(dsn_name) +
           ";User ID=" + wrd_oledb_value(user_name) + ";Password=" + password_part;
}

} // namespace

std::string wrd_ado_connection_string(const std::string &dsn_name, const std::string &user_name,
                                      const std::string &password)
{
    return ado_string(dsn_name, user_name, wrd_oledb_value(password));
}

std::string wrd_ado_debug_string(const std::string &dsn_name, const std::string &user_name)
{
    return ado_string(dsn_name, user_name, "");
}

std::string wrd_odbc_connect_string(const std::string &dsn_name, const std::string &user_name,
                                    const std::string &password)
{
    std::string out = wrd_is_file_dsn(dsn_name) ? "FILEDSN=" : "DSN=";
    // Lower-casing applies to the data source alone; the user name and password keep their case.
    out += odbc_connect_value(odbc_lower_case(dsn_name)) + ";APP=Vellumcast;";
    // An empty user name or password drops its whole attribute here, whereas the ADO string keeps
    // both keys with nothing after them.
    if (!user_name.empty())
        out += "UID=" + odbc_connect_value(user_name) + ";";
    if (!password.empty())
        out += "PWD=" + odbc_connect_value(password) + ";";
    return out;
}

std::string wrd_template_path(const std::string &folder, const std::string &name)
{
    std::string path = folder;
    // "C:\T" and "Letter" give "C:\T\Letter.dot"; a folder that already ends in a separator gets
    // no second one.
    if (path.empty() || (path.back() != '\\' && path.back() != '/'))
        path += '\\';
    return path + name + ".dot";
}

void wrd_split_columns(const std::string &list, std::vector<std::string> &out)
{
    out.clear();
    std::string rest = wrd_trim(list);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string name = rest.substr(0, comma);
        // Without a further comma the name above was the whole rest, and emptying it ends the
        // loop.
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        // The test runs before trimming, which matters because the ODBC road pairs names with
        // columns by position. "a, ,,b" gives "a", "" and "b": the blank entry holds a column's
        // place, the empty one does not, so "b" is paired with column 2, counted from 0.
        if (!name.empty())
            out.push_back(wrd_trim(name));
    }
}

std::vector<std::string> wrd_template_items(const std::vector<std::string> &file_names)
{
    std::vector<std::string> items;
    for (const std::string &name : file_names)
        if (ends_with_nocase(name, ".dot"))
            items.push_back(name.substr(0, name.size() - 4));
    // Compares without case, so "alpha" comes before "Beta". Names that differ only in case count
    // as equal, and std::sort promises no order between them.
    std::sort(items.begin(), items.end(), [](const std::string &a, const std::string &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return lower(x) < lower(y); });
    });
    return items;
}

std::vector<std::string> wrd_folder_files(const std::string &folder)
{
    std::string path = folder;
#ifndef _WIN32
    // Outside Windows a backslash is an ordinary character of a file name, so the separators have
    // to be converted before the folder can be opened.
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a folder that cannot be read from throwing: the loop ends, and
    // names gathered before a failed step are still returned.
    for (std::filesystem::directory_iterator it(path.empty() ? "." : path, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec))
            names.push_back(it->path().filename().string());
    return names;
}
