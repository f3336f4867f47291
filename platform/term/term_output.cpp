// Output to an ECMA-48 terminal (see term_output.h).
//
// Capabilities whose bytes the video file gives are sent as those bytes; the cursor move, the
// rectangle clear and the line span take parameters, written into the capability's text where
// it says "%1" (parameter 1), "%+1" (parameter 1 plus one) and "%%". The screen-mode
// operations are the terminal's own: the alternate screen on entering, the normal screen, a
// visible cursor and plain attributes on leaving.
#include "platform/term/term_output.h"

#include <cstdio>
#include <cstring>

#include "manager/term/video_strings.h"

namespace {

// What leaving screen mode sends; it ends by leaving the alternate screen.
constexpr char kRestore[] = "\x1b(B\x1b[0m\x1b[?25h\x1b[?1006l\x1b[?1002l\x1b[?1049l";
constexpr char kAlternateOff[] = "\x1b[?1049l";

// Windows-1252 0x80-0x9f in Unicode; 0 where the code page has no character.
constexpr unsigned kCp1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

struct LineDrawing {
    unsigned char dec;
    unsigned unicode;
};

constexpr LineDrawing kLineDrawing[] = {
    {'`', 0x25c6}, {'a', 0x2592}, {'f', 0x00b0}, {'g', 0x00b1}, {'j', 0x2518}, {'k', 0x2510},
    {'l', 0x250c}, {'m', 0x2514}, {'n', 0x253c}, {'o', 0x23ba}, {'p', 0x23bb}, {'q', 0x2500},
    {'r', 0x23bc}, {'s', 0x23bd}, {'t', 0x251c}, {'u', 0x2524}, {'v', 0x2534}, {'w', 0x252c},
    {'x', 0x2502}, {'y', 0x2264}, {'z', 0x2265}, {'{', 0x03c0}, {'|', 0x2260}, {'}', 0x00a3},
    {'~', 0x00b7},
};

std::string utf8_of(unsigned code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
    return out;
}

const char kDefaultMove[] = "\x1b[%+1;%+2H";
constexpr int kLineDrawingSet = 1;

} // namespace

std::string term_cp1252_to_utf8(unsigned char c)
{
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    if (c < 0xa0) {
        unsigned code = kCp1252High[c - 0x80];
        return code ? utf8_of(code) : std::string("?");
    }
    return utf8_of(c);
}

unsigned term_cp1252_code_point(unsigned char c)
{
    return c >= 0x80 && c < 0xa0 ? kCp1252High[c - 0x80] : c;
}

int term_cp1252_from_code_point(unsigned code)
{
    if (code < 0x80 || (code >= 0xa0 && code <= 0xff))
        return static_cast<int>(code);
    for (int i = 0; i < 32; i++)
        if (kCp1252High[i] == code && code != 0)
            return 0x80 + i;
    return -1;
}

std::string term_line_drawing_utf8(unsigned char c)
{
    for (const LineDrawing &row : kLineDrawing)
        if (row.dec == c)
            return utf8_of(row.unicode);
    return std::string();
}

int TermUtf8Decoder::feed(unsigned char byte)
{
    if (need_ == 0) {
        if (byte < 0x80)
            return byte;
        if ((byte & 0xe0) == 0xc0) {
            need_ = 1;
            value_ = byte & 0x1f;
        } else if ((byte & 0xf0) == 0xe0) {
            need_ = 2;
            value_ = byte & 0x0f;
        } else if ((byte & 0xf8) == 0xf0) {
            need_ = 3;
            value_ = byte & 0x07;
        } else {
            return kDropped; // a stray continuation byte, or no UTF-8 at all
        }
        return kIncomplete;
    }
    if ((byte & 0xc0) != 0x80) {
        need_ = 0;
        return feed(byte); // the character broke off; this byte starts afresh
    }
    value_ = (value_ << 6) | (byte & 0x3f);
    if (--need_ > 0)
        return kIncomplete;
    if (value_ >= 0xa0 && value_ <= 0xff)
        return static_cast<int>(value_);
    for (int i = 0; i < 32; i++)
        if (kCp1252High[i] == value_ && value_ != 0)
            return 0x80 + i;
    return kDropped;
}

// Mouse reports are switched off too: harmless when they were never on, and a terminal left
// sending them would type escape sequences into the shell.
const char *TermOutput::restore_sequence()
{
    return kRestore;
}

// A shape is asked for by DECSCUSR ("ESC [ n SP q", xterm and most emulators; 0 is the
// terminal's own) or by the Linux console's "ESC [ ? n c" (0 likewise).
std::string TermOutput::cursor_shape_reset() const
{
    const std::string &shape = cursor_shape_;
    if (shape.size() < 4 || shape.compare(0, 2, "\x1b[") != 0)
        return std::string();
    auto digits_between = [&shape](size_t from, size_t to) {
        if (from >= to)
            return false;
        for (size_t i = from; i < to; i++)
            if (shape[i] < '0' || shape[i] > '9')
                return false;
        return true;
    };
    const size_t end = shape.size();
    if (shape[end - 1] == 'q' && shape[end - 2] == ' ' && digits_between(2, end - 2))
        return "\x1b[0 q";
    if (shape[2] == '?' && shape[end - 1] == 'c' && digits_between(3, end - 1))
        return "\x1b[?0c";
    return std::string();
}

void TermOutput::input_taken()
{
    if (!alternate_pending_)
        return;
    // The key that ends a command's pause: the line of the "press a key" prompt, where the
    // cursor stands, is erased first, so the terminal's own screen keeps the output alone.
    raw("\r\x1b[2K\x1b[?1049h");
    alternate_pending_ = false;
}

std::string TermOutput::take()
{
    std::string out;
    out.swap(bytes_);
    return out;
}

void TermOutput::put_char(int c)
{
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
        bytes_ += ' ';
        return;
    }
    if (charset_ == kLineDrawingSet && utf8_) {
        std::string drawn = term_line_drawing_utf8(byte);
        bytes_ += drawn.empty() ? term_cp1252_to_utf8(byte) : drawn;
        return;
    }
    if (utf8_) {
        bytes_ += term_cp1252_to_utf8(byte);
    } else if (byte >= 0x80 && byte < 0xa0) {
        bytes_ += '?'; // C1 codes would be taken as controls by an 8-bit terminal
    } else {
        bytes_ += static_cast<char>(byte);
    }
}

void TermOutput::terminal(int request, const void *data)
{
    if (request >= PI_TERM_OP_BASE)
        operation(request, data);
    else if (request >= 0 && request < PI_VCAP_COUNT)
        capability(request, data);
}

void TermOutput::expand(const char *text, int length, const int *parameters, int count)
{
    for (int i = 0; i < length; i++) {
        char c = text[i];
        if (c != '%' || i + 1 >= length) {
            bytes_ += c;
            continue;
        }
        char next = text[++i];
        if (next == '%') {
            bytes_ += '%';
            continue;
        }
        int add = 0;
        if (next == '+' && i + 1 < length) {
            add = 1;
            next = text[++i];
        }
        int index = next - '1';
        int value = index >= 0 && index < count ? parameters[index] + add : 0;
        bytes_ += std::to_string(value);
    }
}

void TermOutput::move(int row, int column)
{
    int parameters[2] = {row, column};
    const char *text = sm_video_string(PI_VCAP_MOVE);
    int length = sm_video_string_length(PI_VCAP_MOVE);
    if (!text || length == 0) {
        text = kDefaultMove;
        length = sizeof kDefaultMove - 1;
    }
    expand(text, length, parameters, 2);
}

void TermOutput::capability(int n, const void *data)
{
    if (n == PI_VCAP_CLEAR && alternate_pending_) {
        raw("\x1b[?1049h");
        alternate_pending_ = false;
    }
    const char *text = sm_video_string(n);
    int length = sm_video_string_length(n);
    switch (n) {
    case PI_VCAP_MOVE:
        if (data) {
            auto *to = static_cast<const PiTermMove *>(data);
            move(to->row, to->column);
        }
        return;
    case PI_VCAP_CLEAR_RECT:
        if (data) {
            auto *rect = static_cast<const PiTermRect *>(data);
            if (rect->background > 0)
                bytes_ += "\x1b[" + std::to_string(40 + rect->background - 1) + "m";
            for (int r = 0; r < rect->rows; r++) {
                move(rect->row + r, rect->column);
                if (rect->columns > 0)
                    bytes_ += "\x1b[" + std::to_string(rect->columns) + "X";
            }
            if (rect->background > 0)
                bytes_ += attributes_.empty() ? std::string("\x1b[0m") : attributes_;
        }
        return;
    case PI_VCAP_SPAN:
        if (data) {
            auto *span = static_cast<const PiTermSpan *>(data);
            move(span->row, span->column);
            for (int i = 0; span->text && i < span->count; i++)
                put_char(span->text[i]);
        }
        return;
    default:
        break;
    }
    if (n >= PI_VCAP_CHARSET_BASE && n <= PI_VCAP_CHARSET_BASE + 3) {
        int set = n - PI_VCAP_CHARSET_BASE;
        bool was_drawing = charset_ == kLineDrawingSet;
        charset_ = set;
        // A UTF-8 terminal gets the drawing characters themselves; the set is not switched.
        if (utf8_ && (set == kLineDrawingSet || was_drawing))
            return;
    }
    if (text && length > 0) {
        bytes_.append(text, static_cast<size_t>(length));
        if (n == PI_VCAP_CURSOR_INSERT || n == PI_VCAP_CURSOR_OVERWRITE)
            cursor_shape_.assign(text, static_cast<size_t>(length));
        return;
    }
    switch (n) { // what every ECMA-48 terminal understands, for a video file that lacks it
    case PI_VCAP_CLEAR: raw("\x1b[H\x1b[2J"); break;
    case PI_VCAP_ERASE_EOL: raw("\x1b[K"); break;
    case PI_VCAP_CURSOR_ON: raw("\x1b[?25h"); break;
    case PI_VCAP_CURSOR_OFF: raw("\x1b[?25l"); break;
    case PI_VCAP_BELL: raw("\a"); break;
    default: break;
    }
}

void TermOutput::operation(int op, const void *data)
{
    switch (op) {
    case PI_TERM_ENTER:
        charset_ = 0;
        attributes_.clear();
        if (!entered_) {
            entered_ = true;
            raw("\x1b[?1049h\x1b(B\x1b[0m\x1b[H\x1b[2J");
            break;
        }
        // Back from a command: its output stays in view (a "press space" message may be shown
        // under it) until the screen is cleared for the repaint. The cursor keeps the shape the
        // screen manager last asked for, which it does not ask for again. A new line first: a
        // last line of output without its newline, on the terminal's bottom line, would else be
        // where the message is written over it.
        raw("\r\n\x1b(B\x1b[0m");
        bytes_ += cursor_shape_;
        alternate_pending_ = true;
        break;
    case PI_TERM_BEFORE_LEAVE:
        charset_ = 0;
        raw("\x1b(B\x1b[0m\x1b[?25h");
        break;
    case PI_TERM_LEAVE: {
        std::string restore = cursor_shape_reset() + restore_sequence();
        if (alternate_pending_)
            restore.erase(restore.size() - std::strlen(kAlternateOff)); // still on the normal screen
        bytes_ += restore;
        attributes_.clear();
        alternate_pending_ = false;
        break;
    }
    case PI_TERM_MOUSE_ON:
        // Button-event tracking (presses, releases, motion while a button is down) in the SGR
        // form, which has no column limit and tells releases by their final character.
        raw("\x1b[?1002h\x1b[?1006h");
        break;
    case PI_TERM_MOUSE_OFF:
        raw("\x1b[?1006l\x1b[?1002l");
        break;
    case PI_TERM_RESET_ATTR:
        attributes_.clear();
        raw("\x1b[0m");
        break;
    case PI_TERM_SET_ATTR: {
        if (!data)
            break;
        auto *attr = static_cast<const PiTermAttr *>(data);
        std::string sgr = "\x1b[0";
        for (int slot = 0; slot < PI_TERM_ATTR_SLOTS; slot++) {
            int value = attr->slot[slot];
            if (value <= 0)
                continue;
            if (slot == 9)
                value = 30 + value - 1;
            else if (slot == 10)
                value = 40 + value - 1;
            sgr += ";" + std::to_string(value);
        }
        sgr += "m";
        attributes_ = sgr;
        bytes_ += sgr;
        break;
    }
    default:
        break;
    }
}
