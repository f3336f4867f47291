// Hooks, function lists, lookup by name and outside libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "runtime/hooks/builtin_funcs.h"
#include "foundation/hooks/slib_os.h"
#include "foundation/messages/msg_state.h"
#include "foundation/hooks/find_function.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

// Texts caught by capture_print while it is installed as the print hook. This and the other call
// records below are process-wide and are emptied in Hooks::SetUp, so a test sees its own calls.
std::vector<std::string> printed;
int capture_print(const char *text, int) { printed.emplace_back(text); return 0; }

// Without a display a quiet message reaches the error output as one line: the quiet-error
// prefix, a blank, the text.
std::string quiet_line(const char *text) { return std::string(msg_quiet_prefix()) + " " + text; }

int keyfilter_calls;
int count_keyfilter(int) { return ++keyfilter_calls; }

std::vector<int> timer_rebuilds;
// Keeps the number of timer entries reported by each notification, so a test can check both how
// often the follow-up ran and with what length.
void record_timers(const FuncEntry *, int count) { timer_rebuilds.push_back(count); }

int mouse_calls;
// Counts calls with operation 0 and no data, the form the list installer is expected to use. A
// call of another form is answered with 0 but not counted, so it would show up as a missing call.
int record_mouse(int operation, void *data)
{
    if (operation == 0 && data == nullptr)
        mouse_calls++;
    return 0;
}

// Two functions of the same shape whose addresses serve as markers: tests compare the function
// pointer of an entry with them to tell which installation is in force.
int answer_one(int) { return 1; }
int answer_two(int) { return 2; }

// Request and operation of each call to the two scroll drivers below. driver_ready accepts with 1,
// driver_refuses declines with 0; both record the call first, so a refusal is counted too.
std::vector<std::pair<const void *, int>> driver_calls;
int driver_ready(void *request, int operation)
{
    driver_calls.emplace_back(request, operation);
    return 1;
}
int driver_refuses(void *request, int operation)
{
    driver_calls.emplace_back(request, operation);
    return 0;
}

// Value initialisation zeroes the fields not set here, among them language, interval and argument
// mask. The name pointer is stored as it is, so the text must outlive the entry.
FuncEntry make_entry(const char *name, SmFunc function = nullptr, unsigned char options = 0)
{
    FuncEntry entry{};
    entry.name = name;
    entry.function = function;
    entry.options = options;
    return entry;
}

// Gives each test empty hooks and lists. What sm_install changes belongs to the whole process, so
// SetUp and TearDown both clear it, and the notifications and print hook found at the start are
// put back at the end.
class Hooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen manager's own follow-ups, put back after each test: later tests in the
        // same process rely on them.
        saved_keyfilter = sm_install_keyfilter_notify(nullptr);
        saved_timer = sm_install_timer_notify(nullptr);
        saved_mouse = sm_install_mouse_notify(nullptr);
        // The three notifications are already off here, so emptying the hooks and lists cannot set
        // off the screen manager's follow-ups.
        sm_install_forget_all();
        printed.clear();
        previous_print = sm_err_print_hook(capture_print);
        keyfilter_calls = 0;
        timer_rebuilds.clear();
        mouse_calls = 0;
        driver_calls.clear();
    }
    void TearDown() override
    {
        // Disarms an allocation failure that a test armed but did not use up; left armed, it would
        // strike in a later test.
        hooks_fail_allocation(0);
        // The order matters: a test's own notifications go first, then everything is forgotten
        // with none installed, and the saved ones return last. Put back earlier, they would be in
        // place while the lists are emptied.
        sm_install_keyfilter_notify(nullptr);
        sm_install_timer_notify(nullptr);
        sm_install_mouse_notify(nullptr);
        sm_err_print_hook(previous_print);
        sm_install_forget_all();
        sm_install_keyfilter_notify(saved_keyfilter);
        sm_install_timer_notify(saved_timer);
        sm_install_mouse_notify(saved_mouse);
    }
    SmKeyFilterNotify saved_keyfilter = nullptr;
    SmTimerTableNotify saved_timer = nullptr;
    SmMouseNotify saved_mouse = nullptr;
    // Names of a list in its present order. The texts are copied into strings, so the result stays
    // valid when a later call changes the list. An entry without a name gives an empty string.
    static std::vector<std::string> names(int type)
    {
        // A count of -1 with a null entry is a query: sm_install changes nothing in the list and
        // stores its length here. Should the count stay negative, the loop does not run and the
        // result is empty.
        int count = -1;
        FuncEntry *list = sm_install(type, nullptr, &count);
        std::vector<std::string> out;
        for (int i = 0; i < count; i++)
            out.emplace_back(list[i].name ? list[i].name : "");
        return out;
    }
    SmErrPrintHook previous_print = nullptr;
};

// ---- argument masks ----

TEST_F(Hooks, ArgumentMasksFollowThePrototype)
{
    struct Case {
        const char *prototype;
        unsigned mask;
    };
    // Each argument takes one bit from the lowest, set for s or c and clear for i, and an end bit
    // follows. So f(s,s,i) gives 1 + 2 + 8 = 11. Six arguments are the most that fit:
    // f(s,s,s,s,s,s) gives 63 + 64 = 127. A seventh, an unknown or capital letter, a trailing
    // comma or a missing parenthesis gives 255, and a name without parentheses gives 0.
    const Case cases[] = {
        {"f()", 1},          {"f( )", 1},         {"f(i)", 2},
        {"f(s)", 3},         {"f(c)", 3},         {"f(i,s)", 6},
        {"f(s,i)", 5},       {"f( i , s )", 6},   {"f(s,s,i)", 11},
        {"f(i,i,i,i,i,i)", 64}, {"f(s,s,s,s,s,s)", 127}, {"f(i,i,i,i,i,i,i)", 255},
        {"f(i,s,d)", 255},   {"f(int)", 255},     {"f(I)", 255},
        {"f(i,)", 255},      {"f(i", 255},        {"sm_com_call", 0},
    };
    for (const Case &c : cases) {
        FuncEntry entry = make_entry(c.prototype);
        entry.argument_mask = 0x33; // the installer's value never survives outside list 21
        int count = 1;
        FuncEntry *list = sm_install(SM_LIST_CONTROL, &entry, &count);
        ASSERT_NE(list, nullptr);
        // The list grows with each pass of the loop. New entries go to the end and count now holds
        // the new length, so count - 1 is the entry just installed.
        EXPECT_EQ(list[count - 1].argument_mask, c.mask) << c.prototype;
    }
}

// The timer list is the exception to the mask rule: m_idle(i) would give mask 2, but the
// installer's 1 must survive together with the interval. Computing a mask here would overwrite the
// installer's bytes.
TEST_F(Hooks, TimerListKeepsTheInstallersIntervalBytes)
{
    FuncEntry entry = make_entry("m_idle(i)", SM_FUNC(answer_one));
    entry.interval = 5;
    entry.argument_mask = 1;
    int count = 1;
    FuncEntry *list = sm_install(SM_LIST_TIMER, &entry, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].interval, 5);
    EXPECT_EQ(list[0].argument_mask, 1);
}

// ---- single hooks ----

TEST_F(Hooks, InstallQueryReplaceAndRemove)
{
    FuncEntry first = make_entry("first", SM_FUNC(answer_one), 7);
    int count = 1;
    // Null is the normal answer when the slot was empty; the count of 0 says there was no earlier
    // hook. A failed installation also returns null, but with count -1.
    EXPECT_EQ(sm_install(SM_HOOK_KEY_CHANGE, &first, &count), nullptr);
    EXPECT_EQ(count, 0);
    first.name = "changed by the installer"; // the hook keeps its own copy

    for (int round = 0; round < 2; round++) { // a query leaves the hook installed
        // The count must be set to -1 before each query, because the call overwrites it with the
        // number of hooks found.
        count = -1;
        FuncEntry *current = sm_install(SM_HOOK_KEY_CHANGE, nullptr, &count);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(count, 1);
        EXPECT_STREQ(current->name, "first");
        EXPECT_EQ(current->function, SM_FUNC(answer_one));
        EXPECT_EQ(current->options, 7);
    }

    // An entry with a function but no name is still a hook and replaces the first one. The null
    // count pointer is accepted and means installation here, whereas for a function list it counts
    // as 0.
    FuncEntry second = make_entry(nullptr, SM_FUNC(answer_two));
    FuncEntry *previous = sm_install(SM_HOOK_KEY_CHANGE, &second, nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_STREQ(previous->name, "first");

    // Count 0 removes the hook even though an entry is passed. The call returns the hook that was
    // removed, with count 1, and the query after it finds the slot empty.
    count = 0;
    previous = sm_install(SM_HOOK_KEY_CHANGE, &second, &count);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->function, SM_FUNC(answer_two));
    EXPECT_EQ(count, 1);
    count = -1;
    EXPECT_EQ(sm_install(SM_HOOK_KEY_CHANGE, nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(Hooks, EmptyOrMissingEntryRemovesTheHook)
{
    FuncEntry hook = make_entry("message", SM_FUNC(answer_one));
    FuncEntry empty = make_entry(nullptr);
    // Two ways to remove a hook with a count of 1: an entry that has neither name nor function,
    // and no entry at all. Both must return the removed hook and leave the slot empty.
    const FuncEntry *removers[] = {&empty, nullptr};
    for (const FuncEntry *remover : removers) {
        sm_install(SM_HOOK_MESSAGE, &hook, nullptr);
        int count = 1;
        EXPECT_NE(sm_install(SM_HOOK_MESSAGE, remover, &count), nullptr);
        EXPECT_EQ(count, 1);
        count = -1;
        EXPECT_EQ(sm_install(SM_HOOK_MESSAGE, nullptr, &count), nullptr);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(Hooks, TypesWithoutSlotInstallNothing)
{
    FuncEntry hook = make_entry("x", SM_FUNC(answer_one));
    // Numbers between, above and below the hook and list types. Installing must return null rather
    // than write outside the slots, and the query after it shows that nothing was kept.
    for (int type : {0, 10, 11, 31, 99, 107, -5}) {
        int count = 1;
        EXPECT_EQ(sm_install(type, &hook, &count), nullptr) << type;
        count = -1;
        EXPECT_EQ(sm_install(type, nullptr, &count), nullptr) << type;
    }
    // sm_install_one answers 0 here although nothing was installed: 0 means that no hook was
    // replaced, not that the new one is in place.
    EXPECT_EQ(sm_install_one(10, SM_FUNC(answer_one)), 0);
}

TEST_F(Hooks, InstallOneReportsReplacement)
{
    EXPECT_EQ(sm_install_one(SM_HOOK_HELP, SM_FUNC(answer_one)), 0);
    // -1 reports that an earlier hook was replaced; it is not a failure, as the query below shows
    // answer_two in place.
    EXPECT_EQ(sm_install_one(SM_HOOK_HELP, SM_FUNC(answer_two)), -1);
    int count = -1;
    FuncEntry *current = sm_install(SM_HOOK_HELP, nullptr, &count);
    ASSERT_NE(current, nullptr);
    // sm_install_one takes a function alone, so the entry it builds has no name and its language
    // and argument mask are zero.
    EXPECT_EQ(current->name, nullptr);
    EXPECT_EQ(current->function, SM_FUNC(answer_two));
    EXPECT_EQ(current->language, 0);
    EXPECT_EQ(current->argument_mask, 0);
}

TEST_F(Hooks, OutOfMemoryKeepsThePreviousHook)
{
    FuncEntry old_hook = make_entry("old", SM_FUNC(answer_one));
    sm_install(SM_HOOK_FIELD_DEFAULT, &old_hook, nullptr);
    FuncEntry new_hook = make_entry("new", SM_FUNC(answer_two));
    // Makes the next allocation in the hook code fail. The old hook may be given up only once the
    // copy of the new one exists, or the slot would end up empty.
    hooks_fail_allocation(1);
    int count = 1;
    EXPECT_EQ(sm_install(SM_HOOK_FIELD_DEFAULT, &new_hook, &count), nullptr);
    // The count tells the two null results apart: 0 means there was no previous hook, -1 that the
    // installation failed.
    EXPECT_EQ(count, -1);
    count = -1;
    FuncEntry *current = sm_install(SM_HOOK_FIELD_DEFAULT, nullptr, &count);
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->name, "old");
}

// Installing and removing one of the three key source hooks must each call the notification once,
// so expected grows by two per type. A query must not call it, and neither does a hook outside the
// three, such as SM_HOOK_KEY_CHANGE.
TEST_F(Hooks, KeySourceHooksReevaluateKeyFiltering)
{
    sm_install_keyfilter_notify(count_keyfilter);
    int expected = 0;
    for (int type : {SM_HOOK_PLAYBACK, SM_HOOK_RECORD, SM_HOOK_PLAYBACK_AVAIL}) {
        sm_install_one(type, SM_FUNC(answer_one));
        EXPECT_EQ(keyfilter_calls, ++expected);
        int query = -1;
        sm_install(type, nullptr, &query);
        EXPECT_EQ(keyfilter_calls, expected); // a query changes nothing
        // A null function removes the hook, which changes the key sources just as an installation
        // does.
        sm_install_one(type, nullptr);
        EXPECT_EQ(keyfilter_calls, ++expected);
    }
    sm_install_one(SM_HOOK_KEY_CHANGE, SM_FUNC(answer_one));
    EXPECT_EQ(keyfilter_calls, expected);
}

TEST_F(Hooks, DefaultScrollDriversGetTheirInitialisationCall)
{
    FuncEntry ready = make_entry("ready", SM_FUNC(driver_ready));
    sm_install(SM_HOOK_SCROLL_DEFAULT, &ready, nullptr);
    // The driver is called during the installation itself, with a null request and operation 0.
    // Its answer of 1 keeps it installed and prints nothing.
    ASSERT_EQ(driver_calls.size(), 1u);
    EXPECT_EQ(driver_calls[0].first, nullptr);
    EXPECT_EQ(driver_calls[0].second, 0);
    EXPECT_TRUE(printed.empty());

    FuncEntry refusing = make_entry("refusing", SM_FUNC(driver_refuses));
    sm_install(SM_HOOK_SCROLL_SECOND, &refusing, nullptr);
    int count = -1;
    FuncEntry *current = sm_install(SM_HOOK_SCROLL_SECOND, nullptr, &count);
    ASSERT_NE(current, nullptr);
    // A driver that answers 0 keeps its entry but loses its function. Code that finds this hook
    // must therefore test the function pointer as well as the entry.
    EXPECT_EQ(current->function, nullptr);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed[0], quiet_line(sm_msg_get(SM_INSTDEFSCRL)));

    size_t calls = driver_calls.size();
    count = 0;
    sm_install(SM_HOOK_SCROLL_DEFAULT, nullptr, &count); // removal: no initialisation call
    EXPECT_EQ(driver_calls.size(), calls);
}

// ---- function lists ----

TEST_F(Hooks, MergesAppendAndMarkTheListUnsorted)
{
    // The names are out of alphabetical order, so the checks can tell the order of installation,
    // kept by the merge, from the sorted order that lookup needs.
    FuncEntry first[] = {make_entry("b_one"), make_entry("a_two")};
    int count = 2;
    ASSERT_NE(sm_install(SM_LIST_SCREEN, first, &count), nullptr);
    EXPECT_EQ(count, 2);
    FuncEntry second[] = {make_entry("c_three")};
    count = 1;
    // On the way in, count is the number of entries to add; on the way out it is the length of the
    // whole list, here 2 + 1 = 3.
    FuncEntry *list = sm_install(SM_LIST_SCREEN, second, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(names(SM_LIST_SCREEN), (std::vector<std::string>{"b_one", "a_two", "c_three"}));
    // The list has one more element than count says. In that terminator, options is not a function
    // option but the mark that the list needs sorting before the next lookup.
    EXPECT_NE(list[3].options, 0); // terminator: unsorted

    for (const char *name : {"a_two", "b_one", "c_three"}) // found after lazy sorting
        EXPECT_EQ(sm_find_function(SM_LIST_SCREEN, name)->language, SM_LANG_C) << name;
    count = -1;
    list = sm_install(SM_LIST_SCREEN, nullptr, &count);
    // The lookups have sorted the list and cleared the mark. Index count is the terminator, not
    // the last function.
    EXPECT_EQ(list[count].options, 0);
}

// For a list, count 0 does not empty it as it does a hook: entries with options 0 are placeholders
// and go, while those with options set stay. An entry meant to last therefore needs an option such
// as SM_FN_EVAL_ARGS.
TEST_F(Hooks, CountZeroReplacesPlaceholdersAndKeepsTheRest)
{
    FuncEntry first[] = {make_entry("placeholder", SM_FUNC(answer_one), 0),
                         make_entry("kept", SM_FUNC(answer_one), SM_FN_EVAL_ARGS)};
    int count = 2;
    sm_install(SM_LIST_FIELD, first, &count);
    count = 0;
    ASSERT_NE(sm_install(SM_LIST_FIELD, nullptr, &count), nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(names(SM_LIST_FIELD), (std::vector<std::string>{"kept"}));

    // A placeholder's name can be used again after the clearing, and lookup finds the new
    // function. The replacement has options 0 too, so the next clearing drops it as well.
    FuncEntry replacement = make_entry("placeholder", SM_FUNC(answer_two), 0);
    count = 1;
    sm_install(SM_LIST_FIELD, &replacement, &count);
    EXPECT_EQ(sm_find_function(SM_LIST_FIELD, "placeholder")->function, SM_FUNC(answer_two));

    // A null count pointer counts as 0.
    EXPECT_NE(sm_install(SM_LIST_FIELD, nullptr, nullptr), nullptr);
    EXPECT_EQ(names(SM_LIST_FIELD), (std::vector<std::string>{"kept"}));
}

TEST_F(Hooks, DuplicateNamesStayAndTheLatestIsFound)
{
    FuncEntry older = make_entry("twice(i)", SM_FUNC(answer_one), SM_FN_EVAL_ARGS);
    FuncEntry newer = make_entry("twice(i)", SM_FUNC(answer_two), SM_FN_EVAL_ARGS);
    int count = 1;
    sm_install(SM_LIST_PROTO, &older, &count);
    // This lookup comes between the two installations, so the list has already been sorted once
    // when the duplicate arrives.
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "twice")->function, SM_FUNC(answer_one));
    count = 1;
    sm_install(SM_LIST_PROTO, &newer, &count);
    // Both entries remain in the list. Sorting must therefore keep equal names in an order that
    // lets lookup pick the newer one; the arguments written in the call text play no part in the
    // choice.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "twice(3)")->function, SM_FUNC(answer_two));
}

TEST_F(Hooks, FailedMergeKeepsTheOldList)
{
    FuncEntry installed[] = {make_entry("alpha(i)", SM_FUNC(answer_one), SM_FN_EVAL_ARGS),
                             make_entry("beta(i)", SM_FUNC(answer_two), SM_FN_EVAL_ARGS)};
    int count = 2;
    sm_install(SM_LIST_PROTO, installed, &count);

    FuncEntry more = make_entry("gamma(i)", SM_FUNC(answer_one), SM_FN_EVAL_ARGS);
    // Fails the first allocation of the merge. The installed list must stay in use until the new
    // one is complete.
    hooks_fail_allocation(1);
    count = 1;
    EXPECT_EQ(sm_install(SM_LIST_PROTO, &more, &count), nullptr);
    EXPECT_EQ(count, -1);
    // Armed again, because the failed merge above used up the first setting. Clearing placeholders
    // allocates too and so can fail in the same way.
    hooks_fail_allocation(1);
    count = 0; // clearing placeholders must not lose the list either
    EXPECT_EQ(sm_install(SM_LIST_PROTO, nullptr, &count), nullptr);

    EXPECT_EQ(names(SM_LIST_PROTO), (std::vector<std::string>{"alpha(i)", "beta(i)"}));
    // The names alone would not prove the list intact: both lookups must still reach the right
    // functions after the two failures.
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "alpha")->function, SM_FUNC(answer_one));
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "beta")->function, SM_FUNC(answer_two));
    // The entry that was refused is unknown to the list, so its name is treated as a KSL call.
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "gamma")->language, SM_LANG_KSL);

    count = -7; // nonsense counts are refused the same way
    EXPECT_EQ(sm_install(SM_LIST_PROTO, &more, &count), nullptr);
    EXPECT_EQ(count, -1);
    // A positive count without entries is refused; reading three entries through the null pointer
    // would crash.
    count = 3;
    EXPECT_EQ(sm_install(SM_LIST_PROTO, nullptr, &count), nullptr);
    EXPECT_EQ(names(SM_LIST_PROTO).size(), 2u);
}

// Unlike the key filter notification, the follow-ups of the timer, mouse and scroll lists run on a
// query as well as on an installation. Whatever is hooked in there has to tolerate being run again
// on an unchanged list.
TEST_F(Hooks, ListFollowUpsRunOnEveryCall)
{
    sm_install_timer_notify(record_timers);
    sm_install_mouse_notify(record_mouse);
    FuncEntry timer = make_entry("s_tick", SM_FUNC(answer_one));
    int count = 1;
    sm_install(SM_LIST_TIMER, &timer, &count);
    count = -1;
    sm_install(SM_LIST_TIMER, nullptr, &count);
    // One rebuild for the installation and one for the query, each with the list's length of 1.
    EXPECT_EQ(timer_rebuilds, (std::vector<int>{1, 1}));

    FuncEntry mouse = make_entry("PI", SM_FUNC(answer_one));
    count = 1;
    sm_install(SM_LIST_MOUSE, &mouse, &count);
    count = -1;
    sm_install(SM_LIST_MOUSE, nullptr, &count);
    EXPECT_EQ(mouse_calls, 2);

    // One driver accepts and one declines, so the checks show that a refusal affects its own entry
    // and not its neighbour.
    FuncEntry drivers[] = {make_entry("good", SM_FUNC(driver_ready)),
                           make_entry("bad", SM_FUNC(driver_refuses))};
    count = 2;
    FuncEntry *list = sm_install(SM_LIST_SCROLL, drivers, &count);
    ASSERT_EQ(count, 2);
    // Both drivers get their initialisation call, and the refusal of the second gives exactly one
    // message.
    EXPECT_EQ(driver_calls.size(), 2u);
    EXPECT_EQ(list[0].function, SM_FUNC(driver_ready));
    EXPECT_EQ(list[1].function, nullptr); // reported, and stays without its function
    EXPECT_EQ(printed, (std::vector<std::string>{quiet_line(sm_msg_get(SM_INSTSCROLL))}));
    count = -1;
    sm_install(SM_LIST_SCROLL, nullptr, &count);
    EXPECT_EQ(driver_calls.size(), 3u); // only the driver that still has a function
}

// ---- lookup by name ----

TEST_F(Hooks, LookupByNameFollowsTheNameRules)
{
    sm_install_lib_functions();
    FuncEntry *found = sm_find_function(SM_LIST_PROTO, "sm_isalpha(65)");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "sm_isalpha(65)"); // the caller's text, not the prototype
    EXPECT_EQ(found->function, SM_FUNC(sm_isalpha));
    EXPECT_EQ(found->options, SM_FN_EVAL_ARGS);
    // The mask comes from the installed prototype sm_isalpha(i), where an int leaves bit 0 clear
    // and the end bit is bit 1, giving 2. The 65 in the call text has no influence on it.
    EXPECT_EQ(found->argument_mask, 2);

    struct Case {
        int kind;
        const char *name;
        // True when the lookup must give an installed C function, false when the name must come
        // back as a KSL entry without a function.
        bool native;
    };
    const Case cases[] = {
        {SM_LIST_PROTO, "sm_toupper 97", true},       // a blank ends the name
        {SM_LIST_PROTO, "SM_ISALPHA", false},         // names are case-sensitive
        {SM_LIST_PROTO, "sm_isalph", false},          // no prefix matches
        {SM_LIST_FIELD, "sm_islower", true},          // field functions fall back to list 20
        {SM_LIST_GRID, "sm_islower", true},           // so do grid functions
        {SM_LIST_TIMER, "sm_islower", false},         // timer functions do not
        {SM_LIST_CONTROL, "no_such_function", false}, // becomes a KSL call
    };
    for (const Case &c : cases) {
        FuncEntry *entry = sm_find_function(c.kind, c.name);
        // An unknown name still gives an entry in these kinds, so a caller must look at language
        // or function to learn whether a C function was found.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->language, c.native ? SM_LANG_C : SM_LANG_KSL) << c.name;
        EXPECT_EQ(entry->function != nullptr, c.native) << c.name;
    }
    // Null is left for requests that cannot be looked up: a kind without such a list, an empty
    // name or a null name.
    EXPECT_EQ(sm_find_function(14, "sm_isalpha"), nullptr);
    EXPECT_EQ(sm_find_function(31, "sm_isalpha"), nullptr);
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, ""), nullptr);
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, nullptr), nullptr);
}

// The installed name starts with 26 letters and 5 digits, 31 characters in all. A name that
// differs after them matches; one of 30 characters does not, since the comparison then ends one
// character early. Functions with longer names must differ within the first 31.
TEST_F(Hooks, NamesCompareInTheirFirst31Characters)
{
    const char *installed = "abcdefghijklmnopqrstuvwxyz01234_installed";
    FuncEntry entry = make_entry(installed, SM_FUNC(answer_one), SM_FN_EVAL_ARGS);
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
    EXPECT_EQ(sm_find_function(SM_LIST_CONTROL, "abcdefghijklmnopqrstuvwxyz01234_other")->function,
              SM_FUNC(answer_one));
    EXPECT_EQ(sm_find_function(SM_LIST_CONTROL, "abcdefghijklmnopqrstuvwxyz0123")->function,
              nullptr);
}

TEST_F(Hooks, ProtoEntriesWithoutPrototypeTakeTheRawCallText)
{
    FuncEntry entry = make_entry("sm_raw_text", SM_FUNC(answer_one), SM_FN_EVAL_ARGS);
    int count = 1;
    FuncEntry *list = sm_install(SM_LIST_PROTO, &entry, &count);
    // A name without parentheses is stored with mask 0, but lookup reports it as 254, the mask for
    // a function that gets the text of its call. The field lookup, which falls back to the
    // prototype list, must make the same change.
    EXPECT_EQ(list[0].argument_mask, 0);
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "sm_raw_text a b")->argument_mask, 254);
    EXPECT_EQ(sm_find_function(SM_LIST_FIELD, "sm_raw_text")->argument_mask, 254);
}

TEST_F(Hooks, CFunctionOfAcceptsOnlyOneIntToInt)
{
    sm_install_lib_functions();
    // Both prototypes have the single int argument that is wanted, so they must be refused for
    // another reason: the first for its string result, the second for its language, which is set
    // below.
    FuncEntry extra[] = {make_entry("text_of(i)", SM_FUNC(answer_one), SM_FN_EVAL_ARGS | SM_FN_STRING),
                         make_entry("ksl_proc(i)", SM_FUNC(answer_one), SM_FN_EVAL_ARGS)};
    extra[1].language = SM_LANG_KSL;
    int count = 2;
    sm_install(SM_LIST_PROTO, extra, &count);

    // The result is called directly as a function from int to int, without a check of its
    // arguments, so a function of another shape must give null here.
    SmIntFunc upper = sm_c_function_of("sm_toupper");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper('q'), 'Q');
    EXPECT_EQ(sm_c_function_of("sm_option"), nullptr);      // two arguments
    EXPECT_EQ(sm_c_function_of("sm_slib_error"), nullptr);  // none
    EXPECT_EQ(sm_c_function_of("text_of"), nullptr);        // string result
    EXPECT_EQ(sm_c_function_of("ksl_proc"), nullptr);       // not a C function
    EXPECT_EQ(sm_c_function_of("missing"), nullptr);
    EXPECT_EQ(sm_c_function_of(nullptr), nullptr);
}

// ---- the runtime's own list ----

TEST_F(Hooks, RuntimeFunctionsInstallOnceWithSoundRows)
{
    int rows = 0;
    const FuncEntry *table = hooks_lib_function_table(&rows);
    sm_install_lib_functions();
    sm_install_lib_functions();
    int count = -1;
    sm_install(SM_LIST_PROTO, nullptr, &count);
    // Equality with the size of the table shows that the second installation added no duplicates.
    EXPECT_EQ(count, rows);
    // Rows carry a prototype, but for the five functions that read the text of their call.
    const std::set<std::string> reading_call_text = {"sm_obj_create", "sm_obj_call", "sm_com_obj_create",
                                                     "sm_com_call", "sm_com_call_method"};
    int without_prototype = 0;
    for (int i = 0; i < rows; i++) {
        const char *prototype = table[i].name;
        if (!std::strchr(prototype, '(')) {
            EXPECT_EQ(reading_call_text.count(prototype), 1u) << prototype;
            without_prototype++;
        }
        EXPECT_NE(table[i].function, nullptr) << prototype;
        // The whole prototype can serve as the name to look up, because a name ends at its opening
        // parenthesis.
        FuncEntry *found = sm_find_function(SM_LIST_PROTO, prototype);
        EXPECT_EQ(found->function, table[i].function) << prototype;
        // 255 is the mask of a prototype that could not be read, so this catches a mistyped row in
        // the table.
        EXPECT_NE(found->argument_mask, 255) << prototype;
        EXPECT_NE(found->options & SM_FN_EVAL_ARGS, 0) << prototype;
    }
    EXPECT_EQ(without_prototype, 5);
    // Rows really work: the script-visible option call reads the option table.
    auto option = reinterpret_cast<int (*)(int, int)>(sm_find_function(SM_LIST_PROTO, "sm_option")->function);
    // The function is called with its real signature through the pointer that lookup gave; the
    // direct call must give the same value for the same query.
    EXPECT_EQ(option(FCASE, SM_OPTION_QUERY), sm_option(FCASE, SM_OPTION_QUERY));
}

// Every row of the runtime's list of script-callable functions whose function exists here is
// installed under its prototype with the options of its result kind; the rows whose functions
// this runtime does not have are left to KSL (a script calling them gets "not found").
enum ResultKind { kString, kDouble, kNone, kInt };
// One expected row: the prototype as installed, and the kind of result, which also serves as an
// index into the option bytes of the test below.
struct ListedFunction {
    const char *prototype;
    ResultKind kind;
};
// The rows are grouped by kind: string, double, none, int. In the parentheses, s stands for a
// string argument and i for an int. A row added or taken out here also changes the two counts of
// 442 in the test below.
const ListedFunction kListed[] = {
    {"sm_menu_get_str(i,s,s,i)", kString}, {"sm_mnitem_get_str(i,s,s,i,i)", kString},
    {"sm_n_mnitem_get_str(i,s,s,s,i)", kString}, {"sm_inst_script(i)", kString},
    {"sm_com_call_method", kString}, {"sm_com_call", kString}, {"sm_com_get_prop(i,s)", kString},
    {"sm_com_get_property(i,s)", kString}, {"sm_com_result_msg()", kString},
    {"sm_fi_path(s)", kString}, {"sm_fio_gets(i,i)", kString}, {"sm_tmpnam()", kString},
    {"sm_i_fptr(s,i)", kString}, {"sm_n_fptr(s)", kString}, {"sm_get_bundle_data(s,i,i)", kString},
    {"sm_get_next_bundle_name(s)", kString}, {"sm_skslcall(s)", kString}, {"sm_keylabel(i)", kString},
    {"sm_ldb_name(i)", kString}, {"sm_msg_get(i)", kString}, {"sm_msgfind(i)", kString},
    {"sm_name(i)", kString}, {"sm_obj_call", kString}, {"sm_obj_get_property(i,s)", kString},
    {"sm_obj_onerror(s)", kString}, {"sm_pinquire(i)", kString}, {"sm_pset(i,s)", kString},
    {"sm_sb_gettext(i)", kString}, {"sm_sdtime(s)", kString}, {"sm_soption(i,s)", kString},
    {"sm_strip_amt_ptr(i,s)", kString}, {"sm_e_strip_amt_ptr(s,i,s)", kString},
    {"sm_i_strip_amt_ptr(s,i,s)", kString}, {"sm_n_strip_amt_ptr(s,s)", kString},
    {"sm_o_strip_amt_ptr(i,i,s)", kString}, {"sm_mus_form()", kString},
    {"sm_ax_get_prop(i,s)", kString}, {"sm_ax_call_method(i,s)", kString},
    {"sm_getqctrl(i,i)", kString}, {"sm_prop_get_str(i,i)", kString},
    {"sm_prop_get_x_str(i,i,i)", kString}, {"sm_prop_get_m_str(i,i,i)", kString},
    {"sm_xa_err_msg()", kString}, {"sm_xa_mon_err_msg()", kString}, {"sm_i_dblval(s,i)", kDouble},
    {"sm_n_dblval(s)", kDouble}, {"sm_dkslcall(s)", kDouble}, {"sm_prop_get_dbl(i,i)", kDouble},
    {"sm_prop_get_x_dbl(i,i,i)", kDouble}, {"sm_prop_get_m_dbl(i,i,i)", kDouble},
    {"sm_backtab()", kNone}, {"sm_bel()", kNone}, {"sm_c_off()", kNone}, {"sm_c_on()", kNone},
    {"sm_c_vis(i)", kNone}, {"sm_cancel(i)", kNone}, {"sm_cl_all_mdts()", kNone},
    {"sm_cl_unprot()", kNone}, {"sm_com_onerror(s)", kNone}, {"sm_d_msg_line(s,i)", kNone},
    {"sm_flush()", kNone}, {"sm_set_help()", kNone}, {"sm_last()", kNone},
    {"sm_list_objects_end(i)", kNone}, {"sm_m_flush()", kNone}, {"sm_msg(i,i,s)", kNone},
    {"sm_nl()", kNone}, {"sm_rescreen()", kNone}, {"sm_sb_pop()", kNone}, {"sm_sb_push()", kNone},
    {"sm_setbkstat(s,i)", kNone}, {"sm_setsibling()", kNone}, {"sm_setstatus(i)", kNone},
    {"sm_shrink_to_fit()", kNone}, {"sm_sibling(i)", kNone}, {"sm_tab()", kNone},
    {"sm_viewport(i,i,i,i,i,i)", kNone}, {"sm_mnscript_load(i,s)", kInt},
    {"sm_mnscript_unload(i,s)", kInt}, {"sm_menu_create(i,s,s)", kInt},
    {"sm_menu_change(i,s,s,i,i,s)", kInt}, {"sm_menu_get_int(i,s,s,i)", kInt},
    {"sm_menu_delete(i,s,s)", kInt}, {"sm_mnitem_create(i,s,s,i,i,s)", kInt},
    {"sm_mnitem_get_int(i,s,s,i,i)", kInt}, {"sm_n_mnitem_get_int(i,s,s,s,i)", kInt},
    {"sm_mnitem_delete(i,s,s,i)", kInt}, {"sm_n_mnitem_delete(i,s,s,s)", kInt},
    {"sm_menu_install(i,i,s,s)", kInt}, {"sm_menu_remove(i)", kInt}, {"sm_menu_bar_error()", kInt},
    {"sm_popup_at_cur()", kInt}, {"sm_achg(i,i)", kInt}, {"sm_e_achg(s,i,i)", kInt},
    {"sm_i_achg(s,i,i)", kInt}, {"sm_n_achg(s,i)", kInt}, {"sm_o_achg(i,i,i)", kInt},
    {"sm_allget(i)", kInt}, {"sm_amt_format(i,s)", kInt}, {"sm_e_amt_format(s,i,s)", kInt},
    {"sm_i_amt_format(s,i,s)", kInt}, {"sm_n_amt_format(s,s)", kInt}, {"sm_o_amt_format(i,i,s)", kInt},
    {"sm_append_bundle_data(s,i,s)", kInt}, {"sm_append_bundle_done(s)", kInt},
    {"sm_append_bundle_item(s)", kInt}, {"sm_ascroll(i,i)", kInt}, {"sm_n_ascroll(s,i)", kInt},
    {"sm_l_at_cur(i,s)", kInt}, {"sm_r_at_cur(s)", kInt}, {"sm_base_fldno(i)", kInt},
    {"sm_bitop(i,i,i)", kInt}, {"sm_a_bitop(s,i,i)", kInt}, {"sm_e_bitop(s,i,i,i)", kInt},
    {"sm_i_bitop(s,i,i,i)", kInt}, {"sm_n_bitop(s,i,i)", kInt}, {"sm_o_bitop(i,i,i,i)", kInt},
    {"sm_t_bitop(i,i,i)", kInt}, {"sm_bkrect(i,i,i,i,i)", kInt}, {"sm_calc(i,i,s)", kInt},
    {"sm_chg_attr(i,i)", kInt}, {"sm_e_chg_attr(s,i,i)", kInt}, {"sm_i_chg_attr(s,i,i)", kInt},
    {"sm_n_chg_attr(s,i)", kInt}, {"sm_o_chg_attr(i,i,i)", kInt}, {"sm_ckdigit(i,s,i,i,i)", kInt},
    {"sm_clear_array(i)", kInt}, {"sm_n_clear_array(s)", kInt}, {"sm_1clear_array(i)", kInt},
    {"sm_n_1clear_array(s)", kInt}, {"sm_close_window()", kInt}, {"sm_close_screen()", kInt},
    {"sm_com_obj_create", kInt}, {"sm_c_com_obj_create(s)", kInt}, {"sm_com_delete_id(i)", kInt},
    {"sm_com_obj_destroy(i,i)", kInt}, {"sm_com_result()", kInt}, {"sm_com_set_handler(i,s,s)", kInt},
    {"sm_com_set_prop(i,s,s)", kInt}, {"sm_com_set_property(i,s,s)", kInt},
    {"sm_copyarray(i,i)", kInt}, {"sm_n_copyarray(s,s)", kInt}, {"sm_create_bundle(s)", kInt},
    {"sm_dd_able(i)", kInt}, {"sm_delay_cursor(i)", kInt}, {"sm_deselect(s,i)", kInt},
    {"sm_disp_off()", kInt}, {"sm_dlength(i)", kInt}, {"sm_e_dlength(s,i)", kInt},
    {"sm_i_dlength(s,i)", kInt}, {"sm_n_dlength(s)", kInt}, {"sm_o_dlength(i,i)", kInt},
    {"sm_i_doccur(s,i,i)", kInt}, {"sm_o_doccur(i,i,i)", kInt}, {"sm_qfilebox(s,s,s,s,i)", kInt},
    {"sm_filetypes(s,s)", kInt}, {"sm_finquire(i,i)", kInt}, {"sm_e_finquire(s,i,i)", kInt},
    {"sm_i_finquire(s,i,i)", kInt}, {"sm_n_finquire(s,i)", kInt}, {"sm_o_finquire(i,i,i)", kInt},
    {"sm_file_copy(s,s,s)", kInt}, {"sm_file_move(s,s,s)", kInt}, {"sm_file_remove(s)", kInt},
    {"sm_file_exists(s)", kInt}, {"sm_fio_a2f(s,s)", kInt}, {"sm_fio_close(i)", kInt},
    {"sm_fio_editor(s)", kInt}, {"sm_fio_error()", kInt}, {"sm_fio_error_set(i)", kInt},
    {"sm_fio_f2a(s,s)", kInt}, {"sm_fio_getc(i)", kInt}, {"sm_fio_open(s,s)", kInt},
    {"sm_fio_putc(i,i)", kInt}, {"sm_fio_puts(s,i)", kInt}, {"sm_fio_rewind(i)", kInt},
    {"sm_e_fldno(s,i)", kInt}, {"sm_i_fldno(s,i)", kInt}, {"sm_n_fldno(s)", kInt},
    {"sm_o_fldno(i,i)", kInt}, {"sm_l_form(i,s)", kInt}, {"sm_r_form(s)", kInt},
    {"sm_free_bundle(s)", kInt}, {"sm_fset(i,i,i)", kInt}, {"sm_e_fset(s,i,i,i)", kInt},
    {"sm_i_fset(s,i,i,i)", kInt}, {"sm_n_fset(s,i,i)", kInt}, {"sm_o_fset(i,i,i,i)", kInt},
    {"sm_fval(i)", kInt}, {"sm_e_fval(s,i)", kInt}, {"sm_i_fval(s,i)", kInt}, {"sm_n_fval(s)", kInt},
    {"sm_o_fval(i,i)", kInt}, {"sm_get_bundle_item_count(s)", kInt},
    {"sm_get_bundle_occur_count(s,i)", kInt}, {"sm_getcurno()", kInt}, {"sm_getkey()", kInt},
    {"sm_gofield(i)", kInt}, {"sm_e_gofield(s,i)", kInt}, {"sm_i_gofield(s,i)", kInt},
    {"sm_n_gofield(s)", kInt}, {"sm_o_gofield(i,i)", kInt}, {"sm_gp_inquire(s,i)", kInt},
    {"sm_n_gval(s)", kInt}, {"sm_ww_length(i)", kInt}, {"sm_n_ww_length(s)", kInt},
    {"sm_ww_write(i,s,i)", kInt}, {"sm_n_ww_write(s,s,i)", kInt}, {"sm_hlp_by_name(s)", kInt},
    {"sm_home()", kInt}, {"sm_input(i)", kInt}, {"sm_inquire(i)", kInt}, {"sm_i_intval(s,i)", kInt},
    {"sm_n_intval(s)", kInt}, {"sm_i_ioccur(s,i,i)", kInt}, {"sm_o_ioccur(i,i,i)", kInt},
    {"sm_is_bundle(s)", kInt}, {"sm_is_no(i)", kInt}, {"sm_e_is_no(s,i)", kInt},
    {"sm_i_is_no(s,i)", kInt}, {"sm_n_is_no(s)", kInt}, {"sm_o_is_no(i,i)", kInt},
    {"sm_is_yes(i)", kInt}, {"sm_e_is_yes(s,i)", kInt}, {"sm_i_is_yes(s,i)", kInt},
    {"sm_n_is_yes(s)", kInt}, {"sm_o_is_yes(i,i)", kInt}, {"sm_isabort(i)", kInt},
    {"sm_iset(i,i)", kInt}, {"sm_isselected(s,i)", kInt}, {"sm_issv(s)", kInt},
    {"sm_load_screen(s)", kInt}, {"sm_unload_screen(s)", kInt}, {"sm_i_itofield(s,i,i)", kInt},
    {"sm_n_itofield(s,i)", kInt}, {"sm_qclose()", kInt}, {"sm_qform(s)", kInt},
    {"sm_kslcall(s)", kInt}, {"sm_kslpublic(s)", kInt}, {"sm_kslunload(s)", kInt},
    {"sm_qwindow(s)", kInt}, {"sm_key_integer(s)", kInt}, {"sm_keyfilter(i)", kInt},
    {"sm_keyhit(i)", kInt}, {"sm_n_keyinit(s)", kInt}, {"sm_keyoption(i,i,i)", kInt},
    {"sm_l_close(i)", kInt}, {"sm_l_open(s)", kInt}, {"sm_l_open_syslib(s)", kInt},
    {"sm_launch(s)", kInt}, {"sm_h_ldb_fld_get(i,i,i)", kInt}, {"sm_n_ldb_fld_get(i,s,i)", kInt},
    {"sm_h_ldb_n_fld_get(i,i,s)", kInt}, {"sm_n_ldb_n_fld_get(i,s,s)", kInt},
    {"sm_h_ldb_fld_store(i,i)", kInt}, {"sm_n_ldb_fld_store(s,i)", kInt},
    {"sm_h_ldb_n_fld_store(i,s)", kInt}, {"sm_n_ldb_n_fld_store(s,s)", kInt},
    {"sm_n_ldb_fldno(s,s)", kInt}, {"sm_n_ldb_h_fldno(s,i)", kInt}, {"sm_ldb_get_active()", kInt},
    {"sm_ldb_get_inactive()", kInt}, {"sm_ldb_get_next_active(i)", kInt},
    {"sm_ldb_get_next_inactive(i)", kInt}, {"sm_ldb_handle(s)", kInt}, {"sm_ldb_is_loaded(s)", kInt},
    {"sm_ldb_load(s)", kInt}, {"sm_ldb_next_handle(i)", kInt}, {"sm_ldb_pop()", kInt},
    {"sm_ldb_push()", kInt}, {"sm_ldb_putfield(i,s,s)", kInt}, {"sm_i_ldb_putfield(s,i,s,s)", kInt},
    {"sm_n_ldb_putfield(s,s,s)", kInt}, {"sm_o_ldb_putfield(i,i,s,s)", kInt},
    {"sm_ldb_h_putfield(i,i,s)", kInt}, {"sm_i_ldb_h_putfield(s,i,i,s)", kInt},
    {"sm_n_ldb_h_putfield(s,i,s)", kInt}, {"sm_o_ldb_h_putfield(i,i,i,s)", kInt},
    {"sm_ldb_state_get(s,i)", kInt}, {"sm_ldb_h_state_get(i,i)", kInt},
    {"sm_ldb_state_set(s,i,i)", kInt}, {"sm_ldb_h_state_set(i,i,i)", kInt}, {"sm_ldb_unload(s)", kInt},
    {"sm_ldb_h_unload(i)", kInt}, {"sm_length(i)", kInt}, {"sm_n_length(s)", kInt},
    {"sm_list_objects_start(i)", kInt}, {"sm_list_objects_next(i)", kInt},
    {"sm_list_objects_count(i)", kInt}, {"sm_log(s)", kInt}, {"sm_lstore()", kInt},
    {"sm_max_occur(i)", kInt}, {"sm_n_max_occur(s)", kInt}, {"sm_message_box(s,s,i,s)", kInt},
    {"sm_mnitem_change_i_any(s,s,i,i,i)", kInt}, {"sm_mnitem_change_i_app(s,s,i,i,i)", kInt},
    {"sm_mnitem_change_i_field(s,s,i,i,i)", kInt}, {"sm_mnitem_change_i_screen(s,s,i,i,i)", kInt},
    {"sm_mnitem_change_s_any(s,s,i,i,s)", kInt}, {"sm_mnitem_change_s_app(s,s,i,i,s)", kInt},
    {"sm_mnitem_change_s_field(s,s,i,i,s)", kInt}, {"sm_mnitem_change_s_screen(s,s,i,i,s)", kInt},
    {"sm_n_mnitem_change_i_any(s,s,s,i,i)", kInt}, {"sm_n_mnitem_change_i_app(s,s,s,i,i)", kInt},
    {"sm_n_mnitem_change_i_field(s,s,s,i,i)", kInt}, {"sm_n_mnitem_change_i_screen(s,s,s,i,i)", kInt},
    {"sm_n_mnitem_change_s_any(s,s,s,i,s)", kInt}, {"sm_n_mnitem_change_s_app(s,s,s,i,s)", kInt},
    {"sm_n_mnitem_change_s_field(s,s,s,i,s)", kInt}, {"sm_n_mnitem_change_s_screen(s,s,s,i,s)", kInt},
    {"sm_msg_set(i,s)", kInt}, {"sm_msg_hastype(i)", kInt}, {"sm_n_msg_read(s,i,i,s)", kInt},
    {"sm_d_msg_read(s,i,i)", kInt}, {"sm_msg_del(i)", kInt}, {"sm_msgread(s,i,i,s)", kInt},
    {"sm_mwindow(s,i,i)", kInt}, {"sm_next_sync(i)", kInt}, {"sm_null(i)", kInt},
    {"sm_e_null(s,i)", kInt}, {"sm_i_null(s,i)", kInt}, {"sm_n_null(s)", kInt},
    {"sm_o_null(i,i)", kInt}, {"sm_num_occurs(i)", kInt}, {"sm_n_num_occurs(s)", kInt},
    {"sm_obj_create", kInt}, {"sm_obj_set_property(i,s,s)", kInt}, {"sm_obj_sort(i,i)", kInt},
    {"sm_obj_sort_auto(i)", kInt}, {"sm_occur_no()", kInt}, {"sm_off_gofield(i,i)", kInt},
    {"sm_e_off_gofield(s,i,i)", kInt}, {"sm_i_off_gofield(s,i,i)", kInt},
    {"sm_n_off_gofield(s,i)", kInt}, {"sm_o_off_gofield(i,i,i)", kInt}, {"sm_option(i,i)", kInt},
    {"sm_optmnu_id()", kInt}, {"sm_oshift(i,i)", kInt}, {"sm_n_oshift(s,i)", kInt},
    {"sm_protect(i)", kInt}, {"sm_e_protect(s,i)", kInt}, {"sm_n_protect(s)", kInt},
    {"sm_1protect(i,i)", kInt}, {"sm_e_1protect(s,i,i)", kInt}, {"sm_n_1protect(s,i)", kInt},
    {"sm_aprotect(i,i)", kInt}, {"sm_n_aprotect(s,i)", kInt}, {"sm_putfield(i,s)", kInt},
    {"sm_e_putfield(s,i,s)", kInt}, {"sm_i_putfield(s,i,s)", kInt}, {"sm_n_putfield(s,s)", kInt},
    {"sm_o_putfield(i,i,s)", kInt}, {"sm_query_msg(s)", kInt}, {"sm_raise_exception(i,s)", kInt},
    {"sm_receive(s)", kInt}, {"sm_receive_args(s)", kInt}, {"sm_resize(i,i)", kInt},
    {"sm_return_args(s)", kInt}, {"sm_rscroll(i,i)", kInt}, {"sm_n_rscroll(s,i)", kInt},
    {"sm_s_val()", kInt}, {"sm_sb_delete(i)", kInt}, {"sm_sb_format(i,s)", kInt},
    {"sm_sb_insert(i,i,i)", kInt}, {"sm_sb_settext(i,s)", kInt}, {"sm_sc_max(i,i)", kInt},
    {"sm_n_sc_max(s,i)", kInt}, {"sm_select(s,i)", kInt}, {"sm_send(s)", kInt}, {"sm_sh_off()", kInt},
    {"sm_shell(s,i)", kInt}, {"sm_size_of_array(i)", kInt}, {"sm_n_size_of_array(s)", kInt},
    {"sm_t_scroll(i)", kInt}, {"sm_t_shift(i)", kInt}, {"sm_ungetkey(i)", kInt},
    {"sm_unprotect(i)", kInt}, {"sm_e_unprotect(s,i)", kInt}, {"sm_n_unprotect(s)", kInt},
    {"sm_1unprotect(i,i)", kInt}, {"sm_e_1unprotect(s,i,i)", kInt}, {"sm_n_1unprotect(s,i)", kInt},
    {"sm_aunprotect(i,i)", kInt}, {"sm_n_aunprotect(s,i)", kInt}, {"sm_validate(i)", kInt},
    {"sm_n_validate(s)", kInt}, {"sm_wcount()", kInt}, {"sm_wdeselect()", kInt},
    {"sm_l_window(i,s,i,i)", kInt}, {"sm_r_window(s,i,i)", kInt}, {"sm_winsize()", kInt},
    {"sm_wrotate(i)", kInt}, {"sm_wselect(i)", kInt}, {"sm_n_wselect(s)", kInt},
    {"sm_isalnum(i)", kInt}, {"sm_isalpha(i)", kInt}, {"sm_iscntrl(i)", kInt}, {"sm_islower(i)", kInt},
    {"sm_ispunct(i)", kInt}, {"sm_isupper(i)", kInt}, {"sm_tolower(i)", kInt}, {"sm_toupper(i)", kInt},
    {"sm_slib_error()", kInt}, {"sm_slib_install(s,i,i)", kInt}, {"sm_slib_load(s)", kInt},
    {"sm_mouse_divisors(i,i)", kInt}, {"sm_ms_inquire(i)", kInt}, {"sm_ax_result()", kInt},
    {"sm_ax_set_prop(i,s,s)", kInt}, {"sm_ax_set_handler(i,s,s)", kInt}, {"sm_putqctrl(i,s,i)", kInt},
    {"sm_prop_name_to_id(s)", kInt}, {"sm_prop_error()", kInt}, {"sm_prop_get_int(i,i)", kInt},
    {"sm_prop_get_x_int(i,i,i)", kInt}, {"sm_prop_get_m_int(i,i,i)", kInt},
    {"sm_prop_set_int(i,i,i)", kInt}, {"sm_prop_set_str(i,i,s)", kInt},
    {"sm_prop_set_x_int(i,i,i,i)", kInt}, {"sm_prop_set_x_str(i,i,i,s)", kInt},
    {"sm_prop_set_m_int(i,i,i,i)", kInt}, {"sm_prop_set_m_str(i,i,i,s)", kInt},
    {"sm_obj_delete_id(i)", kInt}, {"sm_obj_delete(s)", kInt}, {"sm_obj_copy_id(i,i)", kInt},
    {"sm_obj_copy(s,s)", kInt}, {"sm_prop_id(s)", kInt}, {"sm_prop_id_app()", kInt},
    {"sm_prop_id_screen(s,i)", kInt}, {"sm_prop_id_screen_num(i)", kInt},
    {"sm_prop_id_widget(i,s)", kInt}, {"sm_prop_id_widget_num(i,i)", kInt},
    {"sm_prop_id_element(i,s)", kInt}, {"sm_prop_id_element_num(i,i)", kInt}, {"sm_xa_begin()", kInt},
    {"sm_xa_commit()", kInt}, {"sm_xa_commit_return(i)", kInt}, {"sm_xa_in_tran()", kInt},
    {"sm_xa_rollback()", kInt}, {"sm_xa_set_timeout(i)", kInt}, {"sm_xa_status()", kInt},
    {"sm_tp_exec(s)", kInt},
};
// The argument mask the prototype gives: one bit per argument from the lowest, 1 a string,
// then an end bit. An entry without prototype is found with the mask of a raw call text.
int mask_of(const char *prototype)
{
    const char *open = std::strchr(prototype, '(');
    // Prototypes without parentheses get the value lookup reports for them, not the 0 stored in
    // the list.
    if (!open)
        return 254;
    // For (s,i) the s sets bit 0 and the i skips bit 1, so the end bit is bit 2 and the result is
    // 1 + 4 = 5. For () the end bit alone gives 1. Malformed text is not detected: this works for
    // rows of s, c and i with at most six arguments.
    int mask = 0, bit = 0;
    for (const char *p = open + 1; *p && *p != ')'; p++) {
        if (*p == 's' || *p == 'c')
            mask |= 1 << bit++;
        else if (*p == 'i')
            bit++;
    }
    return mask | 1 << bit;
}

TEST_F(Hooks, EveryListedFunctionIsCallableByItsPrototype)
{
    ASSERT_EQ(sizeof kListed / sizeof kListed[0], 442u);
    sm_install_lib_functions();
    int count = -1;
    const FuncEntry *list = sm_install(SM_LIST_PROTO, nullptr, &count);
    // Indexed by ResultKind, so the order must stay string, double, none, int as in the enum. The
    // first three kinds add their own bit to SM_FN_EVAL_ARGS; an int result has that option alone.
    const unsigned char options[] = {SM_FN_EVAL_ARGS | SM_FN_STRING, SM_FN_EVAL_ARGS | SM_FN_DOUBLE,
                                     SM_FN_EVAL_ARGS | SM_FN_VOID, SM_FN_EVAL_ARGS};
    int built = 0;
    for (const ListedFunction &row : kListed) {
        // Cuts the prototype at the parenthesis. Without one, strcspn gives the full length and
        // the name is used whole.
        std::string name(row.prototype, std::strcspn(row.prototype, "("));
        FuncEntry *found = sm_find_function(SM_LIST_PROTO, name.c_str());
        ASSERT_NE(found, nullptr) << name;
        built++;
        EXPECT_EQ(found->language, SM_LANG_C) << name;
        EXPECT_NE(found->function, nullptr) << name;
        EXPECT_EQ(found->options, options[row.kind]) << name;
        EXPECT_EQ(found->argument_mask, mask_of(row.prototype)) << name;
        // Installed under the list's own prototype.
        bool same = false;
        // The entry from the lookup carries the caller's text as its name, so the installed
        // prototype has to be searched for in the list itself. Comparing the full text also
        // catches a difference in the argument letters.
        for (int i = 0; i < count && !same; i++)
            same = list[i].name && std::strcmp(list[i].name, row.prototype) == 0;
        EXPECT_TRUE(same) << row.prototype;
    }
    EXPECT_EQ(built, 442);
}

TEST_F(Hooks, InstallationsFromTwoCallersAreBothFound)
{
    sm_install_lib_functions();
    FuncEntry app = make_entry("app_native(s)", SM_FUNC(answer_one), SM_FN_EVAL_ARGS);
    int count = 1;
    sm_install(SM_LIST_PROTO, &app, &count);
    // The application's entry is merged into a list that already holds the runtime's functions.
    // One string argument and the end bit give 1 + 2 = 3, and the lookup below shows that the
    // runtime's functions are still found.
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "app_native")->argument_mask, 3);
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "sm_iscntrl")->function, SM_FUNC(sm_iscntrl));
}

// ---- outside libraries ----

// A pretend system: each library exports the symbols listed for it, at distinct addresses.
struct FakeLibrary {
    // The address of the mapped int stands for the exported symbol. A std::map does not move its
    // elements when others are added, so the addresses stay valid while the library is in the
    // table.
    std::map<std::string, int> symbols;
};
std::map<std::string, FakeLibrary> fake_libraries;
// Successful openings and the closings, in call order. The tests use them to check the order and
// that a library is neither opened twice nor left open.
std::vector<std::string> fake_opened, fake_closed;

// The module handle is the address of the FakeLibrary in the table, which fake_symbol casts back.
// An unknown name gives null and error 2, the value a test later expects from sm_slib_error.
void *fake_open(const char *file_name, int *error)
{
    auto found = fake_libraries.find(file_name);
    if (found == fake_libraries.end()) {
        *error = 2;
        return nullptr;
    }
    fake_opened.push_back(file_name);
    return &found->second;
}
void *fake_symbol(void *module, const char *name)
{
    auto *library = static_cast<FakeLibrary *>(module);
    // find rather than the index operator, which would add the missing symbol and so make every
    // name look exported.
    auto found = library->symbols.find(name);
    return found == library->symbols.end() ? nullptr : &found->second;
}
// The handle carries no name, so the table is searched for the library with this address.
void fake_close(void *module)
{
    for (auto &[name, library] : fake_libraries)
        if (&library == module)
            fake_closed.push_back(name);
}
// Ends with a null pointer instead of a count. The order matters: the libraries are opened from
// left to right, and the last one opened is searched first.
const char *const kFakeBuiltins[] = {"SYSTEM", "WINDOWS", nullptr};
const SlibOs kFakeOs = {fake_open, fake_symbol, fake_close, kFakeBuiltins};

class OutsideLibraries : public Hooks {
protected:
    void SetUp() override
    {
        Hooks::SetUp();
        // The name "shared" is in all three libraries, so the address that comes back tells which
        // library answered. The other names exist in one library each.
        fake_libraries = {{"SYSTEM", {{{"shared", 1}, {"only_system", 2}}}},
                          {"WINDOWS", {{{"shared", 3}}}},
                          {"extra.dll", {{{"shared", 4}, {"extra_fn", 5}}}}};
        fake_opened.clear();
        fake_closed.clear();
        slib_os_use(&kFakeOs);
    }
    void TearDown() override
    {
        // Unloading must come before the real system is put back: the loaded handles are addresses
        // of FakeLibrary objects, which only fake_close can take. The base class cleans up last.
        sm_slib_unload_all();
        slib_os_use(nullptr);
        Hooks::TearDown();
    }
    // The address fake_symbol gives for this name. The index operators create what they do not
    // find, so ask for libraries and symbols set up in SetUp.
    static int *symbol_in(const char *library, const char *name)
    {
        return &fake_libraries[library].symbols[name];
    }
};

TEST_F(OutsideLibraries, NewestLibraryIsSearchedFirst)
{
    sm_slib_load_builtin();
    EXPECT_EQ(fake_opened, (std::vector<std::string>{"SYSTEM", "WINDOWS"}));
    // WINDOWS was loaded last and is asked first. A name it lacks is looked for in the older
    // SYSTEM, and a name found in neither gives null.
    EXPECT_EQ(sm_slib_proc("shared"), symbol_in("WINDOWS", "shared"));
    EXPECT_EQ(sm_slib_proc("only_system"), symbol_in("SYSTEM", "only_system"));
    EXPECT_EQ(sm_slib_proc("nowhere"), nullptr);

    EXPECT_EQ(sm_slib_load("SYSTEM"), 0); // already loaded: moved to the front, not reopened
    EXPECT_EQ(fake_opened.size(), 2u);
    EXPECT_EQ(sm_slib_proc("shared"), symbol_in("SYSTEM", "shared"));

    std::vector<std::string> order;
    // The walk follows the search order, newest first. The callback returns null to go on; another
    // result stops the walk and becomes the result of the whole call, as the next call shows by
    // stopping at the first module.
    sm_slib_each(
        [](const char *name, void *, int, void *data) -> void * {
            static_cast<std::vector<std::string> *>(data)->emplace_back(name);
            return nullptr;
        },
        &order);
    EXPECT_EQ(order, (std::vector<std::string>{"SYSTEM", "WINDOWS"}));
    void *stopped = sm_slib_each([](const char *, void *module, int, void *) { return module; },
                                 nullptr);
    EXPECT_EQ(stopped, &fake_libraries["SYSTEM"]);

    sm_slib_unload_all();
    // Closing follows the search order, not the order of loading, and empties the registry, so the
    // lookup after it finds nothing.
    EXPECT_EQ(fake_closed, (std::vector<std::string>{"SYSTEM", "WINDOWS"}));
    EXPECT_EQ(sm_slib_proc("shared"), nullptr);
}

TEST_F(OutsideLibraries, LoadErrorsAreKept)
{
    EXPECT_EQ(sm_slib_load("missing.dll"), -1);
    // The error number set by fake_open is passed on unchanged. Failures that do not come from the
    // system, such as a null name or lack of memory, are kept as -1.
    EXPECT_EQ(sm_slib_error(), 2);
    EXPECT_EQ(sm_slib_load(nullptr), -1);
    EXPECT_EQ(sm_slib_error(), -1);
    EXPECT_EQ(sm_slib_load("extra.dll"), 0);
    // A successful load resets the kept error, so it has to be read before the next load.
    EXPECT_EQ(sm_slib_error(), 0);

    hooks_fail_allocation(1); // the registry entry cannot be had: reported, library closed
    EXPECT_EQ(sm_slib_load("WINDOWS"), -1);
    EXPECT_EQ(sm_slib_error(), -1);
    // The library had already been opened when the registry entry failed. Without the close, its
    // handle would be lost, as no entry refers to it.
    EXPECT_EQ(fake_closed, (std::vector<std::string>{"WINDOWS"}));
    EXPECT_EQ(printed, (std::vector<std::string>{quiet_line(sm_msg_get(SM_MALLOC))}));
    // WINDOWS was not registered, or it would be asked first as the newest library.
    EXPECT_EQ(sm_slib_proc("shared"), symbol_in("extra.dll", "shared"));
}

TEST_F(OutsideLibraries, InstallMakesScriptCallableEntries)
{
    sm_slib_load("extra.dll");
    struct Case {
        int convention, kind;
        unsigned options;
    };
    // The options are built up from 0x08, which the plain C int case has alone. A string result
    // adds 0x04, a double 0x10, SLIB_ZROFNC 0x20, and SLIB_PASCAL adds 0x80. A Pascal function
    // with a string result thus has 0x08 + 0x04 + 0x80 = 0x8c.
    const Case cases[] = {
        {SLIB_C, SLIB_INTFNC, 0x08},      {SLIB_C, SLIB_STRFNC, 0x0c},
        {SLIB_C, SLIB_DBLFNC, 0x18},      {SLIB_C, SLIB_ZROFNC, 0x28},
        {SLIB_PASCAL, SLIB_INTFNC, 0x88}, {SLIB_PASCAL, SLIB_STRFNC, 0x8c},
    };
    for (const Case &c : cases) {
        std::string prototype = "extra_fn(s,i)";
        ASSERT_EQ(sm_slib_install(prototype.c_str(), c.convention, c.kind), 0);
        prototype = "changed_fn(i)"; // the list keeps its own copy
        // The six passes install the same name again and again, and the older entries stay in the
        // list. The check works because lookup prefers the newest duplicate.
        FuncEntry *found = sm_find_function(SM_LIST_PROTO, "extra_fn"); // the latest wins
        EXPECT_EQ(found->function, reinterpret_cast<SmFunc>(symbol_in("extra.dll", "extra_fn")));
        EXPECT_EQ(found->options, c.options);
        // The mask for (s,i): bit 0 for the string, bit 1 clear for the int and the end bit 2 give
        // 5.
        EXPECT_EQ(found->argument_mask, 5);
        EXPECT_EQ(found->language, SM_LANG_C);
    }
    EXPECT_EQ(names(SM_LIST_PROTO).back(), "extra_fn(s,i)");
    EXPECT_EQ(sm_slib_install("  extra_fn (i)", SLIB_C, SLIB_INTFNC), 0); // blanks around the name

    // -1 means that no loaded library exports the name. -2 stands for arguments that cannot be
    // used: no text, no parentheses, or a convention or result kind outside the known values.
    EXPECT_EQ(sm_slib_install("unknown(i)", SLIB_C, SLIB_INTFNC), -1);
    EXPECT_EQ(sm_slib_install(nullptr, SLIB_C, SLIB_INTFNC), -2);
    EXPECT_EQ(sm_slib_install("extra_fn", SLIB_C, SLIB_INTFNC), -2);
    EXPECT_EQ(sm_slib_install("extra_fn(i)", 2, SLIB_INTFNC), -2);
    EXPECT_EQ(sm_slib_install("extra_fn(i)", SLIB_C, 4), -2);
    EXPECT_EQ(sm_slib_install("extra_fn(i)", SLIB_C, -1), -2);
    for (int nth : {1, 2}) { // the prototype copy, then the merge
        int before = -1;
        sm_install(SM_LIST_PROTO, nullptr, &before);
        // Makes the allocation with this number fail, so both steps of the installation are tried
        // in turn. Either failure gives -2, the code for unusable arguments too, and must leave
        // the length of the list as it was.
        hooks_fail_allocation(nth);
        EXPECT_EQ(sm_slib_install("extra_fn(i)", SLIB_C, SLIB_INTFNC), -2);
        int after = -1;
        sm_install(SM_LIST_PROTO, nullptr, &after);
        EXPECT_EQ(after, before);
    }
}

// Works with the real system libraries instead of the pretend ones, so the default system
// interface stays in use. They are unloaded before the base class clears the hooks.
class SystemLibraries : public Hooks {
protected:
    void TearDown() override
    {
        sm_slib_unload_all();
        Hooks::TearDown();
    }
};

// A string-length function of the system libraries loaded at start-up: the C library on POSIX
// hosts, KERNEL32 on Windows.
#ifdef _WIN32
#define SYSTEM_STRLEN "lstrlenA"
#else
// Has to be a string literal: the test joins it with the argument text, and adjacent literals are
// merged while compiling.
#define SYSTEM_STRLEN "strlen"
#endif

TEST_F(SystemLibraries, CLibraryFunctionsBecomeCallable)
{
    sm_slib_load_builtin();
    ASSERT_EQ(sm_slib_install(SYSTEM_STRLEN "(s)", SLIB_C, SLIB_INTFNC), 0);
    // The text looked up is a whole call with a quoted argument. Lookup reads the name up to the
    // parenthesis, and the mask of 3 comes from the installed (s).
    FuncEntry *found = sm_find_function(SM_LIST_PROTO, SYSTEM_STRLEN "(\"abcd\")");
    ASSERT_NE(found->function, nullptr);
    EXPECT_EQ(found->argument_mask, 3);
    auto call = reinterpret_cast<int (*)(const char *)>(found->function);
    // A real call through the installed pointer, which shows that the address belongs to a working
    // function and not just to some symbol.
    EXPECT_EQ(call("abcd"), 4);

    EXPECT_EQ(sm_slib_load("vnt-no-such-library.so"), -1);
    // The error number comes from the host system and differs between platforms, so the test asks
    // only that one was kept.
    EXPECT_NE(sm_slib_error(), 0);
    EXPECT_EQ(sm_slib_install("vnt_not_exported_anywhere(i)", SLIB_C, SLIB_INTFNC), -1);
}

} // namespace
