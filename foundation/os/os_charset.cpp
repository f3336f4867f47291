// The host-neutral half of the conversions at the edge (os_charset.h): the Windows-1252 table
// and the environment read through the conversion. The conversions themselves are the host's
// (posix/, win32/).
#include "foundation/os/os_charset.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Windows-1252 0x80-0x9f in Unicode; 0 where the set defines no character.
constexpr unsigned kHigh[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

} // namespace

unsigned os_cp1252_code_point(unsigned char c)
{
    if (c < 0x80 || c >= 0xa0)
        return c;
    return kHigh[c - 0x80] ? kHigh[c - 0x80] : c;
}

int os_cp1252_from_code_point(unsigned code)
{
    if (code < 0x80 || (code >= 0xa0 && code <= 0xff))
        return static_cast<int>(code);
    for (int i = 0; i < 32; i++)
        if (kHigh[i] == code || (kHigh[i] == 0 && code == 0x80u + i))
            return 0x80 + i;
    return -1;
}

const char *os_getenv(const char *name)
{
    const char *value = name ? std::getenv(name) : nullptr;
    if (!value || os_charset_is_runtime_set())
        return value;
    bool plain = true;
    for (const char *p = value; *p && plain; p++)
        plain = static_cast<unsigned char>(*p) < 0x80;
    if (plain)
        return value;
    // One converted copy per name, replaced at each call: the environment may change between.
    static std::map<std::string, std::string> converted;
    std::string &kept = converted[name];
    kept = os_text_from_system(value);
    return kept.c_str();
}
