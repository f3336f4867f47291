// The delivery record of a cursor (made on first use, freed with the cursor), the names and
// formats the sub-command lists give result columns, and rows formatted as lines for a TEE
// file or a CATQUERY target.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "dbms/fetch/dm_fetch.h"
#include "dbms/subcmd/dm_subcmd.h"
#include "screen/field/field_ref.h"
#include "vnt/sm_os.h"

namespace {

// Longest line add_piece will build, not counting any line ending; a line of exactly 1023
// characters is still accepted.
constexpr std::size_t kLineMax = 1023;

// The text of one value for a line: numbers by their C type, text as stored.
std::string value_text(const DmColumn *c, int row)
{
    // A negative indicator marks the row's value as null; it prints as an empty cell that
    // add_piece then fills with blanks.
    if (c->nulls && c->nulls[row] < 0)
        return "";
    if (!c->values || c->stride <= 0)
        return "";
    // Rows lie stride bytes apart in one buffer, so with a stride of 8 row 3 starts at byte 24.
    // The row is not checked against the buffer's size; the caller must pass one that was fetched.
    const char *v = c->values + static_cast<long>(row) * c->stride;
    char number[64];
    // Only the low five bits choose the C type. The numbers are copied out with memcpy because the
    // char buffer need not be aligned for them.
    switch (c->fetch_type & 0x1f) {
    case 3: case 6: {
        int i;
        std::memcpy(&i, v, sizeof i);
        std::snprintf(number, sizeof number, "%d", i);
        return number;
    }
    case 4: {
        unsigned u;
        std::memcpy(&u, v, sizeof u);
        std::snprintf(number, sizeof number, "%u", u);
        return number;
    }
    case 5: {
        short s;
        std::memcpy(&s, v, sizeof s);
        std::snprintf(number, sizeof number, "%d", s);
        return number;
    }
    case 8: {
        double x;
        std::memcpy(&x, v, sizeof x);
        // %g keeps six significant digits, so 1234567.0 comes out as 1.23457e+06.
        std::snprintf(number, sizeof number, "%g", x);
        return number;
    }
    case 7: {
        float x;
        std::memcpy(&x, v, sizeof x);
        std::snprintf(number, sizeof number, "%g", static_cast<double>(x));
        return number;
    }
    // Text that fills its whole stride may have no terminator, so the length is bounded by the
    // stride.
    default: return std::string(v, strnlen(v, c->stride));
    }
}

// Appends one piece padded or cut to its width; false when the line is full.
bool add_piece(std::string &line, const std::string &piece, int width, const std::string &separator,
               bool first)
{
    // With width 5, "abc" becomes "abc" plus two blanks and "abcdefg" becomes "abcde". A width of
    // zero or less gives an empty cell, though its separator is still added.
    std::string cell = piece.substr(0, width > 0 ? width : 0);
    cell.resize(width > 0 ? width : 0, ' ');
    std::string next = (first ? "" : separator) + cell;
    // A piece goes in whole or not at all: at 1020 characters, a two-character separator and a
    // width of 5 would make 1027, so the line stays as it was.
    if (line.size() + next.size() > kLineMax)
        return false;
    line += next;
    return true;
}

} // namespace

DmDelivery *dm_delivery(DmCursor *cursor)
{
    if (!cursor)
        return nullptr;
    if (!cursor->delivery)
        cursor->delivery = new (std::nothrow) DmDelivery;
    return static_cast<DmDelivery *>(cursor->delivery);
}

void dm_delivery_free(DmCursor *cursor)
{
    if (!cursor)
        return;
    // The columns hang on the cursor, not on the record, so they are freed even when no record was
    // ever made.
    dm_free_columns(cursor->columns);
    cursor->columns = nullptr;
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    if (!d)
        return;
    // The output and the store live in the record, so both must be closed before it is deleted.
    dm_output_off(cursor);
    dm_store_close(cursor);
    delete d;
    cursor->delivery = nullptr;
}

void dm_delivery_reset(DmCursor *cursor)
{
    if (!cursor)
        return;
    dm_free_columns(cursor->columns);
    cursor->columns = nullptr;
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    if (!d)
        return;
    // Only the counters of the last execution are cleared; start_row, first_occ, max_rows, the
    // alias and format lists and the TEE settings stay for the next statement.
    d->start_occ = d->rows_wanted = d->rows_per_fetch = d->rows_total = 0;
    d->targets_cleared = false;
    dm_store_empty(cursor);
}

std::string dm_column_target_name(DmCursor *cursor, const DmColumn *column, int number)
{
    const std::vector<DmAliasEntry> &list = dm_alias_list(cursor);
    // Entries by number are searched first, so they win over entries by name wherever they stand
    // in the list; within each pass the first match wins. If column 2 is called "city", an entry
    // for number 2 beats one for "city".
    for (const DmAliasEntry &a : list)
        if (a.column.empty() && a.number == number)
            return a.target;
    for (const DmAliasEntry &a : list)
        if (!a.column.empty() && a.column == column->name)
            return a.target;
    return column->name;
}

std::string dm_column_format(DmCursor *cursor, const DmColumn *column, int number)
{
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    if (!d)
        return "";
    // Same precedence as in dm_column_target_name, but without a match the result is empty, not
    // the column name.
    for (const DmAliasEntry &a : d->formats)
        if (a.column.empty() && a.number == number)
            return a.target;
    for (const DmAliasEntry &a : d->formats)
        if (!a.column.empty() && a.column == column->name)
            return a.target;
    return "";
}

std::string dm_row_line(DmCursor *cursor, int row)
{
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    std::string separator = d && d->has_separator ? d->tee_separator : "  ";
    std::string line;
    int number = 0;
    for (const DmColumn *c = cursor->columns; c; c = c->next, number++) {
        // Here number counts from 0, as an index into tee_widths. Columns beyond that list use
        // their own display width: with two widths given, the third column falls back.
        int width = d && number < static_cast<int>(d->tee_widths.size()) ? d->tee_widths[number]
                                                                        : c->display_width;
        // The first column that does not fit ends the line, so later ones are dropped even if they
        // are narrow enough.
        if (!add_piece(line, value_text(c, row), width, separator, number == 0))
            break;
    }
    return line;
}

std::string dm_heading_line(DmCursor *cursor, bool rule)
{
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    std::string separator = d && d->has_separator ? d->tee_separator : "  ";
    std::string line;
    int number = 0;
    for (const DmColumn *c = cursor->columns; c; c = c->next, number++) {
        // Widths are chosen exactly as in dm_row_line, so that headings and rules line up with the
        // rows below them.
        int width = d && number < static_cast<int>(d->tee_widths.size()) ? d->tee_widths[number]
                                                                        : c->display_width;
        std::string piece = rule ? std::string(width > 0 ? width : 0, '-') : std::string(c->name);
        if (!add_piece(line, piece, width, separator, number == 0))
            break;
    }
    return line;
}

std::FILE *dm_create_new_file(const char *name, std::string *path)
{
    const char *expanded = sm_path_expand(name);
    if (!expanded || !*expanded)
        return nullptr;
    std::string host = expanded;
    // O_EXCL: an existing file is never truncated, whatever name the statement text gave.
    int flags = O_RDWR | O_CREAT | O_EXCL;
#ifdef O_BINARY
    // Without binary mode, Windows would translate line ends and file offsets would no longer
    // match the bytes written.
    flags |= O_BINARY;
#endif
#ifdef O_CLOEXEC
    // Keeps programs started by this process from inheriting the descriptor.
    flags |= O_CLOEXEC;
#endif
    int descriptor = open(host.c_str(), flags, 0666);
    if (descriptor < 0)
        return nullptr;
    // From here the stream owns the descriptor, and the caller closes both with fclose.
    std::FILE *file = fdopen(descriptor, "w+b");
    if (!file) {
        close(descriptor);
        // The file was made just above, so it is removed again; left behind, it would make the
        // next attempt under this name fail on O_EXCL.
        std::remove(host.c_str());
        return nullptr;
    }
    if (path)
        *path = host;
    return file;
}
