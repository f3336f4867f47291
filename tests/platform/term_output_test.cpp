// Output to an ECMA-48 terminal: Windows-1252 text in UTF-8, line drawing, control characters
// kept from the terminal, the attribute and cursor requests; and UTF-8 input back to
// Windows-1252.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/term/video_strings.h"
#include "platform/term/term_output.h"

namespace {

std::string written(bool utf8, const std::string &text, int charset = -1)
{
    TermOutput output(utf8);
    if (charset >= 0)
        output.terminal(PI_VCAP_CHARSET_BASE + charset, nullptr);
    output.take();
    for (unsigned char c : text)
        output.put_char(c);
    return output.take();
}

TEST(TermOutput, TextIsConvertedForTheTerminal)
{
    struct Case {
        const char *what;
        bool utf8;
        std::string text;
        int charset;
        std::string bytes;
    };
    const Case cases[] = {
        {"plain ASCII", true, "Ab1", -1, "Ab1"},
        {"e acute in UTF-8", true, "\xe9", -1, "\xc3\xa9"},
        {"the euro sign of Windows-1252", true, "\x80", -1, "\xe2\x82\xac"},
        {"curly quotes", true, "\x93\x94", -1, "\xe2\x80\x9c\xe2\x80\x9d"},
        {"an undefined Windows-1252 code", true, "\x81", -1, "?"},
        {"e acute on an 8-bit terminal", false, "\xe9", -1, "\xe9"},
        {"C1 codes never reach an 8-bit terminal", false, "\x9b", -1, "?"},
        {"control characters become blanks", true, "a\x1b[2Jb\x07", -1, "a [2Jb "},
        {"line drawing in UTF-8", true, "lqkxmj", 1, "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90"
                                                     "\xe2\x94\x82\xe2\x94\x94\xe2\x94\x98"},
        {"line drawing on an 8-bit terminal is the set's own", false, "lqk", 1, "lqk"},
        {"letters without a drawing stay letters", true, "A", 1, "A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(c.utf8, c.text, c.charset), c.bytes) << c.what;
}

TEST(TermOutput, CharacterSetsAreSwitchedOnlyWhereTheTerminalNeedsIt)
{
    sm_video_string_set(PI_VCAP_CHARSET_BASE, "\x1b(B", 0);
    sm_video_string_set(PI_VCAP_CHARSET_BASE + 1, "\x1b(0", 0);
    TermOutput eight_bit(false);
    eight_bit.terminal(PI_VCAP_CHARSET_BASE + 1, nullptr);
    eight_bit.terminal(PI_VCAP_CHARSET_BASE, nullptr);
    EXPECT_EQ(eight_bit.take(), "\x1b(0\x1b(B");
    TermOutput utf8(true);
    utf8.terminal(PI_VCAP_CHARSET_BASE + 1, nullptr);
    utf8.terminal(PI_VCAP_CHARSET_BASE, nullptr);
    EXPECT_EQ(utf8.take(), "");
    sm_video_strings_reset();
}

TEST(TermOutput, RequestsBecomeControlSequences)
{
    sm_video_strings_reset();
    TermOutput output(true);
    PiTermMove to{4, 9};
    output.terminal(PI_VCAP_MOVE, &to);
    EXPECT_EQ(output.take(), "\x1b[5;10H");
    sm_video_string_set(PI_VCAP_MOVE, "\x1b[%+2;%+1f%%", 0);
    output.terminal(PI_VCAP_MOVE, &to);
    EXPECT_EQ(output.take(), "\x1b[10;5f%");
    sm_video_strings_reset();

    PiTermAttr attr{};
    attr.slot[2] = 7;
    attr.slot[9] = 8;  // white
    attr.slot[10] = 2; // red
    output.terminal(PI_TERM_SET_ATTR, &attr);
    EXPECT_EQ(output.take(), "\x1b[0;7;37;41m");

    PiTermRect rect{1, 2, 2, 3, 5, 0}; // background parameter 5: ANSI colour 4
    output.terminal(PI_VCAP_CLEAR_RECT, &rect);
    EXPECT_EQ(output.take(), "\x1b[44m\x1b[2;3H\x1b[3X\x1b[3;3H\x1b[3X\x1b[0;7;37;41m");

    const unsigned char text[] = {'h', 'i', 0x1b};
    PiTermSpan span{0, 0, 3, text};
    output.terminal(PI_VCAP_SPAN, &span);
    EXPECT_EQ(output.take(), "\x1b[1;1Hhi ");

    output.terminal(PI_VCAP_BELL, nullptr);
    output.terminal(PI_VCAP_CLEAR, nullptr);
    EXPECT_EQ(output.take(), "\a\x1b[H\x1b[2J"); // without a video file, the ECMA-48 forms

    output.terminal(PI_TERM_ENTER, nullptr);
    EXPECT_EQ(output.take().rfind("\x1b[?1049h", 0), 0u);
    output.terminal(PI_TERM_LEAVE, nullptr);
    EXPECT_EQ(output.take(), TermOutput::restore_sequence());
}

TEST(TermOutput, BackFromACommandTheAlternateScreenWaitsForTheRepaint)
{
    TermOutput output(true);
    output.terminal(PI_TERM_ENTER, nullptr);
    EXPECT_EQ(output.take().rfind("\x1b[?1049h", 0), 0u);
    output.terminal(PI_TERM_LEAVE, nullptr);
    EXPECT_EQ(output.take(), TermOutput::restore_sequence());
    // Returning keeps the command's output in view until the screen is cleared for the repaint,
    // and starts a line of its own, so that a message does not cover a last line of output that
    // lacks its newline.
    output.terminal(PI_TERM_ENTER, nullptr);
    std::string back = output.take();
    EXPECT_EQ(back.find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(back.rfind("\r\n", 0), 0u);
    output.terminal(PI_VCAP_CLEAR, nullptr);
    EXPECT_EQ(output.take(), "\x1b[?1049h\x1b[H\x1b[2J");
    output.terminal(PI_VCAP_CLEAR, nullptr);
    EXPECT_EQ(output.take(), "\x1b[H\x1b[2J");
    // Once a key was read after the return (the "press space" answer), the prompt's line is
    // erased on the normal screen and what is drawn next goes to the alternate screen: neither
    // the prompt nor a status line written before the repaint's clear stays on the normal screen
    // under the command's output.
    output.terminal(PI_TERM_LEAVE, nullptr);
    output.take();
    output.terminal(PI_TERM_ENTER, nullptr);
    output.put_char('P'); // the "press space" message, on the normal screen
    EXPECT_EQ(output.take().find("\x1b[?1049h"), std::string::npos);
    output.input_taken();
    const unsigned char status[] = {'s', 't'};
    PiTermSpan line{24, 0, 2, status};
    output.terminal(PI_VCAP_SPAN, &line);
    EXPECT_EQ(output.take().rfind("\r\x1b[2K\x1b[?1049h\x1b[25;1Hst", 0), 0u);
    output.input_taken();
    output.terminal(PI_VCAP_CLEAR, nullptr);
    EXPECT_EQ(output.take(), "\x1b[H\x1b[2J") << "back already";
    output.terminal(PI_TERM_LEAVE, nullptr);
    EXPECT_NE(output.take().find("\x1b[?1049l"), std::string::npos);
    // Leaving before any repaint does not leave an alternate screen it never went back to.
    output.terminal(PI_TERM_LEAVE, nullptr);
    output.take();
    output.terminal(PI_TERM_ENTER, nullptr);
    output.take();
    output.terminal(PI_TERM_LEAVE, nullptr);
    std::string left = output.take();
    EXPECT_EQ(left.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(left.find("\x1b[?25h"), std::string::npos);
}

// A cursor shape the screen manager asked for is the terminal's own again once screen mode is
// left, and comes back with screen mode; kinds of shape sequence not known here are left alone.
TEST(TermOutput, LeavingScreenModeGivesTheTerminalItsOwnCursorShapeBack)
{
    struct Case {
        const char *what;
        const char *insert, *overwrite; // the video file's shapes (null: none)
        std::string reset;              // what leaving sends before the restore sequence
    };
    const Case cases[] = {
        {"DECSCUSR (xterm)", "\x1b[6 q", "\x1b[2 q", "\x1b[0 q"},
        {"the Linux console", "\x1b[?2c", "\x1b[?6c", "\x1b[?0c"},
        {"a shape of another kind", "\x1b]50;CursorShape=1\x07", "\x1b]50;CursorShape=0\x07", ""},
        {"no shape in the video file", nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_video_strings_reset();
        if (c.insert) {
            sm_video_string_set(PI_VCAP_CURSOR_INSERT, c.insert, 0);
            sm_video_string_set(PI_VCAP_CURSOR_OVERWRITE, c.overwrite, 0);
        }
        TermOutput output(true);
        output.terminal(PI_TERM_ENTER, nullptr);
        output.take();
        output.terminal(PI_TERM_LEAVE, nullptr);
        EXPECT_EQ(output.take(), TermOutput::restore_sequence()) << "no shape sent yet";
        output.terminal(PI_TERM_ENTER, nullptr);
        output.terminal(PI_VCAP_CLEAR, nullptr);
        output.terminal(PI_VCAP_CURSOR_INSERT, nullptr);
        output.terminal(PI_VCAP_CURSOR_OVERWRITE, nullptr);
        output.terminal(PI_VCAP_CURSOR_INSERT, nullptr);
        const std::string insert = c.insert ? c.insert : "";
        EXPECT_EQ(output.cursor_shape(), insert);
        output.take();
        output.terminal(PI_TERM_LEAVE, nullptr);
        EXPECT_EQ(output.take(), c.reset + TermOutput::restore_sequence());
        // Back from a command the shape asked for last is sent again.
        output.terminal(PI_TERM_ENTER, nullptr);
        EXPECT_EQ(output.take(), "\r\n\x1b(B\x1b[0m" + insert);
    }
    sm_video_strings_reset();
}

TEST(TermOutput, Utf8InputBecomesWindows1252)
{
    struct Case {
        std::string bytes;
        std::vector<int> characters;
    };
    const Case cases[] = {
        {"a", {'a'}},
        {"\xc3\xa9", {0xe9}},
        {"\xe2\x82\xac", {0x80}},
        {"\xe2\x94\x80", {}},       // a box-drawing character: no Windows-1252 code
        {"\xf0\x9f\x98\x80x", {'x'}}, // an emoji is dropped
        {"\xc3x", {'x'}},           // a broken-off character
        {"\xa9", {}},               // a stray continuation byte
    };
    for (const Case &c : cases) {
        TermUtf8Decoder decoder;
        std::vector<int> out;
        for (unsigned char byte : c.bytes)
            if (int character = decoder.feed(byte); character >= 0)
                out.push_back(character);
        EXPECT_EQ(out, c.characters) << c.bytes;
    }
}

// A character the code page lacks is told apart from one still incomplete: the byte that
// completes it answers "dropped", so that the terminal can ring the bell for it.
TEST(TermOutput, ACharacterTheCodePageLacksIsNotedAsDropped)
{
    struct Case {
        std::string bytes;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"\xe6\x97\xa5", {TermUtf8Decoder::kIncomplete, TermUtf8Decoder::kIncomplete, TermUtf8Decoder::kDropped}},
        {"\xc3\xa9", {TermUtf8Decoder::kIncomplete, 0xe9}},
        {"\xa9", {TermUtf8Decoder::kDropped}},
        {"\xff", {TermUtf8Decoder::kDropped}},
        {"a", {'a'}},
    };
    for (const Case &c : cases) {
        TermUtf8Decoder decoder;
        std::vector<int> answers;
        for (unsigned char byte : c.bytes)
            answers.push_back(decoder.feed(byte));
        EXPECT_EQ(answers, c.answers) << c.bytes;
    }
}

} // namespace
