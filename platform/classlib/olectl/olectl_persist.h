// The version exchange of a control's persistence: a control that persists no property still
// stores its version, so a later version can tell what an older one wrote. The stream form is
// the version word, major in the high 16 bits, as four little-endian bytes; the property-bag
// form is the value "_Version", which containers hand over as a number or as its decimal text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char kOlectlVersionName[] = "_Version";

constexpr std::uint32_t olectl_version_word(int major, int minor)
{
    return static_cast<std::uint32_t>(major & 0xFFFF) << 16 | static_cast<std::uint32_t>(minor & 0xFFFF);
}

std::array<std::uint8_t, 4> olectl_version_bytes(std::uint32_t version);
// False (the version untouched) for fewer than four bytes.
bool olectl_version_read(const std::uint8_t *data, std::size_t size, std::uint32_t *version);
// A bag's text: decimal digits only, within 32 bits; false otherwise.
bool olectl_version_parse(const std::string &text, std::uint32_t *version);
