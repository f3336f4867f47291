// The local data block: entries loaded from screen files, states, handles and the stack;
// binding precedence; copies into and out of the current screen with careful mode, read-only
// entries and value conversions; direct entry access; fields bound while entry processing runs.
#include "screen_test_support.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "foundation/messages/msg_state.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "screen/ldb/ldb.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_file.h"
#include "tests/foundation/library_support.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_array.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_setup.h"

namespace {

struct FieldSpec {
    const char *name; // null: unnamed
    int count;        // elements
    int length;
    const char *date_format = nullptr;
    int scroll_maximum = 0;
};

// A screen file image made by the screen writer.
// Adds what FieldSpec cannot say (groups) to a screen before it is written.
using Decorate = std::function<void(SmScreen *, int next_field)>;

std::string screen_image(const char *name, const std::vector<FieldSpec> &fields,
                         std::uint32_t flags = 0, const Decorate &decorate = {})
{
    SmScreen *screen = screen_new(name, 24, 80);
    EXPECT_NE(screen, nullptr);
    if (!screen || screen_elements_reserve(screen, 40) != 0)
        return {};
    screen->flags |= flags;
    int n = 1, row = 0;
    for (const FieldSpec &f : fields) {
        SmWidget *w = widget_new(screen, n, f.count, row, 1, 1, 0, f.length, 0);
        EXPECT_NE(w, nullptr);
        if (!w)
            break;
        if (f.name)
            edit_set_str(w, NAMED, f.name);
        if (f.date_format)
            edit_set_str(w, UDATETIME, f.date_format);
        if (f.scroll_maximum)
            widget_scroll_record(w, f.scroll_maximum);
        n += f.count;
        row += f.count;
    }
    if (decorate)
        decorate(screen, n);
    KFILE *file = kw_mem_new();
    EXPECT_EQ(screen_write(screen, file, 0), 0);
    long size = kw_size(file);
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    kw_seek(file, 0, SEEK_SET);
    kw_read(file, bytes.data(), size);
    kw_close(file, 0);
    screen_free(screen);
    return bytes;
}

// Screen images registered as memory-resident forms.
struct Forms {
    std::list<std::string> images;
    void add(const char *name, const std::vector<FieldSpec> &fields, std::uint32_t flags = 0,
             const Decorate &decorate = {})
    {
        images.push_back(screen_image(name, fields, flags, decorate));
        ASSERT_EQ(sm_formlist_add(name, images.back().data(),
                                  static_cast<long>(images.back().size())),
                  0);
    }
};

struct Ldb : ScreenFixture {
    Forms forms;
    void SetUp() override
    {
        ScreenFixture::SetUp();
        while (sm_ldb_pop() == 0) {
        }
        sm_dd_able(1);
        sm_cur_screen = screen;
    }
    void TearDown() override
    {
        while (sm_ldb_pop() == 0) {
        }
        sm_rmformlist();
        ScreenFixture::TearDown();
    }
    int load_active(const char *name)
    {
        int handle = sm_ldb_load(name);
        EXPECT_GT(handle, 0) << name;
        EXPECT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
        return handle;
    }
    static std::string get(const char *field, int occurrence, const char *entry)
    {
        char buffer[64];
        int n = sm_i_ldb_getfield(buffer, field, occurrence, entry);
        return n < 0 ? "<" + std::to_string(n) + ">" : std::string(buffer);
    }
    static std::string screen_text(const char *field, int occurrence = 0)
    {
        char buffer[64];
        return sm_i_getfield(buffer, field, occurrence) < 0 ? "?" : buffer;
    }
};

TEST_F(Ldb, LoadingStatesAndHandles)
{
    forms.add("ea", {{"city", 1, 10}});
    forms.add("plain", {{nullptr, 1, 5}}); // nothing an entry could offer
    EXPECT_EQ(sm_ldb_load("missing"), -1);
    EXPECT_EQ(sm_ldb_load("plain"), -1);
    EXPECT_EQ(sm_ldb_is_loaded("plain"), 0);

    int first = sm_ldb_load("ea");
    int second = sm_ldb_load("ea");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(sm_ldb_handle("ea"), second); // newest first
    EXPECT_EQ(sm_ldb_next_handle(second), first);
    EXPECT_EQ(sm_ldb_next_handle(first), -1);
    EXPECT_EQ(sm_ldb_next_handle(99999), -2);
    EXPECT_STREQ(sm_ldb_name(first), "ea");
    EXPECT_EQ(sm_ldb_name(99999), nullptr);

    struct Row {
        int handle, state, value, result;
    } rows[] = {
        {first, LDB_ACTIVE, 1, 0},   // changed
        {first, LDB_ACTIVE, 1, 1},   // already so
        {first, LDB_READ_ONLY, 0, 1},
        {first, 7, 1, -1},           // no such state
        {99999, LDB_ACTIVE, 1, -1},  // no such entry
    };
    for (const Row &r : rows)
        EXPECT_EQ(sm_ldb_h_state_set(r.handle, r.state, r.value), r.result);
    EXPECT_EQ(sm_ldb_h_state_get(first, LDB_ACTIVE), 1);
    EXPECT_EQ(sm_ldb_h_state_get(second, LDB_ACTIVE), 0);
    EXPECT_EQ(sm_ldb_state_get("nobody", LDB_ACTIVE), -1);
    EXPECT_EQ(sm_ldb_get_active(), first);
    EXPECT_EQ(sm_ldb_get_inactive(), second);
    EXPECT_EQ(sm_ldb_get_next_active(first), -1);
    EXPECT_EQ(sm_ldb_get_next_inactive(99999), -2);

    EXPECT_EQ(sm_ldb_h_unload(second), 0);
    EXPECT_EQ(sm_ldb_h_unload(second), -1);
    EXPECT_EQ(sm_ldb_unload("ea"), 0);
    EXPECT_EQ(sm_ldb_unload("ea"), -1);
}

TEST_F(Ldb, StartUpLoadsTheNamedScreensActive)
{
    forms.add("ea", {{"city", 1, 10}});
    forms.add("eb", {{"zip", 1, 10}});
    ASSERT_GT(sm_ldb_load("eb"), 0); // unloaded by the start-up
    sm_soption(SO_LDBLIBNAME, "");
    sm_soption(SO_LDBNAME, "ea| nothing ;eb");
    EXPECT_EQ(sm_ldb_init(), 0);
    sm_soption(SO_LDBNAME, "ldb");
    sm_soption(SO_LDBLIBNAME, "ldb.lib");
    int eb = sm_ldb_get_active();
    EXPECT_EQ(eb, sm_ldb_handle("eb")); // loaded last, so first in the list
    EXPECT_EQ(sm_ldb_get_next_active(eb), sm_ldb_handle("ea"));
    EXPECT_EQ(sm_ldb_next_handle(eb), -1); // only one "eb" is left
    EXPECT_EQ(sm_ldb_get_inactive(), -1);
}

// What the presentation layer saw of the no-interaction state as each screen opened.
std::vector<int> interaction_seen;
int note_interaction(int request, long, void *)
{
    if (request == PI_CTL_SCREEN_OPENED)
        interaction_seen.push_back(msg_no_interaction());
    return 0;
}

TEST_F(Ldb, EntriesOpenWithoutInteraction)
{
    forms.add("ea", {{"city", 1, 10}});
    interaction_seen.clear();
    PiControlHook kept = pi_set_control_hook(note_interaction);
    ASSERT_GT(sm_ldb_load("ea"), 0);
    sm_soption(SO_LDBLIBNAME, "");
    sm_soption(SO_LDBNAME, "ea");
    EXPECT_EQ(sm_ldb_init(), 0);
    pi_set_control_hook(kept);
    sm_soption(SO_LDBNAME, "ldb");
    sm_soption(SO_LDBLIBNAME, "ldb.lib");
    // Loaded by itself and at start-up: nobody could answer a box raised while it opens.
    EXPECT_EQ(interaction_seen, (std::vector<int>{1, 1}));
    EXPECT_EQ(msg_no_interaction(), 0);
}

TEST_F(Ldb, AllScreensReferencesGoOnThroughTheActiveEntries)
{
    forms.add("ea", {{"city", 1, 10}});
    forms.add("eb", {{"city", 1, 10}});
    load_active("ea");
    sm_ldb_load("eb"); // inactive: keeps its value
    widget(1, 1, 1, "city", 1, 10);
    sm_top_window = screen;
    EXPECT_EQ(sm_n_putfield("city@*", "Rye"), 0);
    sm_top_window = nullptr;
    EXPECT_EQ(screen_text("city"), "Rye");
    EXPECT_EQ(get("city", 0, "ea"), "Rye");
    EXPECT_EQ(get("city", 0, "eb"), "");
}

TEST_F(Ldb, PushHidesTheListAndPopUnloadsAndRestores)
{
    forms.add("ea", {{"city", 1, 10}});
    EXPECT_EQ(sm_ldb_push(), -1); // nothing to save
    int a = sm_ldb_load("ea");
    ASSERT_EQ(sm_ldb_push(), 0);
    EXPECT_EQ(sm_ldb_is_loaded("ea"), 0);
    ASSERT_GT(sm_ldb_load("ea"), 0);
    EXPECT_EQ(sm_ldb_pop(), 0);
    EXPECT_EQ(sm_ldb_handle("ea"), a);
    EXPECT_EQ(sm_ldb_pop(), -1); // no push: the list is unloaded all the same
    EXPECT_EQ(sm_ldb_is_loaded("ea"), 0);
}

TEST_F(Ldb, TheEntryLoadedLastWinsAmongActiveOnes)
{
    forms.add("older", {{"city", 1, 10}});
    forms.add("newer", {{"city", 1, 10}});
    load_active("older");
    int newer = load_active("newer");
    sm_n_ldb_putfield("city", "older", "Leeds");
    sm_n_ldb_putfield("city", "newer", "York");
    widget(1, 1, 1, "city", 1, 10);

    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen_text("city"), "York");
    ASSERT_EQ(sm_ldb_h_state_set(newer, LDB_ACTIVE, 0), 0);
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen_text("city"), "Leeds");
    EXPECT_EQ(sm_dd_able(0), 1); // lookup off: nothing is copied
    sm_n_putfield("city", "x");
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen_text("city"), "x");
    EXPECT_EQ(sm_dd_able(1), 0);
}

TEST_F(Ldb, CarefulModeAndOccurrenceCounts)
{
    forms.add("ea", {{"qty", 5, 4}});
    load_active("ea");
    for (int i = 1; i <= 3; i++)
        sm_i_ldb_putfield("qty", i, "ea", std::to_string(i).c_str());
    widget(1, 1, 1, "qty", 5, 4);
    for (int i = 1; i <= 5; i++)
        sm_i_putfield("qty", i, "old");

    // Careful: an occurrence the user modified stays, an empty unmodified one is filled.
    SmElement *first = screen->elements[0];
    SmElement *second = screen->elements[1];
    std::memcpy(second->data, "    ", 4);
    second->bits[0] &= ~0x40;
    first->bits[0] |= 0x40;
    EXPECT_EQ(sm_allget(1), 0);
    EXPECT_EQ(screen_text("qty", 1), "old");
    EXPECT_EQ(screen_text("qty", 2), "2");
    EXPECT_EQ(screen_text("qty", 3), "old");

    // Not careful: three block occurrences over five clear the fourth and fifth.
    EXPECT_EQ(sm_allget(0), 0);
    const char *expected[] = {"1", "2", "3", "", ""};
    for (int i = 1; i <= 5; i++)
        EXPECT_EQ(screen_text("qty", i), expected[i - 1]) << i;
}

TEST_F(Ldb, StoringBackSkipsReadOnlyEntries)
{
    forms.add("rw", {{"city", 1, 10}});
    forms.add("ro", {{"zip", 1, 10}}, SCR_LDB_READ_ONLY); // stored read-only
    load_active("rw");
    int ro = load_active("ro");
    EXPECT_EQ(sm_ldb_h_state_get(ro, LDB_READ_ONLY), 1);
    widget(1, 1, 1, "city", 1, 10);
    widget(2, 2, 1, "zip", 1, 10);
    sm_n_putfield("city", "Hull");
    sm_n_putfield("zip", "HU1");
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(get("city", 0, "rw"), "Hull");
    EXPECT_EQ(get("zip", 0, "ro"), "");
    EXPECT_EQ(sm_n_ldb_putfield("zip", "ro", "x"), -1); // refused directly too
    EXPECT_EQ(sm_n_ldb_n_fld_store("ro", "zip"), 0);
    EXPECT_EQ(get("zip", 0, "ro"), "");
}

// Direct writes go through the field text write, which refuses any object of a read-only
// block: every form of sm_ldb_putfield answers -1 and leaves the value, until the state is
// cleared. Reads are not affected.
TEST_F(Ldb, DirectWritesToAReadOnlyEntryAreRefusedUntilTheStateIsCleared)
{
    forms.add("ro", {{"zip", 1, 10}});
    const int ro = load_active("ro");
    ASSERT_EQ(sm_n_ldb_putfield("zip", "ro", "BA1"), 0);
    ASSERT_EQ(sm_ldb_h_state_set(ro, LDB_READ_ONLY, 1), 0);
    const std::function<int(const char *)> writes[] = {
        [](const char *t) { return sm_ldb_putfield(1, "ro", t); },
        [](const char *t) { return sm_n_ldb_putfield("zip", "ro", t); },
        [](const char *t) { return sm_o_ldb_putfield(1, 1, "ro", t); },
        [](const char *t) { return sm_i_ldb_putfield("zip", 1, "ro", t); },
        [ro](const char *t) { return sm_ldb_h_putfield(1, ro, t); },
        [ro](const char *t) { return sm_n_ldb_h_putfield("zip", ro, t); },
        [ro](const char *t) { return sm_o_ldb_h_putfield(1, 1, ro, t); },
        [ro](const char *t) { return sm_i_ldb_h_putfield("zip", 1, ro, t); },
    };
    for (std::size_t i = 0; i < std::size(writes); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i]("x"), -1);
        EXPECT_EQ(get("zip", 0, "ro"), "BA1");
    }
    ASSERT_EQ(sm_ldb_h_state_set(ro, LDB_READ_ONLY, 0), 0);
    for (std::size_t i = 0; i < std::size(writes); i++) {
        SCOPED_TRACE(i);
        const std::string value = "v" + std::to_string(i);
        EXPECT_EQ(writes[i](value.c_str()), 0);
        EXPECT_EQ(get("zip", 0, "ro"), value);
    }
}

// The one-field copies name the entry by name or handle and the screen field by name or
// number; the entry field is always the one named like the screen field.
TEST_F(Ldb, OneFieldCopiesAnswerWhatTheyCouldNotDo)
{
    forms.add("ea", {{"city", 1, 10}});
    forms.add("eb", {{"city", 1, 10}});
    int ea = load_active("ea");
    int eb = sm_ldb_load("eb"); // inactive
    ASSERT_GT(eb, 0);
    widget(1, 1, 1, "city", 1, 10);
    widget(2, 2, 1, "other", 1, 10);
    ASSERT_EQ(sm_n_ldb_putfield("city", "ea", "Ely"), 0);
    struct Row {
        const char *what;
        std::function<int()> copy;
        int result;
        const char *screen_city, *entry_city; // afterwards
    } rows[] = {
        {"get by names", [] { return sm_n_ldb_n_fld_get(0, "ea", "city"); }, 0, "Ely", "Ely"},
        {"store by handle and number", [&] { sm_n_putfield("city", "Hull"); return sm_h_ldb_fld_store(ea, 1); }, 0,
         "Hull", "Hull"},
        {"careful get leaves a modified field",
         [&] {
             sm_n_ldb_putfield("city", "ea", "Rye");
             sm_n_putfield("city", "Wick");
             screen->elements[0]->bits[0] |= ATTR_MDT;
             return sm_h_ldb_n_fld_get(1, ea, "city");
         },
         0, "Wick", "Rye"},
        {"get by handle and number", [&] { return sm_h_ldb_fld_get(0, ea, 1); }, 0, "Rye", "Rye"},
        {"no such screen field number", [] { return sm_n_ldb_fld_get(0, "ea", 99); }, -1, "Rye", "Rye"},
        {"no such screen field name", [] { return sm_n_ldb_n_fld_store("ea", "nosuch"); }, -1, "Rye", "Rye"},
        {"the entry has no field of the name", [] { return sm_n_ldb_n_fld_get(0, "ea", "other"); }, -2, "Rye", "Rye"},
        {"an inactive entry", [] { return sm_n_ldb_n_fld_store("eb", "city"); }, -2, "Rye", "Rye"},
        {"lookup switched off",
         [] {
             sm_dd_able(0);
             int result = sm_n_ldb_n_fld_get(0, "ea", "city");
             sm_dd_able(1);
             return result;
         },
         -2, "Rye", "Rye"},
        {"no such entry name", [] { return sm_n_ldb_n_fld_get(0, "zz", "city"); }, -4, "Rye", "Rye"},
        {"lookup switched off, no such entry",
         [] {
             sm_dd_able(0);
             int result = sm_n_ldb_n_fld_get(0, "zz", "city");
             sm_dd_able(1);
             return result;
         },
         -2, "Rye", "Rye"},
        {"no such handle", [] { return sm_h_ldb_n_fld_store(99999, "city"); }, -4, "Rye", "Rye"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.copy(), row.result);
        EXPECT_EQ(screen_text("city"), row.screen_city);
        EXPECT_EQ(get("city", 0, "ea"), row.entry_city);
    }
    EXPECT_EQ(get("city", 0, "eb"), "");

    // While the screen binds to the block, a copy writes the screen's own field, and the
    // binding is back afterwards.
    sm_n_ldb_putfield("city", "ea", "York");
    screen->flags |= SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(sm_n_ldb_n_fld_get(0, "ea", "city"), 0);
    EXPECT_TRUE(screen->flags & SCR_IN_ENTRY_EXIT);
    screen->flags &= ~SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(screen_text("city"), "York");
}

TEST_F(Ldb, DirectAccessByNameHandleOrAnyEntry)
{
    EXPECT_EQ(sm_n_ldb_putfield("city", nullptr, "x"), -2); // nothing loaded
    forms.add("ea", {{"city", 1, 10}, {"qty", 3, 4}});
    forms.add("eb", {{"zip", 1, 10}});
    int ea = sm_ldb_load("ea"); // inactive entries are reached directly all the same
    sm_ldb_load("eb");
    EXPECT_EQ(sm_n_ldb_putfield("city", nullptr, "Ely"), 0); // found in any entry
    EXPECT_EQ(get("city", 0, "ea"), "Ely");
    EXPECT_EQ(sm_o_ldb_h_putfield(3, 0, ea, "7"), 0);  // field 3: qty's second element
    EXPECT_EQ(sm_i_ldb_h_putfield("qty", 3, ea, "9"), 0);
    char buffer[16];
    EXPECT_EQ(sm_i_ldb_h_getfield(buffer, "qty", 2, ea), 1);
    EXPECT_STREQ(buffer, "7");
    EXPECT_EQ(sm_ldb_getfield(buffer, 4, "ea"), 1);
    EXPECT_STREQ(buffer, "9");
    EXPECT_EQ(sm_n_ldb_getfield(buffer, "city", "nobody"), -2);
    EXPECT_EQ(sm_n_ldb_getfield(buffer, "nosuch", "ea"), -1);
    EXPECT_EQ(sm_n_ldb_h_getfield(buffer, "city", 99999), -2);
    EXPECT_EQ(sm_n_ldb_fldno("qty", "ea"), 2);
    EXPECT_EQ(sm_n_ldb_h_fldno("zip", ea), 0);
}

TEST_F(Ldb, DatesAreConvertedToTheScreenFieldsFormat)
{
    forms.add("ea", {{"when", 1, 10, "n%m/%d/%4y"}, {"other", 1, 10, "n%m/%d/%4y"}});
    load_active("ea");
    widget(1, 1, 1, "when", 1, 10);
    edit_set_str(screen->elements[0]->widget, UDATETIME, "n%0d.%0m.%4y");
    widget(2, 2, 1, "other", 1, 10);
    edit_set_str(screen->elements[1]->widget, UDATETIME, "n%0d.%0m.%4y");
    sm_n_ldb_putfield("when", "ea", "3/7/2001");
    sm_n_ldb_putfield("other", "ea", "soon");
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen_text("when"), "07.03.2001");
    EXPECT_EQ(screen_text("other"), "soon"); // does not parse: copied unchanged
}

// Values change form on the way: a date reaches a numeric field as its day number and comes
// back as the date; an amount field takes a plain number formatted by its amount edit; a null
// value becomes the target's null text.
TEST_F(Ldb, ValuesAreConvertedBetweenFieldKinds)
{
    forms.add("ea", {{"when", 1, 10, "n%m/%d/%4y"}, {"price", 1, 12}, {"none", 1, 6}}, 0,
              [](SmScreen *s, int) { edit_set_str(screen_widget_of_field(s, 3), NULLFLD, "nNONE"); });
    load_active("ea");
    SmWidget *when = widget(1, 1, 1, "when", 1, 10);
    when->first->bits[0] = static_cast<unsigned char>((when->first->bits[0] & 0xf0) | CLASS_NUMERIC);
    std::string amount(16, '\0'); // "$" on the left, two decimals, "," between thousands
    amount[1] = ' ', amount[5] = '.', amount[6] = '.', amount[7] = 2, amount[8] = 2, amount[9] = ',';
    amount[10] = 'l', amount[11] = '$';
    for (int n : {2, 4}) // the block's price, and a field to format the same number by hand
        ASSERT_EQ(edit_set(widget(n, n, 1, n == 2 ? "price" : nullptr, 1, 12), CURRED, amount.data(),
                           static_cast<int>(amount.size())),
                  0);
    edit_set_str(widget(3, 3, 1, "none", 1, 6), NULLFLD, "n--");
    ASSERT_EQ(sm_n_ldb_putfield("when", "ea", "3/7/2001"), 0);
    ASSERT_EQ(sm_n_ldb_putfield("price", "ea", "1234.5"), 0);
    ASSERT_EQ(get("none", 0, "ea"), "NONE");

    EXPECT_EQ(sm_allget(0), 0);
    std::string days = screen_text("when");
    EXPECT_FALSE(days.empty());
    EXPECT_EQ(days.find_first_not_of("0123456789"), std::string::npos) << days;
    ASSERT_EQ(sm_amt_format(4, "1234.5"), 0);
    char by_hand[64];
    ASSERT_GT(sm_getfield(by_hand, 4), 0);
    EXPECT_EQ(screen_text("price"), by_hand);
    EXPECT_NE(screen_text("price"), "1234.5");
    EXPECT_EQ(sm_null(3), 1);

    ASSERT_EQ(sm_n_ldb_putfield("when", "ea", ""), 0);
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(get("when", 0, "ea"), "3/7/2001");
    EXPECT_EQ(get("none", 0, "ea"), "NONE");
}

TEST_F(Ldb, ScrollingArraysCopyEveryOccurrenceBothWays)
{
    // The block array scrolls with two elements: its other occurrences live in its store.
    forms.add("ea", {{"qty", 2, 4, nullptr, 5}});
    load_active("ea");
    widget(1, 1, 1, "qty", 5, 4);
    for (int i = 1; i <= 5; i++)
        sm_i_putfield("qty", i, std::to_string(i * 11).c_str());
    EXPECT_EQ(sm_lstore(), 0);
    for (int i = 1; i <= 5; i++)
        EXPECT_EQ(get("qty", i, "ea"), std::to_string(i * 11)) << i;
    for (int i = 1; i <= 5; i++)
        sm_i_putfield("qty", i, "");
    EXPECT_EQ(sm_allget(0), 0);
    for (int i = 1; i <= 5; i++)
        EXPECT_EQ(screen_text("qty", i), std::to_string(i * 11)) << i;
}

// A group of check boxes named `name` at field `field` (one widget of `count` boxes).
SmGroup *check_group(SmScreen *screen, const char *name, int field, int count)
{
    SmWidget *boxes = widget_new(screen, field, count, 20, 1, 1, 0, 1, WT_CHECK_BOX);
    SmGroup *group = boxes ? group_new(screen, 0) : nullptr;
    EXPECT_NE(group, nullptr);
    if (!group)
        return nullptr;
    EXPECT_EQ(edit_set_str(group, NAMED, name), 0);
    EXPECT_EQ(group_add_member(group, boxes), 0);
    return group;
}

std::string selections(const char *group, int total)
{
    std::string marks;
    for (int k = 1; k <= total; k++)
        marks += sm_isselected(group, k) == 1 ? 'x' : '.';
    return marks;
}

TEST_F(Ldb, GroupSelectionsCopyBothWaysAndReadAsValues)
{
    forms.add("ea", {{"city", 1, 10}}, 0,
              [](SmScreen *s, int next) { check_group(s, "pets", next, 4); });
    load_active("ea");
    // The block group's selections are written as its values, position by position.
    EXPECT_EQ(sm_i_ldb_putfield("pets", 1, "ea", "2"), 0);
    EXPECT_EQ(sm_i_ldb_putfield("pets", 2, "ea", "4"), 0);
    EXPECT_EQ(get("pets", 2, "ea"), "4");
    SmGroup *pets = check_group(screen, "pets", 1, 4);
    ASSERT_NE(pets, nullptr);

    // Choosing marks the group modified; a freshly opened screen's group is not.
    auto fresh = [&] { pets->flags &= static_cast<unsigned char>(~GP_MODIFIED_BIT); };
    sm_select("pets", 1);
    fresh();
    EXPECT_EQ(sm_allget(1), 0); // careful: a choice already made stays
    EXPECT_EQ(selections("pets", 4), "x...");
    EXPECT_EQ(sm_allget(0), 0); // otherwise the screen group takes the block's choices
    EXPECT_EQ(selections("pets", 4), ".x.x");
    sm_deselect("pets", 2);
    sm_deselect("pets", 4);
    EXPECT_EQ(sm_allget(1), 0); // modified: left alone
    EXPECT_EQ(selections("pets", 4), "....");
    fresh();
    EXPECT_EQ(sm_allget(1), 0); // nothing chosen: filled
    EXPECT_EQ(selections("pets", 4), ".x.x");

    sm_deselect("pets", 2);
    sm_select("pets", 3);
    EXPECT_EQ(sm_lstore(), 0); // the block group is cleared and takes the screen's choices
    EXPECT_EQ(get("pets", 1, "ea"), "3");
    EXPECT_EQ(get("pets", 2, "ea"), "4");
    EXPECT_EQ(get("pets", 3, "ea"), "");
}

TEST_F(Ldb, StoringMoreThanTheBlockCanHoldAnswersMinusThree)
{
    // The block keeps one choice (a radio group); the screen offers two (check boxes).
    forms.add("ea", {{"city", 1, 10}}, 0, [](SmScreen *s, int next) {
        SmWidget *buttons = widget_new(s, next, 3, 20, 1, 1, 0, 1, WT_RADIO_BUTTON);
        SmGroup *group = buttons ? group_new(s, GP_SINGLE_BIT) : nullptr;
        ASSERT_NE(group, nullptr);
        edit_set_str(group, NAMED, "pets");
        group_add_member(group, buttons);
    });
    load_active("ea");
    widget(1, 1, 1, "city", 1, 10);
    check_group(screen, "pets", 2, 3);
    sm_n_putfield("city", "Hull");
    sm_select("pets", 1);
    sm_select("pets", 3);
    EXPECT_EQ(sm_lstore(), -3);
    // What could be written was: the field and the first choice.
    EXPECT_EQ(get("city", 0, "ea"), "Hull");
    EXPECT_EQ(get("pets", 1, "ea"), "1");
    sm_deselect("pets", 3);
    EXPECT_EQ(sm_lstore(), 0);
}

TEST_F(Ldb, RefusedWritesLeaveWholeValuesAndAllgetStillAnswersZero)
{
    forms.add("ea", {{"city", 1, 10}, {"zip", 1, 10}});
    load_active("ea");
    sm_n_ldb_putfield("city", "ea", "Bath");
    sm_n_ldb_putfield("zip", "ea", "BA1");
    widget(1, 1, 1, "city", 1, 10);
    widget(2, 2, 1, "zip", 1, 10);
    sm_n_putfield("city", "Wells");
    sm_n_putfield("zip", "BA5");
    // A screen whose fields refuse every write (it is itself a read-only block screen).
    screen->flags |= SCR_LDB | SCR_LDB_READ_ONLY;
    EXPECT_EQ(sm_allget(0), 0);
    screen->flags &= ~(SCR_LDB | SCR_LDB_READ_ONLY);
    EXPECT_EQ(screen_text("city"), "Wells");
    EXPECT_EQ(screen_text("zip"), "BA5");
}

TEST_F(Ldb, FieldsBindToTheBlockWhileEntryProcessingRuns)
{
    forms.add("ea", {{"city", 1, 10}});
    load_active("ea");
    sm_n_ldb_putfield("city", "ea", "Bath");
    widget(1, 1, 1, "city", 1, 10);
    sm_n_putfield("city", "Wells");
    screen->flags |= SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(screen_text("city"), "Bath"); // read from the block
    EXPECT_EQ(sm_n_putfield("city", "Diss"), 0);
    EXPECT_EQ(get("city", 0, "ea"), "Diss"); // written to the block
    EXPECT_EQ(std::string(screen->elements[0]->data, 5), "Wells");

    // The opener's call copies the block in and ends the binding.
    EXPECT_EQ(sm_ldb_screen_opened(0), 0);
    EXPECT_FALSE(screen->flags & SCR_IN_ENTRY_EXIT);
    EXPECT_EQ(screen_text("city"), "Diss");
    EXPECT_EQ(sm_n_putfield("city", "Ripon"), 0);
    EXPECT_EQ(get("city", 0, "ea"), "Diss");

    // Qualified names reach the block directly.
    char buffer[16];
    EXPECT_EQ(sm_n_getfield(buffer, "city@@ea"), 4);
    EXPECT_STREQ(buffer, "Diss");
    EXPECT_EQ(sm_n_getfield(buffer, "city@@*"), 4);
    EXPECT_EQ(sm_n_getfield(buffer, "nothing"), -1);
    forms.add("eb", {{"only", 1, 10}});
    load_active("eb");
    sm_n_ldb_putfield("only", "eb", "here");
    EXPECT_EQ(sm_n_getfield(buffer, "only"), 4); // not on the screen: the block answers
}

TEST_F(Ldb, AnEntryIsNamedByItsNumber)
{
    forms.add("ea", {{"city", 1, 10}, {"qty", 3, 4}});
    forms.add("eb", {{"city", 1, 10}});
    int ea = sm_ldb_load("ea"); // inactive entries are reached by number all the same
    int eb = load_active("eb");
    sm_n_ldb_putfield("city", "ea", "Ely");
    sm_n_ldb_putfield("city", "eb", "Hull");
    sm_i_ldb_putfield("qty", 2, "ea", "7");
    struct Row {
        int kind;
        const char *name;
        int field_number;
        int handle;
        int occurrence;
        const char *expected; // null: no reference
    } rows[] = {
        {REF_NAME, "city", 0, ea, 0, "Ely"},
        {REF_NAME, "city", 0, eb, 0, "Hull"},
        {REF_NAME, "qty", 0, ea, 2, "7"},
        {REF_FIELD_NUMBER, "", 3, ea, 0, "7"}, // qty's second element
        {REF_NAME, "qty", 0, eb, 0, nullptr},
        {REF_NAME, "city", 0, 99999, 0, nullptr}, // no such entry
    };
    for (const Row &row : rows) {
        RefSpec parsed{};
        parsed.kind = static_cast<unsigned char>(row.kind);
        std::snprintf(parsed.name, sizeof parsed.name, "%s", row.name);
        parsed.field_number = row.field_number;
        parsed.qualifier_kind = 24;
        parsed.window_number = row.handle;
        if (row.occurrence) {
            parsed.subscript_kind = 8;
            parsed.occurrence = row.occurrence;
        }
        FieldRef ref;
        FieldRef *made = fref_from_parse(&parsed, &ref, 0, FREF_READ);
        ASSERT_EQ(made != nullptr, row.expected != nullptr) << row.name << row.field_number;
        if (!made)
            continue;
        char buffer[64];
        fref_get_text(buffer, made);
        EXPECT_STREQ(buffer, row.expected) << row.name;
        fref_release(made, 0);
    }
}

class LdbLibrary : public library_test::LibraryTest {};

TEST_F(LdbLibrary, EveryScreenOfTheNamedLibrariesBecomesAnActiveEntry)
{
    KLIB *library = library_test::create_library(path("block.lib"));
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library_test::put(library, "ea", screen_image("ea", {{"city", 1, 10}})), 0);
    ASSERT_EQ(library_test::put(library, "eb", screen_image("eb", {{"zip", 1, 10}})), 0);
    kw_lib_close(library);
    std::string list = path("block.lib") + "|" + path("missing.lib");
    sm_soption(SO_LDBLIBNAME, list.c_str());
    sm_soption(SO_LDBNAME, "");
    EXPECT_EQ(sm_ldb_init(), 0);
    sm_soption(SO_LDBNAME, "ldb");
    sm_soption(SO_LDBLIBNAME, "ldb.lib");
    EXPECT_EQ(sm_ldb_state_get("ea", LDB_ACTIVE), 1);
    EXPECT_EQ(sm_ldb_state_get("eb", LDB_ACTIVE), 1);
    EXPECT_EQ(sm_n_ldb_putfield("zip", "eb", "E1"), 0);
    EXPECT_EQ(sm_l_number_of(path("block.lib").c_str()), -1); // closed again
    while (sm_ldb_pop() == 0) {
    }
}

} // namespace

namespace {

TEST_F(Ldb, APlainScreenKeepsOnlyNamedWidgetsWithTheEditsTheBlockUses)
{
    forms.add("mixed", {{nullptr, 1, 5}, {"kept", 2, 6}, {nullptr, 3, 4}, {"last", 1, 3}}, 0,
              [](SmScreen *s, int) {
                  SmWidget *kept = s->elements[1]->widget;
                  edit_set_str(kept, 58, "comment");
                  edit_set_str(kept, MEMO1, "memo");
                  edit_set_str(kept, CURRED, "cur");
              });
    int handle = sm_ldb_load("mixed");
    ASSERT_GT(handle, 0);
    auto *entry = static_cast<SmScreen *>(pr_id_to_obj(0, handle));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->flags & SCR_LDB);
    ASSERT_EQ(entry->element_count, 3);
    EXPECT_EQ(screen_field_by_name("kept", entry), 1);
    EXPECT_EQ(screen_field_by_name("last", entry), 3);
    SmWidget *kept = entry->elements[0]->widget;
    EXPECT_EQ(edit_text_raw(kept->head.ext, 58), nullptr);
    // Only the block's edits remain, in the block's order: CURRED, MEMO1, then the name.
    const unsigned char *run = edit_list_data(kept->head.ext);
    std::vector<int> keys;
    for (const unsigned char *r = run; *r; r += r[0])
        keys.push_back(r[1]);
    EXPECT_EQ(keys, (std::vector<int>{CURRED, MEMO1, NAMED}));
}

} // namespace

namespace {

// While entry processing runs, a reference to a named screen field or group stands for the
// block's: clearing it clears both, counting counts the block's.
TEST_F(Ldb, ClearingABoundReferenceClearsTheEntryAndTheScreenObject)
{
    forms.add("ea", {{"qty", 3, 4}}, 0, [](SmScreen *s, int next) { check_group(s, "pets", next, 3); });
    int handle = load_active("ea");
    auto fill = [&] {
        screen->flags &= ~SCR_IN_ENTRY_EXIT;
        for (int i = 1; i <= 2; i++)
            sm_i_ldb_putfield("qty", i, "ea", std::to_string(i).c_str());
        sm_i_ldb_putfield("pets", 1, "ea", "2");
        for (int i = 1; i <= 3; i++)
            sm_i_putfield("qty", i, "9");
        sm_select("pets", 3);
        screen->flags |= SCR_IN_ENTRY_EXIT;
    };
    widget(1, 1, 1, "qty", 3, 4);
    ASSERT_NE(check_group(screen, "pets", 4, 3), nullptr);
    fill();
    EXPECT_EQ(sm_n_num_occurs("qty"), 2); // the entry's count, not the screen's 3
    EXPECT_EQ(sm_n_num_occurs("pets"), 1);
    EXPECT_EQ(sm_n_clear_array("qty"), 0);
    EXPECT_EQ(sm_n_clear_array("pets"), 0);
    screen->flags &= ~SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(get("qty", 1, "ea"), "");
    EXPECT_EQ(get("pets", 1, "ea"), "");
    EXPECT_EQ(screen_text("qty", 3), "");
    EXPECT_EQ(selections("pets", 3), "...");

    // A read-only entry keeps its values; the screen's are cleared all the same.
    fill();
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_READ_ONLY, 1), 0);
    EXPECT_EQ(sm_n_clear_array("qty"), 0);
    EXPECT_EQ(sm_n_clear_array("pets"), 0);
    screen->flags &= ~SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(get("qty", 2, "ea"), "2");
    EXPECT_EQ(get("pets", 1, "ea"), "2");
    EXPECT_EQ(screen_text("qty", 1), "");
    EXPECT_EQ(selections("pets", 3), "...");
    // A write bound to a read-only entry goes to the screen field instead.
    screen->flags |= SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(sm_i_putfield("qty", 2, "5"), 0);
    screen->flags &= ~SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(get("qty", 2, "ea"), "2");
    EXPECT_EQ(screen_text("qty", 2), "5");
}

// A write bound to a read-only entry lands in the screen field, but as a store of the block:
// marked modified, yet neither announced nor marked for redraw.
TEST_F(Ldb, AWriteFallingBackFromAReadOnlyEntryDoesNoDisplayWork)
{
    forms.add("ea", {{"qty", 3, 4}});
    int handle = load_active("ea");
    ASSERT_EQ(sm_i_ldb_putfield("qty", 2, "ea", "2"), 0);
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_READ_ONLY, 1), 0);
    SmWidget *qty = widget(1, 1, 1, "qty", 3, 4);
    sm_i_putfield("qty", 1, "8");
    struct Write {
        int occurrence;
        const char *text, *stored;
        bool modified;
    } writes[] = {{2, "5", "5   ", true}, {2, "5", "5   ", false}, {1, "", "    ", true}};
    for (const Write &w : writes) {
        SCOPED_TRACE(std::to_string(w.occurrence) + " '" + w.text + "'");
        SmElement *element = qty->first + (w.occurrence - 1);
        element->bits[0] = 0;
        element->bits[3] = 0;
        qty->state = 0;
        screen->flags &= ~SCR_WIDGETS_MARKED;
        screen->flags |= SCR_IN_ENTRY_EXIT;
        {
            ControlRecorder recorder;
            EXPECT_EQ(sm_i_putfield("qty", w.occurrence, w.text), 0);
            EXPECT_TRUE(recorder.silent());
        }
        screen->flags &= ~SCR_IN_ENTRY_EXIT;
        EXPECT_EQ(std::string(element->data, 4), w.stored);
        EXPECT_FALSE(element->bits[3] & 0x10);
        EXPECT_FALSE(qty->state & 0x100);
        EXPECT_FALSE(screen->flags & SCR_WIDGETS_MARKED);
        EXPECT_EQ((element->bits[0] & 0x40) != 0, w.modified);
    }
    EXPECT_EQ(get("qty", 2, "ea"), "2");
    EXPECT_EQ(get("qty", 1, "ea"), "");
}

// A screen field named like a block group binds to the group: it reads and writes the group's
// values, and the copies move the values between the two.
TEST_F(Ldb, AFieldNamedLikeABlockGroupBindsToTheGroup)
{
    forms.add("ea", {{"city", 1, 10}}, 0, [](SmScreen *s, int next) { check_group(s, "pets", next, 4); });
    load_active("ea");
    ASSERT_EQ(sm_i_ldb_putfield("pets", 1, "ea", "2"), 0);
    widget(1, 1, 1, "pets", 1, 3);
    screen->flags |= SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(screen_text("pets"), "2");
    EXPECT_EQ(sm_n_putfield("pets", "3"), 0);
    EXPECT_EQ(get("pets", 1, "ea"), "3");
    EXPECT_EQ(std::string(screen->elements[0]->data, 3), "   "); // the screen field is untouched

    EXPECT_EQ(sm_allget(0), 0); // the block group's value into the field
    EXPECT_EQ(screen_text("pets"), "3");
    sm_n_putfield("pets", "4");
    EXPECT_EQ(sm_lstore(), 0); // and the field's back as a whole number
    EXPECT_EQ(get("pets", 1, "ea"), "4");
}

struct DebugCalls {
    static inline std::vector<std::pair<int, int>> told;
    static int record(int cls, int event, void *, int)
    {
        told.emplace_back(cls, event);
        return 0;
    }
};

TEST_F(Ldb, TheDebuggerIsToldOfStartUpAndBothCopies)
{
    DebugCalls::told.clear();
    RulesDebugHook previous = rules_set_debug_hook(DebugCalls::record);
    sm_soption(SO_LDBNAME, "");
    sm_soption(SO_LDBLIBNAME, "");
    EXPECT_EQ(sm_ldb_init(), 0);
    sm_soption(SO_LDBNAME, "ldb");
    sm_soption(SO_LDBLIBNAME, "ldb.lib");
    EXPECT_EQ(sm_allget(0), 0); // nothing loaded: no copy to tell of
    forms.add("ea", {{"city", 1, 10}});
    load_active("ea");
    widget(1, 1, 1, "city", 1, 10);
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(sm_lstore(), 0);
    rules_set_debug_hook(previous);
    EXPECT_EQ(DebugCalls::told, (std::vector<std::pair<int, int>>{{2, 5}, {2, 0}, {2, 9}}));
    // Without a debugger the calls are skipped.
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(DebugCalls::told.size(), 3u);
}

// Before the block is copied into a scrolling array, the array's store is cut to what the block
// and the array hold and the view moves back inside it; a careful copy leaves the store alone.
TEST_F(Ldb, AScrollingArrayIsFittedToTheBlockBeforeTheCopy)
{
    forms.add("ea", {{"qty", 3, 4, nullptr, 20}});
    load_active("ea");
    for (int i = 1; i <= 3; i++)
        sm_i_ldb_putfield("qty", i, "ea", std::to_string(i * 11).c_str());
    SmWidget *rows = widget(1, 1, 1, "qty", 3, 4);
    ScrollRecord *scroll = widget_scroll_record(rows, 20);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(sm_scroll_store_init(scroll), 0);
    auto prepare = [&] {
        for (int i = 1; i <= 8; i++)
            sm_i_putfield("qty", i, "old");
        ASSERT_EQ(sm_array_scroll(1, 6, -1), 0);
        ASSERT_EQ(scroll->store.count, 8);
    };
    prepare();
    EXPECT_EQ(sm_allget(1), 0);
    EXPECT_EQ(scroll->store.count, 8);
    EXPECT_EQ(scroll->store.first_displayed, 6);

    prepare();
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(scroll->store.count, 3);
    EXPECT_EQ(scroll->store.first_displayed, 1);
    EXPECT_EQ(sm_n_num_occurs("qty"), 3);
    for (int i = 1; i <= 3; i++)
        EXPECT_EQ(screen_text("qty", i), std::to_string(i * 11)) << i;
    EXPECT_EQ(screen_text("qty", 5), "");
}

} // namespace

// Reference texts name an entry by its number (its handle) with "@@#n".
TEST_F(Ldb, ReferenceTextsNameAnEntryByItsNumber)
{
    forms.add("ea", {{"city", 1, 10}});
    forms.add("eb", {{"city", 1, 10}});
    int ea = sm_ldb_load("ea"); // inactive entries are reached by number all the same
    int eb = load_active("eb");
    sm_n_ldb_putfield("city", "ea", "Ely");
    sm_n_ldb_putfield("city", "eb", "Hull");
    auto at = [](int handle) { return "city@@#" + std::to_string(handle); };
    struct Row {
        std::string text;
        const char *expected; // null: no reference
    } rows[] = {
        {at(ea), "Ely"},
        {at(eb), "Hull"},
        {"city@@#", nullptr},
        {"city@@#-1", nullptr},
        {"city@@#99999", nullptr},
    };
    for (const Row &row : rows) {
        char buffer[32];
        int n = sm_n_getfield(buffer, row.text.c_str());
        if (!row.expected) {
            EXPECT_EQ(n, -1) << row.text;
            continue;
        }
        EXPECT_EQ(n, static_cast<int>(std::strlen(row.expected))) << row.text;
        EXPECT_STREQ(buffer, row.expected) << row.text;
    }
    EXPECT_EQ(sm_n_putfield(at(ea).c_str(), "Wick"), 0);
    EXPECT_EQ(get("city", 0, "ea"), "Wick");
    EXPECT_EQ(get("city", 0, "eb"), "Hull");
    // Script text names entries the same way, on both sides of an assignment.
    ScriptReferences script;
    EXPECT_EQ(sm_calc(0, 0, (at(eb) + " = " + at(ea) + " ## \"!\"").c_str()), 0);
    EXPECT_EQ(get("city", 0, "eb"), "Wick!");
    EXPECT_EQ(get("city", 0, "ea"), "Wick");
}

// A screen group named like a block field binds to the field while entry processing runs: it
// reads the whole number the field holds, and its writes go to the field.
TEST_F(Ldb, AGroupNamedLikeABlockFieldReadsTheFieldsWholeNumber)
{
    forms.add("ea", {{"pets", 1, 4}});
    load_active("ea");
    ASSERT_EQ(sm_n_ldb_putfield("pets", "ea", "x3y"), 0);
    ASSERT_NE(check_group(screen, "pets", 1, 4), nullptr);
    sm_select("pets", 1);
    screen->flags |= SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(screen_text("pets"), "3");
    EXPECT_EQ(sm_n_putfield("pets", "2"), 0);
    screen->flags &= ~SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(get("pets", 0, "ea"), "2");
    EXPECT_EQ(selections("pets", 4), "x..."); // the screen group is untouched
    EXPECT_EQ(screen_text("pets"), "1");
}

namespace {

std::vector<int> &heard()
{
    static std::vector<int> requests;
    return requests;
}

int hear(int request, long, void *)
{
    heard().push_back(request);
    return 0;
}

// A word-wrapped array of 3 lines of 10 columns holding at most `most` lines, at field `field`.
void word_wrapped(SmScreen *s, int field, const char *name, int most = 20)
{
    SmWidget *lines = widget_new(s, field, 3, 30, 1, 1, 0, 10, 0);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(edit_set_str(lines, NAMED, name), 0);
    for (int i = 0; i < 3; i++)
        lines->first[i].bits[1] |= 0x40;
    unsigned char record[8] = {0, static_cast<unsigned char>(field), static_cast<unsigned char>(most >> 8),
                               static_cast<unsigned char>(most), 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(s, record, sizeof record, 1), 0);
    ASSERT_NE(lines->scroll, nullptr);
}

// Records the presentation requests of a scope, and gives the hook back.
struct Listening {
    PiControlHook kept = pi_set_control_hook(hear);
    Listening() { heard().clear(); }
    ~Listening() { pi_set_control_hook(kept); }
};

bool marked_for_redraw(const SmScreen *s)
{
    if (s->flags & SCR_WIDGETS_MARKED)
        return true;
    for (int i = 0; i < s->element_count; i++)
        if (s->elements[i]->bits[3] & 0x10)
            return true;
    return false;
}

} // namespace

// An entry is never shown: whatever changes its scrolling array (writes past the elements that
// grow its store, insertions, deletions, clearing, a bundle received, the screen stored back)
// sends the presentation side nothing and marks nothing for redrawing. The same work on the
// screen's own array is heard.
TEST_F(Ldb, AnEntrysScrollingArrayDoesNoDisplayWork)
{
    forms.add("ea", {{"qty", 2, 4, nullptr, 20}}, 0, [](SmScreen *s, int next) {
        check_group(s, "pets", next, 4);
        word_wrapped(s, next + 4, "notes");
    });
    int handle = load_active("ea");
    SmScreen *entry = ldb_entry_of_handle(handle);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(check_group(screen, "pets", 3, 4), nullptr);
    word_wrapped(screen, 7, "notes");
    SmWidget *own = widget(1, 1, 1, "qty", 2, 4);
    ScrollRecord *scroll = widget_scroll_record(own, 20);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(sm_scroll_store_init(scroll), 0);
    entry->flags &= ~SCR_WIDGETS_MARKED;
    for (int i = 0; i < entry->element_count; i++)
        entry->elements[i]->bits[3] &= static_cast<unsigned char>(~0x10);
    const std::string in_entry = "qty@@#" + std::to_string(handle);

    struct Step {
        const char *what;
        std::function<int(const std::string &name)> run;
    };
    const Step steps[] = {
        {"a write past the elements", [](const std::string &n) { return sm_i_putfield(n.c_str(), 9, "9"); }},
        {"an insertion", [](const std::string &n) { return sm_i_ioccur(n.c_str(), 2, 3) > 0 ? 0 : -1; }},
        {"a deletion", [](const std::string &n) { return sm_i_doccur(n.c_str(), 1, 2) > 0 ? 0 : -1; }},
        {"a bundle received",
         [](const std::string &n) {
             EXPECT_EQ(sm_send("BUNDLE \"b\" DATA 7"), 0);
             return sm_receive(("BUNDLE \"b\" DATA " + n + "[12]").c_str());
         }},
        {"clearing", [](const std::string &n) { return sm_n_clear_array(n.c_str()); }},
        {"a group's choice", [](const std::string &n) {
             std::string pets = "pets" + n.substr(3); // the same qualifier
             return sm_i_putfield(pets.c_str(), 1, "2");
         }},
        {"a word-wrapped text received",
         [](const std::string &n) {
             EXPECT_EQ(sm_send("BUNDLE \"w\" DATA \"one two\""), 0);
             return sm_receive(("BUNDLE \"w\" DATA notes" + n.substr(3)).c_str());
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        {
            Listening listening;
            EXPECT_EQ(step.run(in_entry), 0);
            EXPECT_EQ(heard(), std::vector<int>{});
        }
        EXPECT_FALSE(marked_for_redraw(entry));
        Listening listening;
        EXPECT_EQ(step.run("qty"), 0);
        EXPECT_NE(heard(), std::vector<int>{});
    }
    // Stored back: the entry's store grows to the screen's occurrences, its group takes the
    // screen's choices.
    for (int i = 1; i <= 12; i++)
        ASSERT_EQ(sm_i_putfield("qty", i, std::to_string(i).c_str()), 0);
    sm_select("pets", 4);
    {
        Listening listening;
        EXPECT_EQ(sm_lstore(), 0);
        EXPECT_EQ(heard(), std::vector<int>{});
    }
    EXPECT_FALSE(marked_for_redraw(entry));
    EXPECT_EQ(get("qty", 12, "ea"), "12");
    EXPECT_EQ(get("pets", 2, "ea"), "4");
    EXPECT_EQ(get("notes", 1, "ea"), "one two");
}

// A word-wrapped text copies whole in both directions, longer than one piece of the copy, and a
// longer old text loses its tail.
TEST_F(Ldb, WordWrappedTextsCopyWholeInPieces)
{
    forms.add("ea", {}, 0, [](SmScreen *s, int next) { word_wrapped(s, next, "notes", 3000); });
    int handle = load_active("ea");
    ASSERT_GT(handle, 0);
    word_wrapped(screen, 1, "notes", 3000);
    std::string text;
    for (int i = 0; text.size() < 17000; i++)
        text += "word" + std::to_string(i % 100) + " ";
    text.pop_back();
    auto whole = [](SmScreen *on) {
        FieldRef ref;
        SmScreen *previous = screen_set_current(on);
        std::string out;
        if (fref_make(&ref, "notes", 0, 0, 1, FREF_READ)) {
            int length = fref_ww_length(&ref);
            out.assign(static_cast<size_t>(length) + 1, '\0');
            out.resize(static_cast<size_t>(fref_ww_read(&ref, out.data(), length + 1, 0)));
        }
        fref_release(&ref, 0);
        screen_set_current(previous);
        return out;
    };
    SmScreen *entry = ldb_entry_of_handle(handle);
    {
        SmScreen *previous = screen_set_current(entry);
        FieldRef ref;
        ASSERT_NE(fref_make(&ref, "notes", 0, 0, 1, FREF_WRITE), nullptr);
        ASSERT_GT(fref_ww_put(&ref, text.c_str()), 16384);
        fref_release(&ref, 0);
        screen_set_current(previous);
    }
    ASSERT_EQ(whole(entry), text);
    screen_set_current(screen);
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(whole(screen), text);
    // A shorter text stored back leaves nothing of the longer one behind.
    ASSERT_EQ(sm_n_clear_array("notes"), 0);
    ASSERT_EQ(sm_n_putfield("notes", "short now"), 0);
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(whole(entry), "short now");
}

// A group's positions are reached through its reference: while the screen's fields bind to the
// block (entry or exit processing), the block's group of the name is selected, tested and
// deselected, on its own screen.
TEST_F(Ldb, GroupPositionsReachTheBlocksGroupWhileTheScreenBinds)
{
    forms.add("ea", {}, 0, [](SmScreen *s, int next) { check_group(s, "pets", next, 4); });
    load_active("ea");
    ASSERT_NE(check_group(screen, "pets", 1, 4), nullptr);
    screen_set_current(screen);
    screen->flags |= SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(sm_select("pets", 3), 0);
    EXPECT_EQ(sm_isselected("pets", 3), 1);
    EXPECT_EQ(sm_deselect("pets", 1), 0);
    EXPECT_EQ(sm_cur_screen, screen) << "the current screen comes back";
    screen->flags &= ~SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(selections("pets", 4), "....") << "the screen's own group is untouched";
    EXPECT_EQ(get("pets", 1, "ea"), "3");
}
