// Regular expressions: compiled bytes, compile errors with their positions, the 253-byte
// bound, translation back to text, matching; and file-name wildcards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vnt/sm_regex.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Compiles into an area of exactly SM_RE_MAX bytes on the heap, so that the sanitizer build
// catches any write past it.
struct Compiled {
    // The position starts at -1 so that a compile error which sets no position cannot pass for an
    // error at the first character.
    int code = 0, length = 0, position = -1;
    Bytes bytes;
};

Compiled compile(const std::string &pattern)
{
    auto area = std::make_unique<unsigned char[]>(SM_RE_MAX);
    Compiled c;
    c.code = sm_re_compile(pattern.c_str(), area.get(), &c.length, &c.position);
    // Only a successful compile fills the bytes. After an error they stay empty, and the tests
    // read just the code and the position.
    if (c.code == 0)
        c.bytes.assign(area.get(), area.get() + c.length);
    return c;
}

std::string to_text(const Bytes &bytes)
{
    char text[SM_RE_TEXT_SIZE];
    // A negative answer means the form could not be translated; any other is the length of the
    // text. The marker "<malformed>" lets callers compare both outcomes as plain strings.
    int n = sm_re_to_text(bytes.data(), static_cast<int>(bytes.size()), text, sizeof text);
    return n < 0 ? "<malformed>" : std::string(text, n);
}

TEST(RegexCompile, StoresElementsAsBytes)
{
    // The low bits of an element's first byte give its kind, the high ones its modifiers: 0x80 a
    // star, 0x40 an interval, 0x10 an escaped character. A class stores the first and last bitmap
    // byte in use, then only those bytes: a (97) is bit 1 of byte 12 and z (122) bit 2 of byte 15,
    // so [a-z] is 12, 15, 0xfe, 0xff, 0xff, 0x07. A star with nothing to repeat is a literal.
    const struct {
        const char *pattern;
        Bytes bytes;
    } cases[] = {
        {"ab", {0x01, 'a', 0x01, 'b', 0x09}},
        {"a.b*", {0x01, 'a', 0x02, 0x81, 'b', 0x09}},
        {"*x", {0x01, '*', 0x01, 'x', 0x09}},
        {"a**", {0x81, 'a', 0x09}},
        {"\\.^$", {0x11, '.', 0x01, '^', 0x01, '$', 0x09}},
        {"a\\{2,\\}", {0x41, 'a', 2, 255, 0x09}},
        {"a*\\{0,3\\}", {0xc1, 'a', 0, 3, 0x09}},
        {"\\(a\\)\\1*", {0x05, 0, 0x01, 'a', 0x06, 0, 0x87, 0, 0x09}},
        {"\\(*\\)*", {0x05, 0, 0x01, '*', 0x06, 0, 0x01, '*', 0x09}},
        {"[a-z]", {0x04, 12, 15, 0xfe, 0xff, 0xff, 0x07, 0x09}},
        {"[]]", {0x04, 11, 11, 0x20, 0x09}},
        {"\\(\\)", {0x05, 0, 0x06, 0, 0x09}},
    };
    for (const auto &c : cases) {
        Compiled result = compile(c.pattern);
        EXPECT_EQ(result.code, 0) << c.pattern;
        EXPECT_EQ(result.bytes, c.bytes) << c.pattern;
    }
}

TEST(RegexCompile, NegatedClassStoresTheComplement)
{
    Compiled c = compile("[^a-c]x*");
    ASSERT_EQ(c.code, 0);
    // 3 bytes of class header, 32 of bitmap, 2 for the starred x and 1 end byte make 38. The
    // complement reaches from byte 0 to byte 31, so nothing is trimmed.
    ASSERT_EQ(c.length, 38);
    EXPECT_EQ(c.bytes[0], 0x24);
    EXPECT_EQ(c.bytes[1], 0);
    EXPECT_EQ(c.bytes[2], 31);
    EXPECT_EQ(c.bytes[3], 0xfe); // character 0 removed
    EXPECT_EQ(c.bytes[3 + 12], 0xf1); // a, b, c (97-99) cleared
    EXPECT_EQ(c.bytes[35], 0x81);
    EXPECT_EQ(c.bytes[36], 'x');
    EXPECT_EQ(c.bytes[37], 0x09);
    EXPECT_EQ(to_text(c.bytes), "[^abc]x*");
}

TEST(RegexCompile, BadPatternsAnswerCodeAndPosition)
{
    // Nine groups are the most a pattern may hold. Each is 5 characters long, so the tenth opens
    // at position 45, where the error is reported.
    std::string ten_groups;
    for (int i = 0; i < 9; i++)
        ten_groups += "\\(a\\)";
    ten_groups += "\\(b\\)";
    // Positions count pattern characters from 0 and point at the offending one: in a\{256\} it is
    // the 6 at position 5, where the number passes 255. For bounds in the wrong order it is the
    // start of the interval, and for an unfinished interval the end of the pattern.
    const struct {
        std::string pattern;
        int code, position;
    } cases[] = {
        {"x[abc", 2, 1},        {ten_groups, 3, 45},  {"a\\)", 4, 1},
        {"a\\{1x\\}", 5, 4},    {"a\\{,2\\}", 5, 3},  {"a\\{256\\}", 6, 5},
        {"a\\{1,2,3\\}", 7, 6}, {"a\\{2", 8, 4},      {"a\\{2\\)", 8, 4},
        {"a\\{3,2\\}", 9, 1},   {"\\1\\(a\\)", 10, 0}, {"\\(a\\)\\2", 10, 5},
        {"\\(a\\(b\\)\\)", 11, 3}, {"abc\\", 12, 3},  {"\\{2\\}", 13, 0},
        {"\\(\\{2\\}", 13, 2},  {"a\\{2\\}\\{3\\}", 13, 6},
    };
    for (const auto &c : cases) {
        Compiled result = compile(c.pattern);
        EXPECT_EQ(result.code, c.code) << c.pattern;
        EXPECT_EQ(result.position, c.position) << c.pattern;
    }
}

TEST(RegexCompile, NeverPassesTheCompiledLimit)
{
    // 126 literals end at byte 252 with the end byte: exactly 253 bytes.
    Compiled full = compile(std::string(126, 'a'));
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(full.length, 253);
    // A class is refused unless a full one of 35 bytes would fit, however short it ends up. After
    // 109 literals [a] begins at byte 218, and 218 + 35 + 1 is 254, one too many, though its
    // trimmed record takes just 4 bytes.
    const struct {
        std::string pattern;
        int position;
    } too_long[] = {
        {std::string(127, 'a'), 126},                 // the 127th literal would begin at 252
        {std::string(125, 'a') + ".*", 126},          // a star at byte 251
        {std::string(125, 'a') + "b\\{2\\}", 126},    // an interval at byte 252
        {std::string(109, 'a') + "[a]", 109},         // a class at byte 218
        {"[^a][^a][^a][^a][^a][^a][^a][^a]", 28},     // the eighth full class at byte 245
        {std::string(300, '\\'), 252},                // escaped backslashes
    };
    for (const auto &c : too_long) {
        Compiled result = compile(c.pattern);
        EXPECT_EQ(result.code, RE_E_FULL) << c.pattern.size();
        EXPECT_EQ(result.position, c.position) << c.pattern.size();
    }
    // With one literal fewer the class begins at byte 216, and 216 + 35 + 1 = 252 stays within the
    // bound.
    EXPECT_EQ(compile(std::string(108, 'a') + "[a]").code, 0);
}

TEST(RegexText, TranslatesBackToAnEquivalentPattern)
{
    // The text may be spelled differently from the pattern. Four neighbours become a range while
    // three are listed singly, and equal bounds shrink to one number. In a class, ] has to come
    // first and ^ must not, or they would close or negate it: []-a] holds the characters 93 to 97
    // and comes back as []_`a^].
    const struct {
        const char *pattern, *text;
    } cases[] = {
        {"[a-z]", "[a-z]"},         {"[abcd]", "[a-d]"},      {"[abc]", "[abc]"},
        {"[]a-]", "[]a-]"},         {"[-a]", "[-a]"},         {"[a^]", "[a^]"},
        {"[]-a]", "[]_`a^]"},       {"[^]^]", "[^]^]"},       {"a\\{2,\\}", "a\\{2,\\}"},
        {"a\\{2,5\\}", "a\\{2,5\\}"}, {"a\\{3,3\\}", "a\\{3\\}"}, {"\\(a\\)\\1", "\\(a\\)\\1"},
        {"*x", "*x"},               {"\\.\\}", "\\.\\}"},     {"[0-9]*\\{1,4\\}", "[0-9]*\\{1,4\\}"},
        {"[^\xf8-\xff]", "[^\xf8-\xff]"}, {"[\x01-\x07]", "[\x01-\x07]"},
    };
    for (const auto &c : cases) {
        Compiled compiled = compile(c.pattern);
        ASSERT_EQ(compiled.code, 0) << c.pattern;
        std::string text = to_text(compiled.bytes);
        EXPECT_EQ(text, c.text) << c.pattern;
        EXPECT_EQ(compile(text).bytes, compiled.bytes) << c.pattern; // same form again
    }
}

TEST(RegexText, ClassHelpersAndMalformedForms)
{
    unsigned char record[2 + 32] = {};
    sm_re_class_add('-', record + 2);
    sm_re_class_add('x', record + 2);
    // The - (45) lies in bitmap byte 5 and the x (120) in byte 15. The answer is the size of the
    // trimmed record: 11 bitmap bytes and the 2 span bytes, 13 in all.
    EXPECT_EQ(sm_re_class_first(record), 15 - 5 + 3);
    EXPECT_EQ(sm_bitmap_has(record, 'x', 0, 0), 1);
    EXPECT_EQ(sm_bitmap_has(record, '-', 0, 1), 1);
    EXPECT_EQ(sm_bitmap_has(record, '-', 0, 0), 0); // special characters not allowed
    EXPECT_EQ(sm_bitmap_has(record, 'y', 0, 1), 0);
    // The third argument inverts the answer, as a negated class needs.
    EXPECT_EQ(sm_bitmap_has(record, 'y', 1, 1), 1);
    unsigned char empty[2 + 32] = {};
    // An empty class gets the backwards span 32 to 31, so the same sum, 31 - 32 + 3, gives 2: the
    // span bytes alone.
    EXPECT_EQ(sm_re_class_first(empty), 2);
    EXPECT_EQ(empty[0], 32);
    EXPECT_EQ(empty[1], 31);
    char text[SM_RE_INTERVAL_TEXT_SIZE];
    // An upper bound of 255 stands for "no limit" in a\{2,\}, but equal bounds are still written
    // as one number.
    sm_re_interval_text(255, 255, text);
    EXPECT_STREQ(text, "\\{255\\}");

    const Bytes malformed[] = {
        {0x01, 'a'},                 // no end byte
        {0x03, 0x09},                // unknown kind
        {0x04, 3, 9, 0xff, 0x09},    // class bytes past the form
        {0x04, 9, 3, 0x09},          // class span backwards
        {0x05, 12, 0x09},            // group number out of range
        {0x41, 'a', 2},              // interval bytes missing
    };
    // Translator and matcher must both refuse these forms instead of reading past their end. The
    // matcher's -1 is distinct from its ordinary answers 0 to 3.
    for (const Bytes &form : malformed) {
        EXPECT_EQ(to_text(form), "<malformed>");
        int stop = 7;
        EXPECT_EQ(sm_re_match(form.data(), static_cast<int>(form.size()), "abc", &stop, 1), -1);
    }
    char small[4];
    Compiled c = compile("abcdef");
    // Text that does not fit is refused, not cut short.
    EXPECT_EQ(sm_re_to_text(c.bytes.data(), c.length, small, sizeof small), -1);
}

TEST(RegexMatch, TableOfPatternsAndTexts)
{
    // Results: 0 matches, 1 is a wrong character, 2 a text that ends too early, 3 a text that goes
    // on too long. On a match, stop is the length of the text; otherwise it is the place of the
    // failure counted from 1, so abd against abc stops at 3.
    const struct {
        const char *pattern, *text;
        int whole, result, stop;
    } cases[] = {
        {"abc", "abc", 1, 0, 3},
        {"abc", "abd", 1, 1, 3},
        {"abc", "ab", 1, 2, 3},
        {"abc", "abcd", 1, 3, 4},
        {"ab ", "ab", 1, 0, 2},           // a missing character reads as a blank
        {"a.", "a", 1, 0, 1},
        {"[0-9]*", "123", 1, 0, 3},
        {"[0-9]*", "12a", 1, 1, 3},
        {"a*ab", "aaab", 1, 0, 4},        // the star gives characters back
        {".*x", "abx", 1, 0, 3},
        {"[^0-9]*9", "ab9", 1, 0, 3},
        {"\\(ab\\)\\1", "abab", 1, 0, 4},
        {"\\(ab\\)\\1", "abac", 1, 1, 4},
        {"\\(a*\\)b\\1", "aabaa", 1, 0, 5},
        {"\\(ab\\)\\1*c", "abababc", 1, 0, 7},
        {"a\\{2,3\\}", "aa", 1, 0, 2},
        {"a\\{2,3\\}", "a", 1, 2, 2},
        {"a\\{2,3\\}", "aaaa", 1, 3, 4},
        {"a\\{2,\\}b", "aaaaab", 1, 0, 6},
        {"[0-9]\\{3\\}", "12", 1, 2, 3},
        {"[0-9]\\{3\\}", "12", 0, 2, 3},  // typing: the text ends early
        {"[a-z]*9", "ab", 0, 0, 2},       // typing: the text ran out inside the star
        {"[a-z]*9", "ab", 1, 2, 3},
    };
    for (const auto &c : cases) {
        Compiled compiled = compile(c.pattern);
        ASSERT_EQ(compiled.code, 0) << c.pattern;
        // No case expects -1, so a matcher that leaves stop unset is noticed.
        int stop = -1;
        EXPECT_EQ(sm_re_match(compiled.bytes.data(), compiled.length, c.text, &stop, c.whole),
                  c.result)
            << c.pattern << " / " << c.text;
        EXPECT_EQ(stop, c.stop) << c.pattern << " / " << c.text;
    }
}

TEST(RegexMatch, PathologicalPatternsFinish)
{
    // Without a b in the text, plain backtracking would try every way of sharing 200 characters
    // among 30 stars and practically never end. A matcher that loses its protection shows up here
    // as a hang.
    std::string stars;
    for (int i = 0; i < 30; i++)
        stars += "a*";
    stars += "b";
    Compiled many = compile(stars);
    std::string text(200, 'a');
    int stop = 0;
    EXPECT_NE(sm_re_match(many.bytes.data(), many.length, text.c_str(), &stop, 1), 0);

    // The group can also match nothing, and repeating an empty back reference makes no progress,
    // so the star over it must still come to an end.
    Compiled backrefs = compile("\\(a*\\)\\1*\\1*\\1*\\1*\\1*\\1*b");
    ASSERT_EQ(backrefs.code, 0);
    EXPECT_NE(sm_re_match(backrefs.bytes.data(), backrefs.length, text.c_str(), &stop, 1), 0);
}

TEST(Wildcard, MatchesNamesLikeTheFileBox)
{
    // A star may have to try again further on: *b?d fails at the first b of abcbxd and fits at the
    // second. In a.lib.lib the first .lib must not settle the match.
    const struct {
        const char *name, *pattern;
        int result;
    } cases[] = {
        {"a.lib", "*.lib", 0},    {"a.lib.lib", "*.lib", 0}, {"a.libx", "*.lib", -1},
        {"ab", "?b*", 0},         {"abc", "?b*", 0},         {"b", "?b*", -1},
        {"", "*", 0},             {"", "", 0},               {"a", "", -1},
        {"abc", "abc", 0},        {"abc", "ABC", -1},        {"abcbxd", "*b?d", 0},
        {"axbxc", "a*b*c", 0},    {"axbx", "a*b*c", -1},     {"ab", "a**b", 0},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sm_wild_match(c.name, c.pattern), c.result) << c.name << " " << c.pattern;

    // One step matches up to and including the next star and moves both pointers past what it
    // consumed: abc goes against a?c, and the answer 1 says that a star was reached. A mismatch
    // before that answers -1.
    const char *name = "abcd", *pattern = "a?c*d";
    EXPECT_EQ(sm_wild_step(&name, &pattern), 1);
    EXPECT_STREQ(name, "d");
    EXPECT_STREQ(pattern, "d");
    name = "ab";
    pattern = "abc";
    EXPECT_EQ(sm_wild_step(&name, &pattern), -1);
}

} // namespace
