// The script constant table: the names of the runtime's numbers that KSL expressions may use
// (property ids, message numbers, key codes, colours, ...), each with its value as text, sorted
// by name in byte order for a binary search.
//
// The names are listed in calc_const_rows.inc, and every value comes from the public headers
// of the runtime where they define it, at compile time, so the table follows the code that owns
// each number and cannot drift from it. Every header of include/vnt is included (the build lists
// them). The rows say:
//   KSL_HEADER(NAME)        the header's constant (a macro or an enumerator) must exist;
//   KSL_KEY(NAME, expr)     a key of a numbered family, made by the header's family macro;
//   KSL_CONST(NAME, value)  the header's macro when there is one, else the value given, which
//                           stands in until the owning subsystem defines the name. A header
//                           that declares such a name as an enumerator makes it ambiguous and
//                           stops the build: the row then becomes KSL_HEADER;
//   KSL_WORD(NAME, "text")  the few constants whose value is a word.
namespace ksl_fallback {
#define KSL_CONST(name, value) constexpr long long name = value;
#define KSL_HEADER(name)
#define KSL_KEY(name, value)
#define KSL_WORD(name, word)
#include "ksl/calc/calc_const_rows.inc"
#undef KSL_CONST
#undef KSL_HEADER
#undef KSL_KEY
#undef KSL_WORD
} // namespace ksl_fallback

#include <array>
#include <cstring>

#include "vnt_all_headers.h"

namespace {

// The decimal text of a number, made at compile time.
template <long long V>
struct Decimal {
    static constexpr std::array<char, 24> make()
    {
        std::array<char, 24> text{};
        unsigned long long magnitude = V < 0 ? 0ULL - static_cast<unsigned long long>(V)
                                             : static_cast<unsigned long long>(V);
        char digits[24] = {};
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        int at = 0;
        if (V < 0)
            text[at++] = '-';
        while (count)
            text[at++] = digits[--count];
        return text;
    }
    static constexpr std::array<char, 24> text = make();
};

using namespace ksl_fallback;

const KslConstant constants[] = {
#define KSL_CONST(name, value) {#name, Decimal<static_cast<long long>(name)>::text.data()},
#define KSL_HEADER(name) {#name, Decimal<static_cast<long long>(name)>::text.data()},
#define KSL_KEY(name, value) {#name, Decimal<static_cast<long long>(value)>::text.data()},
#define KSL_WORD(name, word) {#name, word},
#include "ksl/calc/calc_const_rows.inc"
#undef KSL_CONST
#undef KSL_HEADER
#undef KSL_KEY
#undef KSL_WORD
};

constexpr int kCount = static_cast<int>(sizeof constants / sizeof constants[0]);
constexpr size_t kNameLimit = 100;

} // namespace

extern "C" const char *ksl_const_lookup(const char *name)
{
    if (!name || std::strlen(name) >= kNameLimit)
        return nullptr;
    int low = 0;
    int high = kCount - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int order = std::strcmp(name, constants[middle].name);
        if (order == 0)
            return constants[middle].value;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

extern "C" const KslConstant *ksl_const_table(int *count)
{
    if (count)
        *count = kCount;
    return constants;
}
