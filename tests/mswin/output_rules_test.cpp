// The output window's rules: formatting of any length, one line end for each CR, LF and CRLF
// (also split over the flush boundary), and the trimming of the oldest text.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "mswin/core/frame/wc_output_rules.h"

namespace {

std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out;
    const bool ok = wc_output_format(out, fmt, args);
    va_end(args);
    return ok ? out : "<failed>";
}

TEST(OutputFormat, WholeTextsOfAnyLengthAndPercentsAsGiven)
{
    // A literal port grew only on a negative answer, cutting every text at 512.
    const std::string long_text(600, 'q');
    EXPECT_EQ(format("%s", long_text.c_str()), long_text);
    const std::string longer(5000, 'z');
    EXPECT_EQ(format("<%s>", longer.c_str()), "<" + longer + ">");
    EXPECT_EQ(format("%s", "%s 100%"), "%s 100%");
    EXPECT_EQ(format("%d of %d", 3, 4), "3 of 4");
    EXPECT_EQ(format(nullptr), "<failed>");
}

struct Collected {
    std::vector<std::string> flushes;
    WcOutputPending pending{[this](const std::string &text) {
        flushes.push_back(text);
        return true;
    }};
    std::string all() const
    {
        std::string s;
        for (const auto &f : flushes)
            s += f;
        return s + pending.text();
    }
};

TEST(OutputPending, EachLineEndBecomesOneCrLf)
{
    struct Case {
        const char *in;
        const char *out;
    } const cases[] = {
        {"a\rb", "a\r\nb"},     {"a\nb", "a\r\nb"},   {"a\r\nb", "a\r\nb"},
        {"a\n\nb", "a\r\n\r\nb"}, {"a\r\rb", "a\r\n\r\nb"}, {"a\n\rb", "a\r\n\r\nb"},
    };
    for (const Case &c : cases) {
        Collected out;
        out.pending.append(c.in);
        EXPECT_EQ(out.all(), c.out) << c.in;
    }
    // A CRLF split over two texts is still one line end.
    Collected split;
    split.pending.append("one\r");
    split.pending.append("\ntwo");
    EXPECT_EQ(split.all(), "one\r\ntwo");
}

TEST(OutputPending, LineEndsOverTheFlushBoundaryStayWholeAndInOrder)
{
    for (const char *end : {"\r", "\n", "\r\n"}) {
        Collected out;
        const std::string head(510, 'h');
        out.pending.append((head + end + "tail").c_str());
        ASSERT_EQ(out.flushes.size(), 1u) << end;
        EXPECT_EQ(out.flushes[0].size(), 510u); // flushed before the line end's pair
        EXPECT_EQ(out.all(), head + "\r\ntail");
        for (const auto &f : out.flushes)
            EXPECT_LE(f.size(), WC_OUTPUT_PENDING_SIZE);
    }
    // A text of 600 characters comes through whole, in buffers of at most 510.
    Collected big;
    const std::string text(600, 'x');
    big.pending.append(text.c_str());
    EXPECT_EQ(big.all(), text);
}

TEST(OutputPending, RefusedFlushNeverOverrunsTheBuffer)
{
    WcOutputPending pending{[](const std::string &) { return false; }};
    pending.append(std::string(2000, 'r').c_str());
    EXPECT_LE(pending.text().size(), WC_OUTPUT_PENDING_SIZE);
}

TEST(OutputTrim, OldestFifthAtLeastThePendingCountPlusOne)
{
    EXPECT_EQ(wc_output_trim_count(30000, 100), 6000u);
    EXPECT_EQ(wc_output_trim_count(1000, 400), 401u);
    EXPECT_EQ(wc_output_trim_count(100, 400), 100u);
    EXPECT_EQ(wc_output_trim_count(0, 0), 0u);
}

} // namespace
