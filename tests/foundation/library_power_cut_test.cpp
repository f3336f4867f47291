// Power cuts: a change in flight never damages a library. Every library operation runs over a
// file object that keeps the writes since the last flush apart; before each of its writes the
// power is cut in several ways (each sector touched since the last flush as of its own moment)
// and every image must open and hold each member with its content from before the change in
// flight or from after it, never anything else.
//
// VNT_POWER_CUT_OPERATIONS sets how many random operations the sweep runs (default 300) and
// VNT_POWER_CUT_SEED their seed, for a longer run:
//   VNT_POWER_CUT_OPERATIONS=20000 ./tests/test_foundation --gtest_filter='LibraryPowerCut.*'
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "tests/foundation/library_support.h"
#include "tests/foundation/power_cut_file.h"

namespace {

using namespace library_test;

using Contents = std::map<std::string, std::string>;

// Opens the image read-only, as a reader after the power came back, and checks every member
// against the states before and after the change in flight. Answers the first fault found.
std::string check_image(std::string_view image, const Contents &before, const Contents &after)
{
    if (image.empty())
        return "the image is empty";
    KFILE *file = kw_mem_open_buffer(image.data(), static_cast<long>(image.size()));
    LibError error{};
    KLIB *library = kw_lib_open_file(file, &error);
    if (!library) {
        kw_close(file, 0);
        return "does not open: error " + std::to_string(error.code);
    }
    std::string fault;
    std::vector<std::string> names;
    if (KEITER *iterator = kw_eiter_new(library, -1)) {
        while (LibMember *member = kw_eiter_next(iterator)) {
            names.push_back(member->name);
            if (names.size() > before.size() + after.size() + 1)
                break;
        }
        kw_eiter_free(iterator);
    }
    if (int code = kw_lib_error(library, nullptr))
        fault = "the directory fails: error " + std::to_string(code);
    std::set<std::string> all;
    for (const Contents *contents : {&before, &after})
        for (const auto &[name, unused] : *contents)
            all.insert(name);
    for (const std::string &name : names)
        if (!all.count(name))
            fault = "a member nobody wrote: " + name;
    for (const std::string &name : all) {
        if (!fault.empty())
            break;
        const bool listed = std::find(names.begin(), names.end(), name) != names.end();
        const std::string content = listed ? get(library, name) : "<missing>";
        auto old = before.find(name), fresh = after.find(name);
        static const std::string missing = "<missing>";
        const std::string &was = old == before.end() ? missing : old->second;
        const std::string &is = fresh == after.end() ? missing : fresh->second;
        if (content != was && content != is)
            fault = name + " holds " + std::to_string(content.size()) + " bytes, neither its " +
                    std::to_string(was.size()) + " before nor its " + std::to_string(is.size()) + " after";
        if (int code = kw_lib_error(library, nullptr))
            fault = "reading " + name + " fails: error " + std::to_string(code);
    }
    kw_lib_close(library);
    return fault;
}

std::string content_for(std::mt19937 &random, size_t size)
{
    std::string data(size, '\0');
    unsigned value = static_cast<unsigned>(random());
    for (char &c : data) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 24);
    }
    return data;
}

class LibraryPowerCut : public LibraryTest {
protected:
    // A library with `setup` done, then opened over a power-cut file.
    KLIB *open_cut(const std::function<void(KLIB *)> &setup, power_cut::State **state)
    {
        KLIB *made = create_library(path());
        setup(made);
        kw_lib_close(made);
        KFILE *file = power_cut::open(test_support::read_file(path()), state);
        LibError error{};
        KLIB *library = kw_lib_open_file(file, &error);
        EXPECT_NE(library, nullptr) << error.code;
        return library;
    }

    // Runs a change with a cut before each of its writes and checks every image.
    void cut_through(KLIB *library, power_cut::State *state, const Contents &before, const Contents &after,
                     const std::function<void()> &change, size_t images, const std::string &what)
    {
        std::mt19937 random(7);
        long cuts = 0;
        std::string first_fault;
        state->before_change = [&](power_cut::State &s) {
            cuts++;
            s.cuts(images, random, [&](std::string_view image) {
                std::string fault = check_image(image, before, after);
                if (!fault.empty() && first_fault.empty())
                    first_fault = "cut before write " + std::to_string(s.writes) + ": " + fault;
            });
        };
        change();
        state->before_change = nullptr;
        EXPECT_EQ(first_fault, "") << what;
        EXPECT_EQ(take_error(library), 0) << what;
        EXPECT_GT(cuts, 0) << what;
    }
};

// Content and directory writes the smallest cases tear: a delete whose unit the same commit
// reuses, and directory entries that straddle a sector boundary. Every image is tried.
TEST_F(LibraryPowerCut, SmallChangesSurviveEveryCut)
{
    struct Case {
        const char *what;
        std::function<void(KLIB *)> setup;
        std::function<void(KLIB *)> change;
        Contents before, after;
    };
    const std::string forty(40, '4'), three_k(3000, '3'), hundred(100, 'h');
    auto five = [&](KLIB *l) {
        for (int i = 0; i < 5; i++)
            put(l, "m" + std::to_string(i), hundred);
    };
    Contents fives;
    for (int i = 0; i < 5; i++)
        fives["m" + std::to_string(i)] = hundred;
    auto with = [](Contents c, const std::string &name, const std::string &data) {
        c[name] = data;
        return c;
    };
    const std::vector<Case> cases = {
        {"delete alpha", [&](KLIB *l) { put(l, "alpha", forty); }, [](KLIB *l) { kw_lib_delete(l, "alpha"); },
         {{"alpha", forty}}, {}},
        {"rewrite alpha after five", [&](KLIB *l) { five(l); put(l, "alpha", forty); },
         [&](KLIB *l) { put(l, "alpha", three_k); }, with(fives, "alpha", forty), with(fives, "alpha", three_k)},
        {"add alpha after five", five, [&](KLIB *l) { put(l, "alpha", forty); }, fives, with(fives, "alpha", forty)},
        {"delete the fifth", five, [](KLIB *l) { kw_lib_delete(l, "m4"); }, fives,
         [&] { Contents c = fives; c.erase("m4"); return c; }()},
        {"release alpha", [&](KLIB *l) { five(l); put(l, "alpha", forty); },
         [](KLIB *l) { kw_lib_release(l, "alpha"); }, with(fives, "alpha", forty), with(fives, "alpha", forty)},
    };
    for (long sector : {512L, 4096L}) // sectors, and pages of 4 KB written whole
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " with " + std::to_string(sector) + "-byte sectors");
            power_cut::State *state = nullptr;
            KLIB *library = open_cut(c.setup, &state);
            ASSERT_NE(library, nullptr);
            state->sector = sector;
            cut_through(library, state, c.before, c.after, [&] { c.change(library); }, 2048, c.what);
            kw_lib_close(library);
        }
}

// How many flushes a change asks for: a commit is two flushes (the new space, then the header).
// Every change takes one commit, a new member too (its reservation and its content together).
// What a change writes after its commit (entries settled, freed space
// marked) is not flushed on its own: the next change's first flush takes it. A change that
// leaves free space at the end of the file larger than the allocation table gives it back
// with a second commit (and the cut flushes first).
TEST_F(LibraryPowerCut, EachChangeTakesOneCommitOfTwoFlushes)
{
    struct Case {
        const char *what;
        std::function<void(KLIB *, const std::string &)> change; // the name differs in each round
        long flushes[2];                                           // first round, second round
    };
    const std::vector<Case> cases = {
        {"put a new member", [](KLIB *l, const std::string &n) { put(l, "fresh" + n, std::string(500, 'f')); }, {2, 2}},
        {"put a new empty member", [](KLIB *l, const std::string &n) { put(l, "empty" + n, ""); }, {2, 2}},
        {"write a new member of unknown size", [](KLIB *l, const std::string &n) {
             KFILE *member = kw_lib_open_member(l, ("buffered" + n).c_str(), KF_WRITE | KF_CREATE, -1);
             ASSERT_NE(member, nullptr);
             EXPECT_EQ(kw_write(member, "abc", 3), 3);
             kw_close(member, 0);
         }, {2, 2}},
        {"rewrite a member", [](KLIB *l, const std::string &n) { put(l, "m" + n, std::string(700, 'r')); }, {2, 2}},
        {"delete a member", [](KLIB *l, const std::string &n) { kw_lib_delete(l, ("m" + n).c_str()); }, {2, 2}},
        {"release a member", [](KLIB *l, const std::string &n) { kw_lib_release(l, ("m" + n).c_str()); }, {2, 2}},
        {"read a member", [](KLIB *l, const std::string &n) { EXPECT_EQ(get(l, "m" + n), std::string(100, 'h')); }, {0, 0}},
    };
    for (const Case &c : cases) {
        power_cut::State *state = nullptr;
        KLIB *library = open_cut(
            [](KLIB *l) {
                for (int i = 0; i < 5; i++)
                    put(l, "m" + std::to_string(i), std::string(100, 'h'));
            },
            &state);
        ASSERT_NE(library, nullptr);
        for (int round = 0; round < 2; round++) { // the second round starts with leftovers
            const long before = state->flushes;
            c.change(library, std::to_string(2 + round));
            EXPECT_EQ(take_error(library), 0) << c.what;
            if (std::getenv("VNT_POWER_CUT_STATS"))
                std::fprintf(stderr, "%s: %ld flushes\n", c.what, state->flushes - before);
            EXPECT_EQ(state->flushes - before, c.flushes[round]) << c.what << ", round " << round;
        }
        kw_lib_close(library);
    }
}

// A few hundred random operations: puts of 0 to 200 KB (straight or buffered), rewrites,
// deletes, reservations and releases, batches; a cut before every write.
TEST_F(LibraryPowerCut, RandomOperationsSurviveCutsAtEveryWrite)
{
    long operations = 300;
    if (const char *text = std::getenv("VNT_POWER_CUT_OPERATIONS"))
        operations = std::max(1L, std::atol(text));
    unsigned seed = 20261214;
    if (const char *text = std::getenv("VNT_POWER_CUT_SEED"))
        seed = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    const std::vector<std::string> pool = {"alpha", "beta", "gamma.scr", "delta", "epsilon",
                                           std::string(34, 'L') + "-one", std::string(34, 'L') + "-two"};
    std::mt19937 random(seed);
    power_cut::State *state = nullptr;
    KLIB *library = open_cut([](KLIB *) {}, &state);
    ASSERT_NE(library, nullptr);
    Contents model;
    long images = 0, cut_points = 0;
    std::string first_fault;
    std::mt19937 cut_random(1);
    for (long op = 0; op < operations && first_fault.empty(); op++) {
        const std::string name = pool[random() % pool.size()];
        const unsigned pick = random() % 100;
        size_t size = random() % 600;
        if (random() % 4 == 0)
            size = random() % 8000;
        if (random() % 20 == 0)
            size = random() % 200000;
        Contents after = model;
        std::function<void()> change;
        std::string what;
        if (pick < 45) {
            const std::string data = content_for(random, size);
            after[name] = data;
            what = "put " + name + " " + std::to_string(size);
            change = [&, data] { EXPECT_EQ(put(library, name, data), 0) << what; };
        } else if (pick < 60) {
            const std::string data = content_for(random, size % 30000);
            after[name] = data;
            what = "buffered put " + name + " " + std::to_string(data.size());
            change = [&, data] {
                KFILE *member = kw_lib_open_member(library, name.c_str(), KF_WRITE | KF_CREATE, -1);
                ASSERT_NE(member, nullptr) << what;
                for (size_t at = 0; at < data.size(); at += 1000) {
                    const long n = static_cast<long>(std::min<size_t>(1000, data.size() - at));
                    EXPECT_EQ(kw_write(member, data.data() + at, n), n);
                }
                kw_close(member, 0);
            };
        } else if (pick < 80) {
            after.erase(name);
            what = "delete " + name;
            change = [&] { kw_lib_delete(library, name.c_str()); };
        } else if (pick < 88) {
            what = "reserve " + name;
            change = [&] { kw_lib_reserve(library, name.c_str(), 0); };
        } else if (pick < 94) {
            what = "release " + name;
            change = [&] { kw_lib_release(library, name.c_str()); };
        } else {
            what = "batch of releases";
            change = [&] {
                kw_lib_batch_begin(library, 1);
                for (const auto &[member, unused] : model)
                    kw_lib_release(library, member.c_str());
                kw_lib_batch_end(library, 1);
            };
        }
        state->before_change = [&](power_cut::State &s) {
            cut_points++;
            s.cuts(4, cut_random, [&](std::string_view image) {
                images++;
                if (!first_fault.empty())
                    return;
                std::string fault = check_image(image, model, after);
                if (!fault.empty() && std::getenv("VNT_POWER_CUT_DUMP"))
                    test_support::write_file(std::getenv("VNT_POWER_CUT_DUMP"), std::string(image));
                if (!fault.empty())
                    first_fault = "operation " + std::to_string(op) + " (" + what + "), cut before write " +
                                  std::to_string(s.writes) + ": " + fault;
            });
        };
        change();
        state->before_change = nullptr;
        take_error(library);
        EXPECT_EQ(kw_lib_error(library, nullptr), 0) << what;
        model = after;
        EXPECT_EQ(check_image(state->current, model, model), "") << "after " << what;
    }
    EXPECT_EQ(first_fault, "");
    EXPECT_GT(cut_points, operations);
    RecordProperty("images", static_cast<int>(images));
    if (std::getenv("VNT_POWER_CUT_STATS"))
        std::fprintf(stderr, "%ld operations, %ld cut points, %ld images, %zu bytes\n", operations, cut_points, images, state->current.size());
    kw_lib_close(library);
}

} // namespace
