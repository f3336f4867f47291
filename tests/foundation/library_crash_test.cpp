// Crash safety: every change is stopped after each of its writes, once by a failing write and
// once by a child process that dies at that write (losing what it had not flushed). The library
// must then still open, hold the old (or, past the commit, the new) content of every member,
// and take further changes.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/foundation/library_support.h"
#include "tests/support/child_process.h"

namespace {

using namespace library_test;
using test_support::read_file;
using test_support::write_file;

// A file object over a disk file whose writes stop after a budget: they fail, or the process
// ends on the spot.
struct StoppingFile {
    KFILE head;
    KFILE *inner;
    long budget; // writes allowed; -1 none counted
    long writes;
    bool exit_at_budget;
};

StoppingFile *stopping(KFILE *file) { return reinterpret_cast<StoppingFile *>(file); }

bool step(KFILE *file)
{
    StoppingFile *s = stopping(file);
    if (s->budget >= 0 && s->writes >= s->budget) {
        if (s->exit_at_budget)
            std::_Exit(0); // no destructors, no flush: what was not written is lost
        file->error = KW_EIO;
        return false;
    }
    s->writes++;
    return true;
}

const KFILE_OPS stopping_ops = {
    [](KFILE *, int) { return -1; },
    [](KFILE *) { return KF_WRITE; },
    [](KFILE *f, void *b, long n) { return kw_read(stopping(f)->inner, b, n); },
    [](KFILE *f, const void *b, long n) { return step(f) ? kw_write(stopping(f)->inner, b, n) : -1L; },
    [](KFILE *f, long o, int w) { return kw_seek(stopping(f)->inner, o, w); },
    [](KFILE *f) { return kw_size(stopping(f)->inner); },
    [](KFILE *, int) { return 0; },
    [](KFILE *f) { return kw_flush(stopping(f)->inner); },
    [](KFILE *f, int) { kw_close(stopping(f)->inner, 0); },
    [](KFILE *f, char *b) { return kw_name(stopping(f)->inner, 0, b); },
    [](KFILE *f, long n) { return step(f) ? kw_truncate(stopping(f)->inner, n) : -1; },
    [](KFILE *, KFILE *) { return 0; },
};

KLIB *open_stopping(const std::string &path, long budget, bool exit_at_budget, StoppingFile **out)
{
    auto *s = static_cast<StoppingFile *>(sm_zalloc(sizeof(StoppingFile)));
    kw_file_init(&s->head, &stopping_ops, 9);
    s->inner = kw_disk_open(path.c_str(), KF_WRITE);
    s->budget = budget;
    s->exit_at_budget = exit_at_budget;
    *out = s;
    LibError error{};
    KLIB *library = kw_lib_open_file(&s->head, &error);
    if (!library)
        kw_close(&s->head, 0);
    return library;
}

struct Change {
    const char *what;
    std::function<void(KLIB *)> run;
    // What a reader may find in "victim" afterwards: the old content, the new one, or none.
    std::vector<std::string> victim;
};

const std::string old_content(300, 'o');
const std::string new_content(700, 'N');

class LibraryCrash : public LibraryTest {
protected:
    // "keep" and "victim" with old content, released; `extra` more members to fill the directory.
    std::string baseline(int extra)
    {
        KLIB *library = create_library(path("base.lib"));
        EXPECT_EQ(put(library, "keep", "kept content"), 0);
        EXPECT_EQ(put(library, "victim", old_content), 0);
        for (int i = 0; i < extra; i++)
            EXPECT_EQ(put(library, "filler" + std::to_string(i), "f"), 0);
        EXPECT_EQ(kw_lib_batch_begin(library, 0), 0);
        KEITER *iterator = kw_eiter_new(library, -1);
        std::vector<std::string> names;
        while (LibMember *member = kw_eiter_next(iterator))
            names.push_back(member->name);
        kw_eiter_free(iterator);
        for (const std::string &name : names)
            EXPECT_EQ(kw_lib_release(library, name.c_str()), 0);
        EXPECT_EQ(kw_lib_batch_end(library, 1), 0);
        kw_lib_close(library);
        return read_file(path("base.lib"));
    }

    // The library after a stopped change: readable, consistent, and it takes a new change.
    void verify(const Change &change, const std::string &where)
    {
        SCOPED_TRACE(where);
        KLIB *library = open_library(path());
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(get(library, "keep"), "kept content");
        const std::string victim = get(library, "victim");
        EXPECT_NE(std::find(change.victim.begin(), change.victim.end(), victim), change.victim.end())
            << "victim holds " << victim.size() << " bytes";
        take_error(library);
        EXPECT_EQ(put(library, "after", "a change after the stop"), 0);
        EXPECT_EQ(get(library, "after"), "a change after the stop");
        EXPECT_EQ(kw_lib_error(library, nullptr), 0);
        kw_lib_close(library);
        library = open_library(path(), 0); // and every member reads back from a fresh load
        for (const std::string &name : member_names(library))
            EXPECT_NE(get(library, name), "<missing>") << name;
        EXPECT_EQ(kw_lib_error(library, nullptr), 0);
        kw_lib_close(library);
    }

    long count_writes(const std::string &base, const Change &change)
    {
        write_file(path(), base);
        StoppingFile *file = nullptr;
        KLIB *library = open_stopping(path(), -1, false, &file);
        EXPECT_NE(library, nullptr);
        change.run(library);
        const long writes = file->writes;
        EXPECT_EQ(kw_lib_error(library, nullptr), 0);
        kw_lib_close(library);
        return writes;
    }
};

const std::vector<Change> &changes()
{
    static const std::vector<Change> list = {
        {"rewrite a member", [](KLIB *l) { put(l, "victim", new_content); }, {old_content, new_content}},
        {"add a member", [](KLIB *l) { put(l, "fresh", new_content); }, {old_content}},
        {"delete a member", [](KLIB *l) { kw_lib_delete(l, "victim"); }, {old_content, "<missing>"}},
        {"reserve a member", [](KLIB *l) { kw_lib_reserve(l, "victim", 0); }, {old_content}},
        {"set the command", [](KLIB *l) { kw_lib_set_cm(l, "tool args"); }, {old_content}},
    };
    return list;
}

TEST_F(LibraryCrash, AFailingWriteAtAnyStepLeavesAUsableLibrary)
{
    for (int extra : {0, 28}) { // with 28 more the new member grows the directory
        const std::string base = baseline(extra);
        for (const Change &change : changes()) {
            SCOPED_TRACE(std::string(change.what) + " with " + std::to_string(extra));
            const long writes = count_writes(base, change);
            EXPECT_GT(writes, 1);
            for (long budget = 0; budget < writes; budget++) {
                write_file(path(), base);
                StoppingFile *file = nullptr;
                KLIB *library = open_stopping(path(), budget, false, &file);
                ASSERT_NE(library, nullptr);
                change.run(library);
                EXPECT_EQ(kw_lib_error(library, nullptr), KLIB_ERR_FILE); // the failure is reported
                kw_lib_close(library);
                verify(change, "stopped before write " + std::to_string(budget));
            }
        }
    }
}

// Child role: runs one change on the library through a file that ends the process at a write
// budget. Arguments: the library, the budget, the change's index.
int die_at_write(test_support::Channel &, const std::vector<std::string> &arguments)
{
    test_support::Settings settings;
    settings.set(SM_OS_INI_USER, "tester");
    sm_user_name_reset();
    sm_flock_set_wait(count_wait);
    kw_lib_install();
    StoppingFile *file = nullptr;
    KLIB *library = open_stopping(arguments.at(0), std::stol(arguments.at(1)), true, &file);
    if (library)
        changes().at(std::stoul(arguments.at(2))).run(library);
    std::_Exit(library ? 0 : 1); // dies without closing: what was not flushed is lost
}
[[maybe_unused]] const bool die_at_write_role = test_support::register_child_role("library_die_at_write", die_at_write);

TEST_F(LibraryCrash, AProcessThatDiesAtAnyStepLeavesAUsableLibrary)
{
    for (int extra : {0, 28}) {
        const std::string base = baseline(extra);
        for (size_t index = 0; index < changes().size(); index++) {
            const Change &change = changes()[index];
            SCOPED_TRACE(std::string(change.what) + " with " + std::to_string(extra));
            const long writes = count_writes(base, change);
            for (long budget = 0; budget <= writes; budget++) {
                write_file(path(), base);
                test_support::ChildProcess child("library_die_at_write",
                                                 {path(), std::to_string(budget), std::to_string(index)});
                ASSERT_TRUE(child.started());
                ASSERT_EQ(child.wait(), 0);
                verify(change, "died at write " + std::to_string(budget));
            }
        }
    }
}

// A process that died while adding a member leaves its entry naming a map slot the committed
// table leaves empty. Another process that reads the library under a read lock (an iteration, an
// open member file) and writes inside that lock must still clear that entry before it changes
// anything: else its change can put a unit of another kind in that slot, and every later load
// finds the entry claiming it and refuses the library as damaged.
TEST_F(LibraryCrash, AChangeInsideAReadLockRepairsWhatADeadProcessLeft)
{
    const std::string base = baseline(0);
    const size_t adding = 1;
    ASSERT_STREQ(changes()[adding].what, "add a member");
    struct Hold {
        const char *what;
        std::function<std::function<void()>(KLIB *)> take; // answers the release
    };
    const std::vector<Hold> holds = {
        {"an iteration", [](KLIB *l) {
             KEITER *iterator = kw_eiter_new(l, -1);
             EXPECT_NE(kw_eiter_next(iterator), nullptr);
             return std::function<void()>([iterator] { kw_eiter_free(iterator); });
         }},
        {"a member file", [](KLIB *l) {
             KFILE *member = kw_lib_open_member(l, "victim", 0, -1);
             EXPECT_NE(member, nullptr);
             return std::function<void()>([member] { kw_close(member, 0); });
         }},
    };
    const long writes = count_writes(base, changes()[adding]);
    for (long budget = 0; budget <= writes; budget++) {
        for (const Hold &hold : holds) {
            write_file(path(), base);
            test_support::ChildProcess child("library_die_at_write", {path(), std::to_string(budget), std::to_string(adding)});
            ASSERT_TRUE(child.started());
            ASSERT_EQ(child.wait(), 0);
            KLIB *library = open_library(path());
            ASSERT_NE(library, nullptr);
            const std::function<void()> release = hold.take(library);
            EXPECT_EQ(put(library, "keep", "kept content"), 0);
            release();
            EXPECT_EQ(kw_lib_error(library, nullptr), 0);
            kw_lib_close(library);
            verify(changes()[adding], "died at write " + std::to_string(budget) + ", then a change inside " + hold.what);
        }
    }
}

} // namespace
