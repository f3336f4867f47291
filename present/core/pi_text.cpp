// Texts for the driver (see pi_text.h).
#include "present/core/pi_text.h"

#include "vnt/sm_memory.h"
#include "vnt/sm_setup.h"

#include <cstring>

namespace {

// The longest text that goes to the scratch buffer; with its terminator it fills 255 bytes, and a
// text of 255 characters already takes the long buffer.
constexpr std::size_t kScratchLimit = 254;

// The buffer of long translations, grown to the longest text seen.
char *long_buffer;
std::size_t long_capacity;

} // namespace

const char *pi_xlate_str(int table, const char *text)
{
    if (!text || (table != 0 && table != 1))
        return text;
    const unsigned char *map = sm_xlate_get(table);
    if (!map)
        return text;
    const std::size_t length = std::strlen(text);
    char *out;
    if (length <= kScratchLimit) {
        out = sm_scratch_buf();
    } else {
        // The capacity counts the terminator, so 300 characters need 301 bytes. The old buffer is
        // freed only once the new one exists, so a failed request keeps it.
        if (length + 1 > long_capacity) {
            auto *grown = static_cast<char *>(sm_fmalloc(length + 1));
            if (!grown)
                return text; // untranslated rather than nothing
            sm_ffree(long_buffer);
            long_buffer = grown;
            long_capacity = length + 1;
        }
        out = long_buffer;
    }
    // Without the unsigned cast, bytes from 128 up could index before the table.
    for (std::size_t i = 0; i < length; i++)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
    out[length] = '\0';
    return out;
}

const char *pi_screen_file_extension() { return sm_soption(SO_FEXTENSION, nullptr); }
