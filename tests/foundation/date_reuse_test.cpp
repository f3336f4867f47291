// Formats used again and again: the same answers on every use, a named format's changed
// message taking effect on the next use, many formats in turn, and a format that sits in the
// scratch ring while names are looked up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vnt/sm_date.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

constexpr int U = SM_DATE_UNSET;

SmDateTime march_5_2001()
{
    return SmDateTime{4, 7, 9, 5, 2, 101, U, U, 0};
}

struct OverrideGuard {
    ~OverrideGuard()
    {
        sm_msg_set(SM_0DEF_DTIME, nullptr);
        sm_msg_set(SM_0DEF_DTIME + 1, nullptr);
    }
};

TEST(DateReuse, NamedFormatFollowsItsMessageOnEveryUse)
{
    OverrideGuard guard;
    SmDateTime value = march_5_2001();
    struct Step {
        const char *named; // text of SM_0DEF_DTIME set before the step
        const char *format;
        const char *expected;
    };
    const Step steps[] = {
        {"%4y", "n<%0f>", "<2001>"},
        {"%4y", "n<%0f>", "<2001>"},
        {"%0d.%0m", "n<%0f>", "<05.03>"},
        {"%0d.%0m", "n<%0f|%0f>", "<05.03|05.03>"},
        {"%h:%0M %0f", "n<%0f>", "<9:07 >"}, // a named format inside its own text prints nothing
    };
    for (const Step &step : steps) {
        ASSERT_EQ(sm_msg_set(SM_0DEF_DTIME, step.named), 0);
        EXPECT_STREQ(sm_udtime(&value, step.format), step.expected) << step.named;
    }

    // Parsing reads the changed text too.
    ASSERT_EQ(sm_msg_set(SM_0DEF_DTIME + 1, "%0d/%0m/%4y"), 0);
    ASSERT_EQ(sm_date_parse("n%1f", "05/03/2001"), 0);
    EXPECT_EQ(sm_date_state()->mday, 5);
    ASSERT_EQ(sm_msg_set(SM_0DEF_DTIME + 1, "%0m/%0d/%4y"), 0);
    ASSERT_EQ(sm_date_parse("n%1f", "05/03/2001"), 0);
    EXPECT_EQ(sm_date_state()->mday, 3);
    EXPECT_EQ(sm_date_state()->mon, 4);
}

TEST(DateReuse, ManyFormatsInTurnKeepTheirAnswers)
{
    SmDateTime value = march_5_2001();
    std::vector<std::string> formats, first;
    for (int i = 0; i < 20; i++) {
        formats.push_back("n" + std::string(static_cast<size_t>(i), '-') + "%0d/%0m/%4y %h:%0M:%0s");
        first.push_back(sm_udtime(&value, formats.back().c_str()));
        EXPECT_EQ(first.back(), std::string(static_cast<size_t>(i), '-') + "05/03/2001 9:07:04");
    }
    for (int round = 0; round < 3; round++)
        for (size_t i = 0; i < formats.size(); i++)
            EXPECT_EQ(sm_udtime(&value, formats[i].c_str()), first[i]) << formats[i];
}

TEST(DateReuse, FormatInTheScratchRingSurvivesNameLookups)
{
    // Until message files exist every name is a fallback text made in the scratch ring, so
    // twelve names pass the ring's ten buffers over the format's own buffer.
    SmDateTime value = march_5_2001();
    for (int round = 0; round < 2; round++) {
        std::string text = "n", expected;
        for (int i = 0; i < 12; i++) {
            text += "%3m-";
            expected += std::string(sm_msg_get(SM_MONA1 + 2)) + "-";
        }
        text += "%4y";
        expected += "2001";
        char *format = sm_scratch_buf();
        std::snprintf(format, SM_SCRATCH_SIZE, "%s", text.c_str());
        EXPECT_EQ(sm_udtime(&value, format), expected);
    }
}

} // namespace
