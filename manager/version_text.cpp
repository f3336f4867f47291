// Version text: the release of the runtime's script interface (major 4, minor 6, no suffix),
// which is what scripts read, not the build's own version number.
#include "manager/version_text.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMajor = 4;
constexpr int kMinor = 6;
constexpr const char *kSuffix = "";

char version_text[SM_VERSION_TEXT_MAX + 1];

} // namespace

const char *sm_version_text(void)
{
    if (!version_text[0])
        std::snprintf(version_text, sizeof version_text, "%d.%d%s", kMajor, kMinor, kSuffix);
    return version_text;
}

void sm_version_text_set(const char *text)
{
    size_t length = text ? strnlen(text, SM_VERSION_TEXT_MAX) : 0;
    std::memcpy(version_text, text ? text : "", length);
    version_text[length] = '\0';
}
