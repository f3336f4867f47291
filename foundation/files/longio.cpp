// Portable integers (module longio): two's complement, most significant byte first. The
// smallest value of each width has no counterpart in the files' history and is written as 0.
#include "vnt/sm_binfile.h"

#include <cstdint>

extern "C" void sm_put_plong(unsigned char *buffer, int offset, long value)
{
    auto word = static_cast<std::int32_t>(value);
    if (word == INT32_MIN)
        word = 0;
    auto bits = static_cast<std::uint32_t>(word);
    for (int i = 0; i < 4; i++)
        buffer[offset + i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
}

extern "C" long sm_get_plong(const unsigned char *buffer, int offset)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; i++)
        bits = (bits << 8) | buffer[offset + i];
    return static_cast<long>(static_cast<std::int32_t>(bits));
}

extern "C" void sm_put_pshort(unsigned char *buffer, int offset, int value)
{
    auto half = static_cast<std::int16_t>(value);
    if (half == INT16_MIN)
        half = 0;
    auto bits = static_cast<std::uint16_t>(half);
    buffer[offset] = static_cast<unsigned char>(bits >> 8);
    buffer[offset + 1] = static_cast<unsigned char>(bits);
}

extern "C" int sm_get_pshort(const unsigned char *buffer, int offset)
{
    auto bits = static_cast<std::uint16_t>((buffer[offset] << 8) | buffer[offset + 1]);
    return static_cast<std::int16_t>(bits);
}
