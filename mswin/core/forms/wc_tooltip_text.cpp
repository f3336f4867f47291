// Tooltip texts with "%N" line breaks, joined into a bounded buffer.
#include "mswin/core/forms/wc_tooltip_text.h"

#include <cstring>
#include <string>

int wc_tooltip_text_join(const char *text, char *out, size_t size, int *has_breaks)
{
    if (has_breaks)
        *has_breaks = 0;
    if (!out || size == 0)
        return 0;
    out[0] = '\0';
    if (!text || !*text)
        return 0;
    std::string joined;
    size_t last_line_end = std::string::npos; // length of the text up to the last whole line
    int lines = 1, lines_at_end = 0;
    for (const char *at = text; *at; at++) {
        if (at[0] == '%' && at[1] == 'N') {
            if (has_breaks)
                *has_breaks = 1;
            if (joined.size() < size) {
                last_line_end = joined.size();
                lines_at_end = lines;
            }
            joined += "\r\n";
            lines++;
            at++;
            continue;
        }
        joined += *at;
    }
    if (joined.size() < size) {
        std::memcpy(out, joined.c_str(), joined.size() + 1);
        return lines;
    }
    if (last_line_end == std::string::npos || last_line_end == 0) {
        // The first line alone is too long: as much of it as fits.
        std::memcpy(out, joined.data(), size - 1);
        out[size - 1] = '\0';
        return 1;
    }
    std::memcpy(out, joined.data(), last_line_end);
    out[last_line_end] = '\0';
    return lines_at_end;
}
