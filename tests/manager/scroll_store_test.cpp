// Scrolling stores: one conformance suite run over the memory-based and the vector-based store,
// checked against a plain model of the occurrences, and the behaviour particular to each.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "screen/stores/scroll_store.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_scroll.h"

namespace {

// Texts the stores report through the message hook. The fixture clears them, and the test of
// refused lengths does so before each length to count one message at a time.
std::vector<std::string> messages;

int capture_message(const char *text, int number)
{
    // A message that arrives without a text is kept as "#" and its number, so it still counts and
    // can be recognised in a failure.
    messages.push_back(text ? text : "#" + std::to_string(number));
    return 1;
}

struct Occ {
    std::string data;
    int attribute = 0;
    unsigned char flags = 0;
    // Lets whole occurrences be compared, so a store that keeps the data but loses the flags or
    // the override fails as well.
    bool operator==(const Occ &other) const
    {
        return data == other.data && attribute == other.attribute && flags == other.flags;
    }
};

std::ostream &operator<<(std::ostream &out, const Occ &occ)
{
    // The flags are converted to int, since an unsigned char would be printed as a character.
    return out << "{\"" << occ.data << "\", " << occ.attribute << ", " << int(occ.flags) << "}";
}

struct StoreKind {
    const char *name;
    SmScrollFunc function;
    const char *init_failure;
};

// A store under test with the count and last used value that a client keeps.
class Store {
public:
    // Calls the store as a client does. Each operation gets a new request built from what the
    // client keeps, and the private data the store hands back on initialising goes into the later
    // requests.
    Store(SmScrollFunc function, int length, int maximum) : function_(function), length_(length), maximum_(maximum)
    {
        ScrollRequest request = base();
        init_result_ = function_(&request, SCROLL_INIT);
        private_ = request.private_data;
    }
    ~Store()
    {
        ScrollRequest request = base();
        // Sent after a refused initialisation too, in which case the private data is null.
        function_(&request, SCROLL_FREE);
    }
    // A copy would hold the same private data, and its destructor would free it a second time.
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    int init_result() const { return init_result_; }
    void *private_data() const { return private_; }
    int count() const { return count_; }

    ScrollRequest base() const
    {
        ScrollRequest request{};
        request.private_data = private_;
        request.count = count_;
        request.maximum = maximum_;
        // By default the whole array counts as used; an insertion replaces this with the caller's
        // own value.
        request.last_used = count_;
        request.length = length_;
        return request;
    }

    int set_count(int n, const Occ &blank = {})
    {
        std::string data = pad(blank.data);
        ScrollRequest request = base();
        request.number = n;
        request.data = data.data();
        request.attribute = blank.attribute;
        request.flags = blank.flags;
        int result = function_(&request, SCROLL_SETCOUNT);
        // The store answers the count it reached, which can be below the one asked for: 200 with a
        // maximum of 150 gives 150. A negative answer leaves the old count in force.
        if (result >= 0)
            count_ = result;
        return result;
    }

    int put(int k, const Occ &occ)
    {
        // The request gives only the element length, so the buffer has to be exactly that long
        // even for a short or empty text.
        std::string data = pad(occ.data);
        ScrollRequest request = base();
        request.occurrence = k;
        request.data = data.data();
        request.attribute = occ.attribute;
        request.flags = occ.flags;
        return function_(&request, SCROLL_PUT);
    }

    int get(int k, Occ *occ)
    {
        // Filled with question marks so that bytes the store fails to write show up in the
        // comparison.
        std::string data(static_cast<size_t>(length_), '?');
        ScrollRequest request = base();
        request.occurrence = k;
        request.data = data.data();
        int result = function_(&request, SCROLL_GET);
        // The caller's occurrence is changed only on success; the override and the flags come back
        // in the request itself.
        if (result == 0)
            *occ = Occ{data, request.attribute, request.flags};
        return result;
    }

    Occ at(int k)
    {
        Occ occ;
        // A failed read is reported here and an empty occurrence is returned, so the calling test
        // goes on.
        EXPECT_EQ(get(k, &occ), 0) << "occurrence " << k;
        return occ;
    }

    int insert(int k, int n, int last_used, const Occ &blank = {})
    {
        return shift(SCROLL_INSERT, k, n, last_used, blank);
    }

    // Passes the count as the last used value, so a deletion works on the whole array.
    int remove(int k, int n, const Occ &blank = {}) { return shift(SCROLL_DELETE, k, n, count_, blank); }

    int call(int operation)
    {
        ScrollRequest request = base();
        return function_(&request, operation);
    }

    std::string pad(const std::string &text) const
    {
        std::string data = text.substr(0, static_cast<size_t>(length_));
        data.resize(static_cast<size_t>(length_), ' ');
        return data;
    }

private:
    // Both operations take the same request. Its data, override and flags describe the occurrence
    // that fills the places opened by an insertion or left at the end by a deletion. The count
    // kept here does not change.
    int shift(int operation, int k, int n, int last_used, const Occ &blank)
    {
        std::string data = pad(blank.data);
        ScrollRequest request = base();
        request.occurrence = k;
        request.number = n;
        request.last_used = last_used;
        request.data = data.data();
        request.attribute = blank.attribute;
        request.flags = blank.flags;
        return function_(&request, operation);
    }

    SmScrollFunc function_;
    int length_;
    int maximum_;
    void *private_ = nullptr;
    int count_ = 0;
    int init_result_ = -1;
};

// Both stores go through the same tests; only the function and the text of the refusal differ.
const StoreKind kStores[] = {
    {"memory", sm_mbscroll, "Memory based scrolling method cannot be initialized"},
    {"vector", sm_vecscroll, "Vector based scrolling method cannot be initialized"},
};

class ScrollStoreProtocol : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        messages.clear();
        previous_ = sm_set_msg_hook(capture_message);
    }
    void TearDown() override { sm_set_msg_hook(previous_); }

    // Occurrences 1..n hold "occ1", "occ2", ... with flags and overrides of their own.
    // Occurrences 1..used of count hold data.
    static void fill(Store &store, std::vector<Occ> &model, int n, int used = -1)
    {
        // The count is set first so that the puts below fall inside the array.
        ASSERT_EQ(store.set_count(n), n);
        model.assign(static_cast<size_t>(n), Occ{store.pad(""), 0, 0});
        for (int k = 1; k <= (used < 0 ? n : used); k++) {
            // Data, override and flags all depend on the number, so an occurrence that ends up in
            // the wrong place is noticed: number 4 holds "occ4", override 12 and flags 4.
            Occ occ{store.pad("occ" + std::to_string(k)), k * 3, static_cast<unsigned char>(k & 0x7f)};
            ASSERT_EQ(store.put(k, occ), 0);
            model[static_cast<size_t>(k - 1)] = occ;
        }
    }

    static void expect_model(Store &store, const std::vector<Occ> &model)
    {
        for (size_t i = 0; i < model.size(); i++)
            EXPECT_EQ(store.at(static_cast<int>(i + 1)), model[i]) << "occurrence " << i + 1;
    }

    SmMsgErrorHook previous_ = nullptr;
};

TEST_P(ScrollStoreProtocol, InitialisingRefusesLengthsOutsideOneTo255WithTheStoresMessage)
{
    for (int length : {0, -1, 256}) {
        messages.clear();
        Store store(GetParam().function, length, 100);
        EXPECT_EQ(store.init_result(), -1) << length;
        EXPECT_EQ(store.private_data(), nullptr);
        ASSERT_EQ(messages.size(), 1u);
        // Only the store's own sentence is looked for, so other text around it does not matter.
        EXPECT_NE(messages[0].find(GetParam().init_failure), std::string::npos) << messages[0];
    }
    // 1 and 255 are the outermost lengths accepted, next to the refused 0 and 256.
    for (int length : {1, 10, 255}) {
        Store store(GetParam().function, length, 100);
        EXPECT_EQ(store.init_result(), 0);
        EXPECT_NE(store.private_data(), nullptr);
    }
}

// Operations a store does not know answer 1: the shut-down notice comes without a request.
TEST(MemoryScrollStore, UnknownOperationsAnswerOneEvenWithoutARequest)
{
    EXPECT_EQ(sm_mbscroll(nullptr, -1), 1);
    EXPECT_EQ(sm_mbscroll(nullptr, 2), 1);
    // Reading is a known operation, so a missing request is an error here and not an unknown
    // operation.
    EXPECT_EQ(sm_mbscroll(nullptr, SCROLL_GET), -1);
}

TEST_P(ScrollStoreProtocol, PutAndGetKeepDataFlagsAndSixteenBitsOfTheOverride)
{
    Store store(GetParam().function, 10, 100);
    ASSERT_EQ(store.set_count(5), 5);
    struct Case {
        int k;
        Occ put;
        Occ got;
    } cases[] = {
        {1, {"abc", 0x1234, 0x40}, {"abc       ", 0x1234, 0x40}},
        {5, {"0123456789", 0, 0xff}, {"0123456789", 0, 0xff}},
        {3, {"x", 0x12345, 0}, {"x         ", 0x2345, 0}},
        {2, {"  lead", 7, 0x0f}, {"  lead    ", 7, 0x0f}},
        {4, {"", 0, 0}, {"          ", 0, 0}},
    };
    // The writes are finished before the first read, so a put that damages a neighbouring
    // occurrence is caught.
    for (const Case &c : cases)
        EXPECT_EQ(store.put(c.k, c.put), 0) << c.k;
    for (const Case &c : cases)
        EXPECT_EQ(store.at(c.k), c.got) << c.k;
    // Writing over an occurrence with shorter data leaves no trace of the longer one.
    EXPECT_EQ(store.put(5, {"ab", 1, 2}), 0);
    EXPECT_EQ(store.at(5), (Occ{"ab        ", 1, 2}));
}

TEST_P(ScrollStoreProtocol, SettingTheCountFillsNewOccurrencesWithTheRequestsOccurrence)
{
    Store store(GetParam().function, 4, 150);
    Occ blank{"--  ", 0, 0x20};
    EXPECT_EQ(store.set_count(3, blank), 3);
    EXPECT_EQ(store.put(2, {"keep", 9, 1}), 0);
    EXPECT_EQ(store.set_count(6, {"    ", 0, 0}), 6);
    // Growing from 3 to 6 fills only 4 to 6: occurrence 1 keeps the first filler and 2 keeps what
    // was put there.
    EXPECT_EQ(store.at(1), blank);
    EXPECT_EQ(store.at(2), (Occ{"keep", 9, 1}));
    EXPECT_EQ(store.at(6), (Occ{"    ", 0, 0}));
    // Shrinking drops the occurrences past the new count; growing again brings blanks back.
    EXPECT_EQ(store.set_count(1), 1);
    EXPECT_EQ(store.set_count(3, {"new ", 0, 0}), 3);
    // Occurrence 2 held "keep" before the count went down to 1. It must now show the new filler,
    // not the old data.
    EXPECT_EQ(store.at(2), (Occ{"new ", 0, 0}));
    // Far past the maximum the store stops at the maximum.
    EXPECT_EQ(store.set_count(200), 150);
    EXPECT_EQ(store.put(150, {"last", 0, 0}), 0);
    EXPECT_EQ(store.at(150), (Occ{"last", 0, 0}));
    Occ occ;
    EXPECT_EQ(store.get(151, &occ), -1);
    EXPECT_EQ(store.put(151, {"x", 0, 0}), -1);
    EXPECT_EQ(store.set_count(0), 0);
    EXPECT_EQ(store.get(1, &occ), -1);
}

TEST_P(ScrollStoreProtocol, InsertionPushesOccurrencesTowardTheEndWithinTheRoomLeft)
{
    Occ blank{"<new> ", 0, 0};
    struct Case {
        const char *what;
        // The array has 10 occurrences, so the room is 10 - last_used: asking for 5 with 8 in use
        // gives 2. A position past the count gives 0 whatever the room.
        int k, n, last_used, expected;
    } cases[] = {
        {"only the room past the last used", 3, 5, 8, 2},
        {"at the last used + 1", 9, 1, 8, 1},
        {"none when no room", 1, 4, 10, 0},
        {"none for a zero count", 2, 0, 5, 0},
        {"at the first occurrence", 1, 1, 9, 1},
        {"into an empty array", 1, 3, 0, 3},
        {"far past the count", 500, 3, 2, 0},
    };
    for (const Case &c : cases) {
        Store store(GetParam().function, 6, 1000);
        std::vector<Occ> model;
        fill(store, model, 10, c.last_used);
        std::vector<Occ> expect = model;
        // Each step puts one blank at the position and drops the last occurrence, so the model
        // stays at 10 like the store's count.
        for (int i = 0; i < c.expected; i++) {
            expect.insert(expect.begin() + (c.k - 1), blank);
            expect.pop_back();
        }
        EXPECT_EQ(store.insert(c.k, c.n, c.last_used, blank), c.expected) << c.what;
        expect_model(store, expect);
    }
}

TEST_P(ScrollStoreProtocol, DeletionPullsLaterOccurrencesBackAndBlanksTheEnd)
{
    // One store serves all the cases, each starting from what the one before left. Their order
    // matters, and the case that empties the array has to come last.
    Store store(GetParam().function, 6, 1000);
    std::vector<Occ> model;
    fill(store, model, 10);
    Occ blank{"      ", 0, 0};
    struct Case {
        const char *what;
        int k, n, expected;
    } cases[] = {
        {"only up to the count", 9, 3, 2},
        {"in the middle", 3, 2, 2},
        {"at the last occurrence", 10, 1, 1},
        {"none for a zero count", 4, 0, 0},
        {"everything from the first", 1, 10, 10},
    };
    for (const Case &c : cases) {
        std::vector<Occ> expect = model;
        // No more can go than lie from k to the end: at 9, asking for 3 gives min(3, 10 - 9 + 1) =
        // 2.
        int n = std::min(c.n, 10 - c.k + 1);
        expect.erase(expect.begin() + (c.k - 1), expect.begin() + (c.k - 1 + n));
        expect.resize(10, blank);
        EXPECT_EQ(store.remove(c.k, c.n, blank), c.expected) << c.what;
        expect_model(store, expect);
        model = expect;
    }
    EXPECT_EQ(store.remove(11, 1, blank), 0);
    EXPECT_EQ(store.remove(5000, 3, blank), 0);
    expect_model(store, model);
}

TEST_P(ScrollStoreProtocol, FarPastTheEndsGetAndPutFail)
{
    // A maximum of 0 sets no limit, as the count of 20 below shows.
    Store store(GetParam().function, 8, 0);
    ASSERT_EQ(store.set_count(20), 20);
    Occ occ;
    // The largest number is close to the limit of an int, so arithmetic on it inside a store could
    // overflow.
    for (int k : {0, -3, 100000, 2000000000}) {
        EXPECT_EQ(store.get(k, &occ), -1) << k;
        EXPECT_EQ(store.put(k, {"x", 0, 0}), -1) << k;
    }
    EXPECT_EQ(store.call(2), 1);
    EXPECT_EQ(store.call(77), 1);
}

// Many random operations against a plain model: the stores must agree with it throughout,
// whichever way lookups walk.
TEST_P(ScrollStoreProtocol, RandomOperationsAgreeWithAModel)
{
    const int maximum = 3000;
    Store store(GetParam().function, 12, maximum);
    std::vector<Occ> model;
    Occ blank{store.pad(""), 0, 0};
    // The fixed seed repeats the same sequence on each run with the same library, so the step
    // named in a failure can be reached again.
    std::mt19937 random(1234);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    ASSERT_EQ(store.set_count(100), 100);
    model.assign(100, blank);
    for (int step = 0; step < 4000; step++) {
        int count = static_cast<int>(model.size());
        // Setting the count, inserting and deleting each take one value in ten, puts three and
        // reads the remaining four.
        switch (pick(0, 9)) {
        case 0: {
            // The range goes 50 past the maximum to exercise the limit, and starts at 1, so the
            // array never becomes empty and pick(1, count) stays valid.
            int n = pick(1, maximum + 50);
            int reached = store.set_count(n);
            ASSERT_EQ(reached, std::min(n, maximum));
            model.resize(static_cast<size_t>(reached), blank);
            break;
        }
        case 1: {
            // The client passes a last used value at or above the last occurrence with data.
            int used = count;
            // Walks back over blank occurrences to the last one holding something. Passing a
            // smaller value as last used would let the insertion push data off the end.
            while (used > 0 && model[static_cast<size_t>(used - 1)] == blank)
                used--;
            int k = pick(1, count), n = pick(0, 20), last_used = pick(used, count);
            // With a count of 100 and a last used value of 95, asking for 20 gives 5. The
            // occurrences dropped from the end of the model are therefore blank ones.
            int expect = std::max(0, std::min(n, count - last_used));
            ASSERT_EQ(store.insert(k, n, last_used, blank), expect);
            for (int i = 0; i < expect; i++) {
                model.insert(model.begin() + (k - 1), blank);
                model.pop_back();
            }
            break;
        }
        case 2: {
            int k = pick(1, count), n = pick(0, 20);
            // From occurrence 95 of 100 at most 6 can be removed, however many are asked for.
            int expect = std::min(n, count - k + 1);
            ASSERT_EQ(store.remove(k, n, blank), expect);
            model.erase(model.begin() + (k - 1), model.begin() + (k - 1 + expect));
            model.resize(static_cast<size_t>(count), blank);
            break;
        }
        case 3:
        case 4:
        case 5: {
            if (count == 0)
                break;
            int k = pick(1, count);
            // The step number makes the data of each write different, so a stale occurrence can be
            // told from the latest one. The override stays within the sixteen bits a store keeps.
            Occ occ{store.pad(std::to_string(step)), pick(0, 0xffff), static_cast<unsigned char>(pick(0, 255))};
            ASSERT_EQ(store.put(k, occ), 0);
            model[static_cast<size_t>(k - 1)] = occ;
            break;
        }
        default: {
            if (count == 0)
                break;
            int k = pick(1, count);
            ASSERT_EQ(store.at(k), model[static_cast<size_t>(k - 1)]) << "step " << step << " occurrence " << k;
        }
        }
    }
    // The reads in the loop only sample the array; this compares every occurrence once the steps
    // are done.
    expect_model(store, model);
}

// The kind's name becomes part of the test name, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Stores, ScrollStoreProtocol, ::testing::ValuesIn(kStores),
                         [](const ::testing::TestParamInfo<StoreKind> &info) { return std::string(info.param.name); });

TEST(VectorStore, ABlankOccurrenceKeepsNothingAndReadsAsBlanks)
{
    Store store(sm_vecscroll, 5, 10);
    ASSERT_EQ(store.set_count(3, {"abc", 0, 0}), 3);
    EXPECT_EQ(store.at(2), (Occ{"abc  ", 0, 0}));
    ASSERT_EQ(store.put(2, {"", 0, 0}), 0);
    // The occurrence held "abc" until the blank was put, so the blanks read here also show that
    // the old data is gone.
    EXPECT_EQ(store.at(2), (Occ{"     ", 0, 0}));
    // Flags or an override alone make the occurrence non-blank.
    ASSERT_EQ(store.put(2, {"", 0, N_SELECTED}), 0);
    // The data is still blank, but the flag must survive, so such an occurrence cannot be treated
    // as an empty one.
    EXPECT_EQ(store.at(2), (Occ{"     ", 0, N_SELECTED}));
}

TEST(MemoryStore, ACountAboveTheMaximumEndsTheLastBlockAtTheMaximum)
{
    // 10-byte elements: 77 occurrences per block, so 150 ends inside the second block.
    Store store(sm_mbscroll, 10, 150);
    EXPECT_EQ(store.set_count(200), 150);
    Occ occ;
    EXPECT_EQ(store.get(150, &occ), 0);
    EXPECT_EQ(store.get(151, &occ), -1);
    // Two blocks of 77 would reach 154. Occurrence 154 would be the last place in the second
    // block, yet it must fail because the maximum is 150.
    EXPECT_EQ(store.get(154, &occ), -1);
}

} // namespace
