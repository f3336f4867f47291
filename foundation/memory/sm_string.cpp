// String helpers, name tables and the string-to-long parser.
//
// sm_name_cmp is the comparison used for screen, field and object names everywhere; it
// follows behaviour option 26 at the moment of the call, so a script can change it at run time.
#include "vnt/sm_memory.h"

#include <cstdint>
#include <cstring>

#include "vnt/sm_options.h"

namespace {

// The C locale's space class, whatever locale the process runs in.
bool is_c_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int fold_upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

} // namespace

extern "C" {

const char *sm_skip_space(const char *text)
{
    if (!text)
        return nullptr;
    while (is_c_space(static_cast<unsigned char>(*text)))
        text++;
    return text;
}

int sm_nistrcmp(const char *a, const char *b, int n)
{
    int difference = 0;
    for (long i = 0; n < 0 || i < n; i++) {
        int ca = fold_upper(static_cast<unsigned char>(a[i]));
        int cb = fold_upper(static_cast<unsigned char>(b[i]));
        difference = ca - cb;
        if (difference != 0 || cb == 0)
            break;
    }
    return difference;
}

int sm_name_cmp(const char *a, const char *b)
{
    if (sm_option(FCASE, SM_OPTION_QUERY) != 0)
        return std::strcmp(a, b);
    return sm_nistrcmp(a, b, 4000);
}

const SmSymRow *sm_symtab_find(const char *name, const SmSymRow *table)
{
    const SmSymRow *row = table;
    if (!name) {
        while (row->name)
            row++;
        return row;
    }
    while (row->name && std::strcmp(row->name, name) != 0)
        row++;
    return row;
}

const SmSymRow *sm_symtab_ifind(const char *name, const SmSymRow *table)
{
    const SmSymRow *row = table;
    if (!name) {
        while (row->name)
            row++;
        return row;
    }
    while (row->name && sm_nistrcmp(row->name, name, -1) != 0)
        row++;
    return row;
}

const SmSymRow *sm_symtab_find_type(int value, const SmSymRow *table)
{
    const SmSymRow *row = table;
    while (row->name && row->value != value)
        row++;
    return row;
}

long sm_stol(const char **cursor, int radix, int *radix_used)
{
    const char *p = sm_skip_space(*cursor);
    if (*p == '\0') {
        *cursor = p;
        if (radix_used)
            *radix_used = radix;
        return 0;
    }
    int sign = 1;
    if (*p == '+') {
        p++;
    } else if (*p == '-') {
        sign = -1;
        p++;
    }
    if (radix == 0 && *p == '0') {
        if (p[1] == 'b' || p[1] == 'B') {
            radix = 2;
            p += 2;
        } else if (p[1] == 'x' || p[1] == 'X') {
            radix = 16;
            p += 2;
        } else {
            p++;
            if (sm_option(OCTAL_SUPPORT, SM_OPTION_QUERY) == 1)
                radix = 8;
        }
    }
    if (radix == 0)
        radix = 10;
    // The parser works in 32 bits and wraps without an overflow check, as stored values expect.
    uint32_t value = 0;
    for (;; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else {
            digit = (c >= 'a' && c <= 'z') ? c - 'a' + 10 : c - 55;
            if (digit < 10)
                break;
        }
        if (digit >= radix)
            break;
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
    }
    *cursor = p;
    if (radix_used)
        *radix_used = radix;
    return static_cast<long>(static_cast<int32_t>(value * static_cast<uint32_t>(sign)));
}

long sm_stol_base(const char **cursor, int radix)
{
    return sm_stol(cursor, radix, nullptr);
}

long sm_stol_check(const char **cursor, int *radix_used)
{
    return sm_stol(cursor, 0, radix_used);
}

} // extern "C"
