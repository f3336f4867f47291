// Output to an ECMA-48 (ANSI) character terminal, and the character conversions at the
// terminal's edge. Portable: it only builds bytes; the devices (term_device on a real
// terminal, term_record in tests) send or keep them.
//
// The runtime's text is Windows-1252. On a UTF-8 terminal every character is converted to
// UTF-8, and the DEC line-drawing characters of character set 1 (the box and border
// characters) become the Unicode box-drawing characters; on other terminals the bytes go as
// they are and character set 1 is selected with the video file's capability. Control
// characters never reach the terminal from text: they are shown as blanks, so a value that
// holds an escape sequence cannot drive the terminal.
#pragma once

#include <string>

#include "vnt/pi_io.h"

class TermOutput {
public:
    TermOutput() = default;
    explicit TermOutput(bool utf8) : utf8_(utf8) {}

    bool utf8() const { return utf8_; }
    void set_utf8(bool on) { utf8_ = on; }

    // One character of text at the cursor.
    void put_char(int c);
    // A terminal request of the I/O hook: a capability 0-81 or an operation (vnt/pi_io.h).
    void terminal(int request, const void *data);
    // The bytes built so far; they are handed over and forgotten.
    std::string take();
    bool empty() const { return bytes_.empty(); }

    // The bytes that put a terminal back in its normal state, from any state this class can
    // leave it in (also written from signal handlers, so a fixed text).
    static const char *restore_sequence();
    // The bytes that give the terminal its own cursor shape back after a shape capability went
    // out (empty when none did, or when the shape sent is of a kind not known here). Leaving
    // screen mode sends them; coming back sends the last shape again.
    std::string cursor_shape_reset() const;
    const std::string &cursor_shape() const { return cursor_shape_; }
    // A key was read from the terminal. Back from a command, the user has now seen its output
    // (and the "press space" message under it): what is drawn from here on belongs to the
    // program's own screen, so the alternate screen comes back before it.
    void input_taken();

private:
    void capability(int n, const void *data);
    void operation(int op, const void *data);
    void expand(const char *text, int length, const int *parameters, int count);
    void move(int row, int column);
    void raw(const char *text) { bytes_ += text; }

    bool utf8_ = true;
    int charset_ = 0;         // 0 the base set, 1 line drawing
    std::string attributes_;  // the last SGR sequence sent, re-sent after a coloured clear
    bool entered_ = false;    // screen mode was entered once: a later entry is a return
    bool alternate_pending_ = false; // returned: the alternate screen comes up at the next clear
    std::string cursor_shape_;       // the last cursor-shape capability sent, as sent
    std::string bytes_;
};

// Windows-1252 to UTF-8: the UTF-8 bytes of one character (a '?' for the five codes that
// Windows-1252 leaves undefined).
std::string term_cp1252_to_utf8(unsigned char c);
// The Unicode code point of a Windows-1252 character (0 for the five undefined codes), and the
// character of a code point (-1 when the code page lacks it): for UTF-16 texts such as BSTRs.
unsigned term_cp1252_code_point(unsigned char c);
int term_cp1252_from_code_point(unsigned code);
// The UTF-8 bytes of a DEC special-graphics character ('q' a horizontal line, 'x' a vertical
// one, 'l' an upper-left corner, ...); empty for a character that set does not redefine.
std::string term_line_drawing_utf8(unsigned char c);

// UTF-8 input to Windows-1252: bytes go in one at a time; a complete character comes out as
// its Windows-1252 code, and characters that code page lacks are dropped.
class TermUtf8Decoder {
public:
    static constexpr int kIncomplete = -1;
    static constexpr int kDropped = -2;
    // The character completed by this byte (0-255); kIncomplete while a character is
    // incomplete; kDropped when this byte completed a character the code page lacks, or was a
    // stray continuation byte.
    int feed(unsigned char byte);
    void reset() { need_ = 0; }

private:
    int need_ = 0;
    unsigned value_ = 0;
};
