// The chunked text store: reading, writing, inserting and deleting across chunks agree with a
// plain string, and the capacity bounds the text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "vnt/sm_scroll.h"

namespace {

// Drives the text store through its single entry point, sm_ww_text_store, and compares the counts
// and text it hands back with expected values. Text owns one store handle from construction to
// destruction, and its methods pack their arguments into a TextRequest and read the result from
// the same request. Fixed cases pin down capacity and gaps, then a seeded run of random edits is
// checked step by step against a std::string.
class Text {
public:
    Text(int width, int lines)
    {
        // For TEXT_CREATE the last two slots carry width and lines; in the other requests they
        // carry a count and a position.
        TextRequest request{nullptr, nullptr, width, lines};
        created_ = sm_ww_text_store(TEXT_CREATE, &request);
        handle_ = request.handle;
    }
    ~Text()
    {
        TextRequest request{handle_, nullptr, 0, 0};
        sm_ww_text_store(TEXT_FREE, &request);
    }
    // Copying is disabled because two objects holding one handle would both free it.
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;

    int created() const { return created_; }
    // A negative count means the size of data, so remove passes its own count beside an empty
    // string. The store reports through request.count, which holds the characters handled or, for
    // TEXT_LENGTH, the length.
    int run(int operation, int position, const std::string &data, int count = -1)
    {
        std::string buffer = data;
        TextRequest request{handle_, buffer.data(), count < 0 ? static_cast<int>(data.size()) : count, position};
        EXPECT_EQ(sm_ww_text_store(operation, &request), 0);
        return request.count;
    }
    int insert(int position, const std::string &data) { return run(TEXT_INSERT, position, data); }
    int write(int position, const std::string &data) { return run(TEXT_WRITE, position, data); }
    int remove(int position, int count) { return run(TEXT_DELETE, position, "", count); }
    int length() { return run(TEXT_LENGTH, 0, ""); }
    std::string read(int position, int count)
    {
        std::string buffer(static_cast<size_t>(count > 0 ? count : 0), '\0');
        TextRequest request{handle_, buffer.data(), count, position};
        EXPECT_EQ(sm_ww_text_store(TEXT_READ, &request), 0);
        // The store may return fewer characters than asked for, so the buffer is cut to the count
        // it reported.
        buffer.resize(static_cast<size_t>(request.count));
        return buffer;
    }
    std::string all() { return read(0, length()); }

private:
    void *handle_ = nullptr;
    int created_ = -1;
};

TEST(ChunkedTextStore, CreatingNeedsACapacity)
{
    for (auto [width, lines] : {std::pair{0, 10}, {10, 0}, {-1, 5}}) {
        Text text(width, lines);
        EXPECT_EQ(text.created(), -1) << width << "x" << lines;
    }
    Text wide(255, 0x7fffffff); // the product passes an int: the capacity stops at the largest
    EXPECT_EQ(wide.created(), 0);
    EXPECT_EQ(wide.insert(0, "abc"), 3);
}

TEST(ChunkedTextStore, TheCapacityBoundsInsertionsAndWrites)
{
    Text text(20, 50); // 1000 characters
    ASSERT_EQ(text.created(), 0);
    EXPECT_EQ(text.insert(0, std::string(1200, 'x')), 1000);
    // A full store refuses the insertion outright; it does not push characters off the end to make
    // room.
    EXPECT_EQ(text.insert(500, "more"), 0);
    EXPECT_EQ(text.length(), 1000);
    EXPECT_EQ(text.write(998, "abcd"), 2);
    // Ten characters are asked for at 996 but only four remain: two old ones and the two that
    // fitted.
    EXPECT_EQ(text.read(996, 10), "xxab");
    EXPECT_EQ(text.remove(0, 10), 10);
    // Removing 10 leaves 990 characters, so 10 of the 15 fit.
    EXPECT_EQ(text.insert(0, std::string(15, 'y')), 10);
}

TEST(ChunkedTextStore, WritingOrInsertingPastTheEndFillsTheGapWithBlanks)
{
    Text text(10, 100);
    EXPECT_EQ(text.write(0, "ab"), 2);
    // The text ends at 2, so positions 2 to 4 become blanks; the returned count covers only the
    // data, not the filling.
    EXPECT_EQ(text.write(5, "cd"), 2);
    EXPECT_EQ(text.all(), "ab   cd");
    EXPECT_EQ(text.insert(9, "ef"), 2);
    EXPECT_EQ(text.all(), "ab   cd  ef");
    EXPECT_EQ(text.read(11, 5), "");
    EXPECT_EQ(text.read(50, 5), "");
    EXPECT_EQ(text.remove(50, 5), 0);
    EXPECT_EQ(text.remove(9, 50), 2);
    EXPECT_EQ(text.all(), "ab   cd  ");
}

TEST(ChunkedTextStore, RandomEditsAcrossChunksAgreeWithAString)
{
    Text text(80, 400); // 32000 characters: many chunks of 2048
    ASSERT_EQ(text.created(), 0);
    std::string model;
    // The fixed seed makes a failing sequence repeatable with the same standard library.
    std::mt19937 random(77);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto some = [&](int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += static_cast<char>('a' + pick(0, 25));
        return s;
    };
    for (int step = 0; step < 3000; step++) {
        int length = static_cast<int>(model.size());
        switch (pick(0, 4)) {
        case 0:
        case 1: {
            int at = pick(0, length);
            // Every fiftieth step may insert up to 3000 characters, more than one chunk holds.
            std::string data = some(pick(1, step % 50 == 0 ? 3000 : 60));
            int room = 32000 - length;
            int expect = std::min(room, static_cast<int>(data.size()));
            ASSERT_EQ(text.insert(at, data), expect);
            model.insert(static_cast<size_t>(at), data.substr(0, static_cast<size_t>(expect)));
            break;
        }
        case 2: {
            int at = pick(0, length);
            int n = pick(0, step % 40 == 0 ? 5000 : 80);
            // A position equal to the length is allowed and removes nothing.
            int expect = std::min(n, length - at);
            ASSERT_EQ(text.remove(at, n), expect);
            model.erase(static_cast<size_t>(at), static_cast<size_t>(expect));
            break;
        }
        case 3: {
            int at = pick(0, length);
            std::string data = some(pick(1, 40));
            // A write may run past the end of the text, so capacity limits it, not length. With
            // 100 characters, writing 40 at 90 replaces 10 and leaves 130.
            int expect = std::min(static_cast<int>(data.size()), 32000 - at);
            ASSERT_EQ(text.write(at, data), expect);
            model.replace(static_cast<size_t>(at), std::min(model.size() - static_cast<size_t>(at), data.size()),
                          data.substr(0, static_cast<size_t>(expect)));
            break;
        }
        default: {
            int at = pick(0, length);
            int n = pick(0, 300);
            // substr throws for a start beyond the string, so the position must not exceed length.
            ASSERT_EQ(text.read(at, n), model.substr(static_cast<size_t>(at), static_cast<size_t>(n))) << step;
        }
        }
        ASSERT_EQ(text.length(), static_cast<int>(model.size())) << step;
    }
    EXPECT_EQ(text.all(), model);
    // Reading one character at a time, as the line formatter does, sees the same text.
    std::string one_by_one;
    for (int at = 0; at < text.length(); at++)
        one_by_one += text.read(at, 1);
    EXPECT_EQ(one_by_one, model);
}

} // namespace
