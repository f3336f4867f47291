// Decisions of the output window that need no window system: formatting a text of any length,
// the pending buffer that collects characters with one line end ("\r\n") for every CR, LF or
// CRLF, and how much of the oldest text goes when the edit control runs out of space.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>

// The pending buffer's size; it is flushed before a character once it holds this many less two.
constexpr std::size_t WC_OUTPUT_PENDING_SIZE = 512;
constexpr std::size_t WC_OUTPUT_PENDING_FLUSH_AT = 510;

// Formats in buffers of 512 x n + 1 bytes, n = 1, 2, ..., until the whole text fits (C99's
// vsnprintf answers the length it needed, older ones a negative length: both mean grow). false
// when formatting fails for good or memory runs out.
bool wc_output_format(std::string &out, const char *format, va_list args);

// The pending characters of the output window. A CR not followed by LF, and an LF not preceded
// by CR, each become "\r\n"; a CRLF split over two appends is kept as one line end.
class WcOutputPending {
public:
    // Called with the pending text when the buffer is full; answers true when it took the text
    // (the buffer is then emptied), false to keep it (further characters are then dropped
    // beyond the buffer's size rather than overrun it).
    using Flush = std::function<bool(const std::string &text)>;
    explicit WcOutputPending(Flush flush) : flush_(std::move(flush)) {}
    void append(const char *text);
    const std::string &text() const { return pending_; }
    // Empties the buffer once the text was taken.
    void taken() { pending_.clear(); }

private:
    void put(const char *chars, std::size_t count);
    Flush flush_;
    std::string pending_;
    bool last_was_cr_ = false;
};

// The characters deleted from the front of the edit control's text when it ran out of space: a
// fifth of its length, at least the pending count plus one, at most the whole text.
std::size_t wc_output_trim_count(std::size_t text_length, std::size_t pending_count);
