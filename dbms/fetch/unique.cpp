// UNIQUE and SUPREPS: the column numbers and names whose repeated values are suppressed. A
// cursor's lists are read when its buffers are set up, so a change applies from the next
// execution or CONTINUE on.
#include <cctype>
#include <cstdlib>
#include <forward_list>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_unique.h"
#include "dbms/statement/dm_statement_internal.h"
#include "vnt/sm_messages.h"

namespace {

// Owned by the cursor through its unique pointer and released by dm_unique_free. A name of "*"
// stands for all columns.
struct UniqueLists {
    std::forward_list<int> numbers;
    std::forward_list<std::string> names;
};

// Consulted only in DBI4-compatible mode, where it applies whichever cursor is current. It holds
// numbers, never names.
std::forward_list<int> process_numbers;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

UniqueLists *lists_of(const DmCursor *cursor)
{
    return cursor ? static_cast<UniqueLists *>(cursor->unique) : nullptr;
}

// Splits at commas; blanks around an entry are skipped.
template <typename Each> void each_entry(const std::string &text, Each each)
{
    size_t at = 0;
    // The end itself is included, so a trailing comma yields one last empty entry: "1, 3," gives
    // "1", "3" and "". Callers have to cope with empty entries.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        std::string entry = text.substr(at, comma - at);
        size_t first = 0;
        while (first < entry.size() && is_blank(entry[first]))
            first++;
        size_t last = entry.size();
        while (last > first && is_blank(entry[last - 1]))
            last--;
        each(entry.substr(first, last - first));
        at = comma + 1;
    }
}

bool starts_with_digit(const std::string &entry)
{
    // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
    return !entry.empty() && std::isdigit(static_cast<unsigned char>(entry[0]));
}

// An identifier or occurrence token of at most 31 characters; empty when none can be read.
std::string identifier(const std::string &entry)
{
    size_t n = 0;
    while (n < entry.size() && !is_blank(entry[n]) && entry[n] != ',')
        n++;
    // A name that is too long is dropped whole, not cut, since a shortened one could match another
    // column.
    if (n == 0 || n > DM_NAME_MAX)
        return std::string();
    return entry.substr(0, n);
}

} // namespace

// Clearing the pointer makes a second call harmless and lets dm_unique start with new lists.
void dm_unique_free(DmCursor *cursor)
{
    delete lists_of(cursor);
    if (cursor)
        cursor->unique = nullptr;
}

void dm_supreps_forget() { process_numbers.clear(); }

// Each call replaces the current cursor's lists rather than adding to them, and blank or null text
// removes them. For "2, name" column 2 goes to the numbers and "name" to the names.
int dm_unique(const char *text)
{
    DmEngine *e = dm_current_engine();
    DmCursor *cursor = e ? e->cur_cursor : nullptr;
    if (!cursor)
        return DM_NO_CURSOR;
    std::string rest = text ? text : "";
    size_t first = 0;
    while (first < rest.size() && is_blank(rest[first]))
        first++;
    rest.erase(0, first);
    while (!rest.empty() && is_blank(rest.back()))
        rest.pop_back();
    if (rest.empty()) {
        dm_unique_free(cursor);
        return 0;
    }
    try {
        UniqueLists *lists = lists_of(cursor);
        if (!lists) {
            // Attached to the cursor before it is filled, so that the handler below can release it
            // if a later allocation fails.
            lists = new UniqueLists;
            cursor->unique = lists;
        } else {
            lists->numbers.clear();
            lists->names.clear();
        }
        if (rest == "*") {
            lists->names.push_front("*");
            return 0;
        }
        // An entry that starts with a digit is only ever tried as a number, never as a name. Empty
        // entries are dropped because identifier returns an empty string for them.
        each_entry(rest, [lists](const std::string &entry) {
            if (starts_with_digit(entry)) {
                // A number past an int names no column: it is passed over.
                if (int number = 0; dm_read_int(entry, &number))
                    lists->numbers.push_front(number);
            } else {
                std::string name = identifier(entry);
                if (!name.empty())
                    lists->names.push_front(name);
            }
        });
    } catch (const std::bad_alloc &) {
        // A partly filled list is not kept: after a failure the cursor suppresses nothing.
        dm_unique_free(cursor);
        return SM_MALLOC;
    }
    return 0;
}

// Outside DBI4-compatible mode this is the same as dm_unique. In that mode it replaces the
// process-wide list and needs no cursor; blank text just leaves the list empty.
int dm_supreps(const char *text)
{
    if (!dm_dbi4_mode())
        return dm_unique(text);
    process_numbers.clear();
    std::string rest = text ? text : "";
    if (rest.find_first_not_of(" \t\r\n") == std::string::npos)
        return 0;
    try {
        each_entry(rest, [](const std::string &entry) {
            // Entries that are not numbers, "*" among them, are ignored here.
            if (int number = 0; starts_with_digit(entry) && dm_read_int(entry, &number))
                process_numbers.push_front(number);
        });
    } catch (const std::bad_alloc &) {
        process_numbers.clear();
        return SM_MALLOC;
    }
    return 0;
}

// Answers 1 or 0 for a column by its number or name. The mode decides which lists count; the two
// kinds are never combined.
int dm_column_unique(const char *name, int number)
{
    if (dm_dbi4_mode()) {
        for (int n : process_numbers)
            if (n == number)
                return 1;
        return 0;
    }
    DmEngine *e = dm_current_engine();
    // The cursor is not a parameter, so the caller must have made the right one current on the
    // current engine.
    const UniqueLists *lists = lists_of(e ? e->cur_cursor : nullptr);
    if (!lists)
        return 0;
    for (int n : lists->numbers)
        if (n == number)
            return 1;
    for (const std::string &s : lists->names)
        if (s == "*" || (name && s == name))
            return 1;
    return 0;
}
