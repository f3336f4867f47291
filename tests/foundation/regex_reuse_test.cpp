// Compiled forms matched again and again: a form rewritten in the same place answers by its
// new bytes, many forms in turn keep their answers, and a text too long for the matcher's
// table of remembered answers is matched the same way as a short one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vnt/sm_regex.h"

namespace {

struct Answer {
    int result;
    int stop;
};

Answer match(const unsigned char *form, int length, const std::string &text, int whole = 1)
{
    Answer answer{};
    answer.result = sm_re_match(form, length, text.c_str(), &answer.stop, whole);
    return answer;
}

TEST(RegexReuse, FormRewrittenInPlaceAnswersByItsNewBytes)
{
    unsigned char form[SM_RE_MAX];
    int length = 0, position = 0;
    const struct {
        const char *pattern, *text;
        int result, stop;
    } cases[] = {
        {"[0-9]*", "123", 0, 3},
        {"[a-z]*", "123", 1, 1},
        {"[0-9]*", "123", 0, 3},
        {"[0-9]*x", "123", 2, 4},
        {"[0-9]*", "123x", 1, 4},
        {"\\(a\\)\\1", "aa", 0, 2},
        {"\\(a\\)\\1*b", "aab", 0, 3},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(sm_re_compile(c.pattern, form, &length, &position), 0) << c.pattern;
        Answer answer = match(form, length, c.text);
        EXPECT_EQ(answer.result, c.result) << c.pattern;
        EXPECT_EQ(answer.stop, c.stop) << c.pattern;
    }

    // One class byte changed by hand: [a-c]* becomes [a-c except b]*.
    ASSERT_EQ(sm_re_compile("[a-c]*", form, &length, &position), 0);
    EXPECT_EQ(match(form, length, "abc").result, 0);
    ASSERT_EQ(form[0] & RE_KIND_MASK, RE_CLASS);
    form[3] = static_cast<unsigned char>(form[3] & ~(1u << ('b' % 8)));
    EXPECT_EQ(match(form, length, "abc").result, 1);

    // The end byte is what ends a form: a shorter length that cuts it off is malformed.
    ASSERT_EQ(sm_re_compile("abc", form, &length, &position), 0);
    EXPECT_EQ(match(form, length, "abc").result, 0);
    EXPECT_EQ(match(form, length - 1, "abc").result, -1);
}

TEST(RegexReuse, ManyFormsInTurnKeepTheirAnswers)
{
    std::vector<std::vector<unsigned char>> forms;
    std::vector<Answer> first;
    const std::string text = "aaab";
    for (int i = 0; i < 12; i++) {
        std::string pattern = std::string(static_cast<size_t>(i % 4), 'a') + "a*b";
        if (i >= 4)
            pattern = "\\(a\\)" + pattern;
        if (i >= 8)
            pattern += "\\{1,2\\}";
        std::vector<unsigned char> form(SM_RE_MAX);
        int length = 0, position = 0;
        ASSERT_EQ(sm_re_compile(pattern.c_str(), form.data(), &length, &position), 0) << pattern;
        form.resize(static_cast<size_t>(length));
        forms.push_back(form);
        first.push_back(match(form.data(), length, text));
    }
    for (int round = 0; round < 3; round++) {
        for (size_t i = 0; i < forms.size(); i++) {
            Answer again = match(forms[i].data(), static_cast<int>(forms[i].size()), text);
            EXPECT_EQ(again.result, first[i].result) << i;
            EXPECT_EQ(again.stop, first[i].stop) << i;
        }
    }
}

TEST(RegexReuse, LongTextsMatchLikeShortOnes)
{
    unsigned char form[SM_RE_MAX];
    int length = 0, position = 0;
    ASSERT_EQ(sm_re_compile("[a-z]*x[a-z]*y", form, &length, &position), 0);
    // 15000 characters pass the table (two repeated elements), and stay below the 20000
    // repetitions a star takes at most.
    for (size_t size : {10u, 1000u, 15000u}) {
        std::string text(size, 'q');
        text[size / 2] = 'x';
        Answer matched = match(form, length, text + "y");
        EXPECT_EQ(matched.result, 0) << size;
        EXPECT_EQ(matched.stop, static_cast<int>(size) + 1) << size;
        // The last star takes the z too; then the text ends where the y is required.
        Answer ended = match(form, length, text + "z");
        EXPECT_EQ(ended.result, 2) << size;
        EXPECT_EQ(ended.stop, static_cast<int>(size) + 2) << size;
    }
}

} // namespace
