// Character classes and case of the Windows-1252 character set, and the terminal layer's
// translation-table slots.
//
// Stored screens and libraries hold Windows-1252 text, so the classes are fixed tables and
// never follow the C locale of the process.
#include "vnt/sm_memory.h"

#include <array>

namespace {

enum : unsigned char { UPPER = 1, LOWER = 2, ALPHA = 4, DIGIT = 8, PUNCT = 16, CNTRL = 32 };

struct CharTables {
    std::array<unsigned char, 256> cls{};
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
};

void pair_case(CharTables &t, int up, int low)
{
    t.cls[up] |= UPPER | ALPHA;
    t.cls[low] |= LOWER | ALPHA;
    t.lower[up] = static_cast<unsigned char>(low);
    t.upper[low] = static_cast<unsigned char>(up);
}

CharTables build_tables()
{
    CharTables t;
    for (int c = 0; c < 256; c++) {
        t.lower[c] = static_cast<unsigned char>(c);
        t.upper[c] = static_cast<unsigned char>(c);
    }
    for (int c = 0; c < 32; c++)
        t.cls[c] |= CNTRL;
    t.cls[127] |= CNTRL;
    for (int c = '0'; c <= '9'; c++)
        t.cls[c] |= DIGIT;
    // Punctuation as the C run time classifies the low byte: printable ASCII that is neither
    // a letter, a digit nor a space.
    for (int c = 33; c < 127; c++)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            t.cls[c] |= PUNCT;
    for (int c = 'A'; c <= 'Z'; c++)
        pair_case(t, c, c + 32);
    pair_case(t, 0x8A, 0x9A); // S caron
    pair_case(t, 0x8C, 0x9C); // OE ligature
    pair_case(t, 0x8E, 0x9E); // Z caron
    pair_case(t, 0x9F, 0xFF); // Y diaeresis
    for (int c = 0xC0; c <= 0xDE; c++)
        if (c != 0xD7) // multiplication sign
            pair_case(t, c, c + 32);
    // Lower-case letters without an upper-case partner in this character set.
    for (int c : {0x83, 0xB5, 0xDF})
        t.cls[c] |= LOWER | ALPHA;
    // Ordinal indicators are letters of neither case.
    for (int c : {0xAA, 0xBA})
        t.cls[c] |= ALPHA;
    return t;
}

const CharTables &tables()
{
    static const CharTables t = build_tables();
    return t;
}

bool has(int c, unsigned char bits)
{
    return (tables().cls[static_cast<unsigned char>(c)] & bits) != 0;
}

const unsigned char *xlate_slots[2];

} // namespace

extern "C" {

int sm_isalpha(int c) { return has(c, ALPHA) ? 1 : 0; }
int sm_isupper(int c) { return has(c, UPPER) ? 1 : 0; }
int sm_islower(int c) { return has(c, LOWER) ? 1 : 0; }
int sm_isalnum(int c) { return has(c, ALPHA | DIGIT) ? 1 : 0; }
int sm_ispunct(int c) { return has(c, PUNCT) ? 1 : 0; }
int sm_iscntrl(int c) { return has(c, CNTRL) ? 1 : 0; }
int sm_tolower(int c) { return tables().lower[static_cast<unsigned char>(c)]; }
int sm_toupper(int c) { return tables().upper[static_cast<unsigned char>(c)]; }

const unsigned char *sm_xlate_table(int slot, const unsigned char *table)
{
    if (slot != XLATE_INPUT && slot != XLATE_OUTPUT)
        return nullptr;
    const unsigned char *previous = xlate_slots[slot];
    xlate_slots[slot] = table;
    return previous;
}

const unsigned char *sm_xlate_get(int slot)
{
    if (slot != XLATE_INPUT && slot != XLATE_OUTPUT)
        return nullptr;
    return xlate_slots[slot];
}

} // extern "C"
