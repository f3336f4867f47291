// The primitives of the transaction-state stream: one-byte tags, hex integers led by a digit
// that gives their length and sign, texts led by their length (-1: no text).
#include "tm/export/tm_export_stream.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Upper-case digits are refused, and the -1 of a failed byte() comes back as -1 too.
int hex_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// The routine may move fewer bytes than asked; the loop goes on from there. The first failure is
// kept in ok_, after which nothing more reaches the stream.
bool TmStreamWriter::put(const char *bytes, int count)
{
    if (!ok_ || !write_)
        return ok_ = false;
    while (count > 0) {
        int moved = write_(stream_, const_cast<char *>(bytes), count);
        if (moved <= 0)
            return ok_ = false;
        bytes += moved;
        count -= moved;
    }
    return true;
}

bool TmStreamWriter::tag(char tag) { return put(&tag, 1); }

bool TmStreamWriter::integer(long long value)
{
    bool negative = value < 0;
    // Subtracting as unsigned also covers the lowest long long, whose negation would overflow.
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    // Keeps n to at most 8, so digits has room and n - 1 fits the head's low three bits. 26
    // becomes 11a, -1 becomes 81 and 0 becomes 00.
    if (magnitude > 0xffffffffull)
        return ok_ = false;
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kHex[magnitude & 0xf];
        magnitude >>= 4;
    } while (magnitude);
    char out[9];
    out[0] = kHex[(n - 1) | (negative ? 8 : 0)];
    for (int i = 0; i < n; i++)
        out[1 + i] = digits[n - 1 - i];
    return put(out, n + 1);
}

bool TmStreamWriter::text(const std::optional<std::string> &text)
{
    // An absent text is written as 81, an empty one as 00 and abc as 03abc.
    if (!text)
        return integer(-1);
    if (text->size() > 0xffffffffull || !integer(static_cast<long long>(text->size())))
        return ok_ = false;
    return text->empty() || put(text->data(), static_cast<int>(text->size()));
}

int TmStreamReader::byte()
{
    unsigned char c = 0;
    if (!read_ || read_(stream_, reinterpret_cast<char *>(&c), 1) != 1)
        return -1;
    return c;
}

int TmStreamReader::tag()
{
    // -2 means nothing is held back; -1 cannot serve, being the end-of-stream answer that may
    // itself be unread.
    if (pending_ != -2) {
        int tag = pending_;
        pending_ = -2;
        return tag;
    }
    return byte();
}

bool TmStreamReader::integer(long long *value)
{
    // The head comes through tag(), so that an unread byte is used; the digits after it come
    // straight from the stream. The result is stored only on success.
    int head = hex_value(tag());
    if (head < 0)
        return false;
    int digits = (head & 7) + 1;
    unsigned long long magnitude = 0;
    for (int i = 0; i < digits; i++) {
        int digit = hex_value(byte());
        if (digit < 0)
            return false;
        magnitude = magnitude << 4 | static_cast<unsigned>(digit);
    }
    *value = (head & 8) ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

bool TmStreamReader::text(std::optional<std::string> *text, std::size_t max)
{
    long long length = 0;
    if (!integer(&length))
        return false;
    if (length == -1) {
        text->reset();
        return true;
    }
    text->emplace();
    if (length < 1)
        return true;
    // Refused before any byte of the text is read.
    if (static_cast<unsigned long long>(length) > max)
        return false;
    // Read as the bytes come: a stream cut short never makes the whole length be allocated.
    char chunk[4096];
    long long left = length;
    while (left > 0) {
        int want = left < static_cast<long long>(sizeof chunk) ? static_cast<int>(left) : static_cast<int>(sizeof chunk);
        int moved = read_ ? read_(stream_, chunk, want) : 0;
        // A count above want cannot be true of this buffer, so it is refused and not appended.
        if (moved <= 0 || moved > want)
            return false;
        (*text)->append(chunk, static_cast<std::size_t>(moved));
        left -= moved;
    }
    return true;
}
