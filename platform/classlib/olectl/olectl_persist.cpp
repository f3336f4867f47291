// The version word in its stream and property-bag forms.
#include "platform/classlib/olectl/olectl_persist.h"

// Converts the 32-bit version word to and from four bytes, lowest first, and reads it from decimal
// text. Shifts rather than a memory copy fix the byte order on any machine: 0x00010002 becomes 02
// 00 01 00.
std::array<std::uint8_t, 4> olectl_version_bytes(std::uint32_t version)
{
    return {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8),
            static_cast<std::uint8_t>(version >> 16), static_cast<std::uint8_t>(version >> 24)};
}

bool olectl_version_read(const std::uint8_t *data, std::size_t size, std::uint32_t *version)
{
    if (!data || size < 4)
        return false;
    *version = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
               static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    return true;
}

// Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum, so the range test after
// the loop is reliable. Signs and spaces are refused.
bool olectl_version_parse(const std::string &text, std::uint32_t *version)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    *version = static_cast<std::uint32_t>(value);
    return true;
}
