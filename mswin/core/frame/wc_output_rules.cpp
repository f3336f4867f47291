// The output window's formatting, line ends and trimming.
#include "mswin/core/frame/wc_output_rules.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

bool wc_output_format(std::string &out, const char *format, va_list args)
{
    out.clear();
    if (!format)
        return false;
    for (std::size_t n = 1; n < (1u << 20); n++) {
        const std::size_t size = WC_OUTPUT_PENDING_SIZE * n + 1;
        std::vector<char> buffer;
        try {
            buffer.resize(size);
        } catch (const std::bad_alloc &) {
            return false;
        }
        va_list copy;
        va_copy(copy, args);
        const int needed = std::vsnprintf(buffer.data(), size, format, copy);
        va_end(copy);
        if (needed >= 0 && static_cast<std::size_t>(needed) < size) {
            out.assign(buffer.data(), static_cast<std::size_t>(needed));
            return true;
        }
        // C99 tells the length it needs: go there at once rather than step by step.
        if (needed >= 0)
            n = std::max<std::size_t>(n, static_cast<std::size_t>(needed) / WC_OUTPUT_PENDING_SIZE);
    }
    return false;
}

void WcOutputPending::put(const char *chars, std::size_t count)
{
    // Flushing at 510 leaves room for a line end's two characters, which stay together.
    if (pending_.size() >= WC_OUTPUT_PENDING_FLUSH_AT && flush_ && flush_(pending_))
        pending_.clear();
    if (pending_.size() + count > WC_OUTPUT_PENDING_SIZE)
        return; // the control refused the text: keep what is there rather than overrun
    pending_.append(chars, count);
}

void WcOutputPending::append(const char *text)
{
    if (!text)
        return;
    for (const char *p = text; *p; p++) {
        const char c = *p;
        if (c == '\n') {
            if (last_was_cr_) {
                last_was_cr_ = false; // the LF of a CRLF: its line end is in already
                continue;
            }
            put("\r\n", 2);
        } else if (c == '\r') {
            put("\r\n", 2);
            last_was_cr_ = true;
            continue;
        } else {
            put(&c, 1);
        }
        last_was_cr_ = false;
    }
}

std::size_t wc_output_trim_count(std::size_t text_length, std::size_t pending_count)
{
    std::size_t count = std::max(text_length / 5, pending_count + 1);
    return std::min(count, text_length);
}
