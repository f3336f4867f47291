// Screen files: the writer's bytes, write -> read -> write identity, record splitting, the
// rules of older files, and damaged files refused without harm.
#include "screen_test_support.h"

#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display_colours.h"
#include "screen/arrays/array_scroll.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/oprop.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_startup.h"
#include "vnt/sm_array.h"
#include "vnt/pr_compat.h"
#include "vnt/rw_hooks.h"
#include "screen/field/field_number.h"
#include "vnt/sm_kfile.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes contents(KFILE *file)
{
    long size = kw_size(file);
    Bytes bytes(static_cast<size_t>(size > 0 ? size : 0));
    kw_seek(file, 0, SEEK_SET);
    if (size > 0) {
        EXPECT_EQ(kw_read(file, bytes.data(), size), size);
    }
    return bytes;
}

Bytes written(SmScreen *screen, int options = 0)
{
    KFILE *file = kw_mem_new();
    EXPECT_EQ(screen_write(screen, file, options), 0);
    Bytes bytes = contents(file);
    kw_close(file, 0);
    return bytes;
}

int load(const Bytes &bytes, SmScreen **out)
{
    static const unsigned char nothing[1] = {0};
    KFILE *file = kw_mem_open_buffer(bytes.empty() ? nothing : bytes.data(),
                                     static_cast<long>(bytes.size()));
    int result = screen_file_load(file, out);
    if (file)
        kw_close(file, 0);
    return result;
}

TEST(ScreenFileBytes, AnEmptyScreenIsHeaderScreenRecordAndEnd)
{
    SmScreen *screen = screen_new("empty", 12, 40);
    screen->default_attr = 0x0107;
    screen->style = 0x80;
    screen->border_attr = 0x0203;
    screen->flags |= SCR_DIALOG | SCR_NOT_RESIZEABLE | SCR_EDITING;
    const Bytes expected = {
        'K', 'W', 0, 12, 0, 0, 0x07, 0x4F, 0, 0, 0x01, 0x00, // file header
        1, 0, 0, 32, 0, 0,                                    // record 1, 26-byte body
        12, 40, 0x01, 0x07, 0x80, 0x02, 0x03, 0, 0, 0,        // size, attributes, style
        0x00, 0x03, 0x00, 0x00,                               // flags: only the stored bits
        0,                                                    // presentation reset
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                      // zero
        255, 0, 0, 6, 0, 0,                                   // end record
    };
    EXPECT_EQ(written(screen), expected);
    screen_free(screen);
}

// A screen using every record the writer knows.
struct ScreenFiles : ScreenFixture {
    void fill()
    {
        screen->default_attr = 0x0007; // the loader recomputes the foreground from the background
        edit_set_str(screen, 36, "Orders");
        edit_set_str(screen, 18, "menus.mnu");
        SmWidget *name = widget(1, 2, 10, "cust_name", 1, 20);
        edit_set_str(name, 6, "Customer name");
        name->first->bits[0] = 0x03;
        name->first->bits[2] = 0x40;
        name->first->attr = 0x0701;
        SmWidget *rows = widget(2, 5, 2, "rows", 4, 8);
        SmWidget *prices = widget(6, 5, 12, "prices", 4, 8);
        ScrollRecord *scroll = widget_scroll_record(rows, 100);
        scroll->increment = 3;
        widget_scroll_record(prices, 100)->increment = 3;
        SyncGroup *sync = sync_group_new(screen);
        edit_set_str(sync, 1, "lines");
        sync_group_link(sync, rows);
        sync_group_link(sync, prices);
        SmWidget *ok = widget(10, 20, 2, "ok", 3, 6, WT_PUSH_BUTTON);
        ok->ext_mask |= WIDGET_HIDDEN;
        SmWidget *choice_a = widget(14, 24, 2, "a", 1, 3, WT_RADIO_BUTTON);
        SmWidget *choice_b = widget(15, 25, 2, "b", 1, 3, WT_RADIO_BUTTON);
        SmGroup *group = group_new(screen, 0x1);
        edit_set_str(group, 1, "choice");
        group_add_member(group, choice_a);
        group_add_member(group, choice_b);
        SmGroup *empty = group_new(screen, 0);
        edit_set_str(empty, 1, "empty_group");
        SmTableView *view = table_view_new(screen);
        edit_set_str(view, 1, "customers");
        table_view_add_member(view, name);
        table_view_add_member(view, rows);
        label(2, 1, "Name:");
        SmLabel *hidden = label(3, 1, "not saved");
        hidden->flags = 1;
        SmLabel *titled = label(4, 1, "Lines", "lines_label");
        edit_set_str(titled, 83, "\x01red");
        box(1, 0, 10, 39, "frame");
        box(12, 0, 12, 39); // a line, no edits
        OpropList *strings = oprop_new(ok, 52);
        oprop_set_text(strings, 1, "^save_order");
        oprop_set_text(strings, 3, "^cancel");
    }
};

TEST_F(ScreenFiles, WriteReadWriteIsTheIdentity)
{
    fill();
    Bytes first = written(screen);
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(first, &loaded), 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(written(loaded), first);

    // What came back.
    EXPECT_EQ(loaded->element_count, 40);
    EXPECT_STREQ(edit_text_raw(loaded->head.ext, 36), "Orders");
    SmWidget *rows = static_cast<SmWidget *>(screen_find_object("rows", loaded));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->element_count, 4);
    EXPECT_EQ(rows->first[3].row, 8);
    ASSERT_NE(rows->scroll, nullptr);
    EXPECT_EQ(rows->scroll->store.maximum, 100);
    ASSERT_NE(rows->scroll->sync, nullptr);
    EXPECT_STREQ(obj_name(rows->scroll->sync), "lines");
    auto *ok = static_cast<SmWidget *>(screen_find_object("ok", loaded));
    EXPECT_EQ(ok->type, WT_PUSH_BUTTON);
    EXPECT_EQ(ok->ext_mask & WIDGET_HIDDEN_MASK, WIDGET_HIDDEN);
    char item[OPROP_ITEM_WIDTH + 1];
    ASSERT_EQ(oprop_get_text(oprop_find(ok, 52), 3, item), 0);
    EXPECT_STREQ(item, "^cancel");
    auto *group = static_cast<SmGroup *>(screen_find_object("choice", loaded));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->member_count, 2);
    EXPECT_EQ(group->flags, 0x1);
    EXPECT_NE(screen_find_object("empty_group", loaded), nullptr);
    auto *frame = static_cast<SmArea *>(screen_find_object("frame", loaded));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->flags, AREA_BOX);
    EXPECT_NE(screen_find_object("lines_label", loaded), nullptr);
    EXPECT_NE(screen_find_table_view("customers", loaded), nullptr);
    int labels = 0;
    for (SmLabel *label = loaded->labels; label; label = label->next)
        labels++;
    EXPECT_EQ(labels, 2); // the unsaved one stayed behind
    screen_free(loaded);
}

// A box's style comes from its style edit when its screen opens: the code stored in the file
// (byte 2 of its entry) is not read, so every loaded box starts with style 1 and keeps its edit.
TEST_F(ScreenFiles, BoxesDoNotTakeTheStoredStyleCode)
{
    const int stored[] = {1, 3, 9, 0, 10, 200};
    int row = 0;
    for (int code : stored) {
        SmArea *area = box(row, 0, row + 1, 10, ("box" + std::to_string(row)).c_str());
        area->style = static_cast<unsigned char>(code);
        row += 2;
    }
    SmArea *named = box(row, 0, row + 1, 10, "named");
    ASSERT_EQ(edit_set_str(named, LB_STYLE, "double"), 0);
    named->style = 2;
    Bytes first = written(screen);
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(first, &loaded), 0);
    row = 0;
    for (int code : stored) {
        auto *area =
            static_cast<SmArea *>(screen_find_object(("box" + std::to_string(row)).c_str(), loaded));
        ASSERT_NE(area, nullptr) << code;
        EXPECT_EQ(area->style, 1) << code;
        row += 2;
    }
    auto *area = static_cast<SmArea *>(screen_find_object("named", loaded));
    ASSERT_NE(area, nullptr);
    EXPECT_STREQ(edit_text_raw(area->head.ext, LB_STYLE), "double");
    screen_free(loaded);
}

TEST_F(ScreenFiles, LoadedScreensHaveTheirNameIndex)
{
    const struct {
        const char *names[3];
        int indexed;
        bool qel_menu;
    } cases[] = {
        {{nullptr, nullptr, nullptr}, 0, false},
        {{"total", nullptr, "amount"}, 2, false},
        {{"total", "qel_menu", "amount"}, 3, true},
    };
    for (const auto &c : cases) {
        SmScreen *made = screen_new("names", 10, 40);
        ASSERT_EQ(screen_elements_reserve(made, 3), 0);
        for (int i = 0; i < 3; i++) {
            SmWidget *widget = widget_new(made, i + 1, 1, i, 0, 1, 0, 5, 0);
            ASSERT_NE(widget, nullptr);
            if (c.names[i])
                edit_set_str(widget, 1, c.names[i]);
        }
        SmScreen *loaded = nullptr;
        ASSERT_EQ(load(written(made), &loaded), 0);
        EXPECT_EQ(loaded->name_index_count, c.indexed);
        EXPECT_EQ((loaded->flags & SCR_HAS_QEL_MENU) != 0, c.qel_menu);
        for (int i = 0; i < 3; i++) {
            if (c.names[i]) {
                EXPECT_EQ(screen_field_by_name(c.names[i], loaded), i + 1) << c.names[i];
            }
        }
        // A widget added later is found although the index was built without it.
        SmWidget *added = nullptr;
        ASSERT_EQ(screen_elements_reserve(loaded, 4), 0);
        added = widget_new(loaded, 4, 1, 5, 0, 1, 0, 5, 0);
        ASSERT_NE(added, nullptr);
        edit_set_str(added, 1, "later");
        EXPECT_EQ(screen_field_by_name("later", loaded), 4);
        screen_free(loaded);
        screen_free(made);
    }
}

TEST_F(ScreenFiles, LongFieldRecordsContinueInType14)
{
    ASSERT_EQ(screen_elements_reserve(screen, 100), 0);
    screen->default_attr = 0x0007;
    std::string memo(240, 'm');
    for (int field = 1; field <= 100; field++) {
        SmWidget *made = widget(field, field % 20, (field / 20) * 3, nullptr, 1, 2);
        for (int key = 27; key <= 30; key++)
            edit_set_str(made, key, memo.c_str());
    }
    Bytes bytes = written(screen);
    // Walk the records: one type 11 of at most 65535 bytes, then type 14.
    std::vector<int> types;
    int first_entries = -1;
    long at = 12;
    long sizes_body = -1;
    while (at + 6 <= static_cast<long>(bytes.size())) {
        int type = bytes[at];
        long length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (length == 0)
            length = (static_cast<long>(bytes[at + 6]) << 24) | (bytes[at + 7] << 16) |
                     (bytes[at + 8] << 8) | bytes[at + 9];
        types.push_back(type);
        if (type == 10)
            sizes_body = at + 6;
        if (type == 11)
            first_entries = (bytes[at + 4] << 8) | bytes[at + 5];
        if (type == 255)
            break;
        at += length;
    }
    EXPECT_EQ(types, (std::vector<int>{1, 10, 11, 14, 255}));
    ASSERT_GT(sizes_body, 0);
    EXPECT_EQ((bytes[sizes_body] << 8) | bytes[sizes_body + 1], first_entries);
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(bytes, &loaded), 0);
    EXPECT_EQ(loaded->element_count, 100);
    EXPECT_NE(screen_widget_of_field(loaded, 100), nullptr);
    EXPECT_EQ(written(loaded), bytes);
    screen_free(loaded);
}

// A file made of the header, record 1, one record of the given type and body, and the end.
Bytes file_with(int type, const Bytes &body, int count = 0, int version = KW_VERSION_WORD,
                const Bytes &before = {})
{
    Bytes bytes = {'K', 'W', 0, 12, 0, 0, static_cast<unsigned char>(version >> 8),
                   static_cast<unsigned char>(version), 0, 0, 1, 0};
    Bytes screen_record = {1, 0, 0, 32, 0, 0, 10, 40, 0, 7, 0, 0, 7, 0, 0, 0};
    screen_record.resize(32, 0);
    bytes.insert(bytes.end(), screen_record.begin(), screen_record.end());
    bytes.insert(bytes.end(), before.begin(), before.end());
    long length = static_cast<long>(body.size()) + 6;
    Bytes head = {static_cast<unsigned char>(type), 0, static_cast<unsigned char>(length >> 8),
                  static_cast<unsigned char>(length), static_cast<unsigned char>(count >> 8),
                  static_cast<unsigned char>(count)};
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    Bytes end = {255, 0, 0, 6, 0, 0};
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

// Record 10 with n elements and one field record for field `field` of 1 element.
Bytes sizes(int n) { return {10, 0, 0, 16, 0, 0, 0, static_cast<unsigned char>(n), 0, static_cast<unsigned char>(n), 0, 0, 0, 0, 0, 0}; }

struct BadCase {
    const char *what;
    int type;
    Bytes body;
    int count;
    bool with_sizes;
};

TEST(ScreenFileDamage, EntriesOutsideTheTablesAreRefused)
{
    const BadCase cases[] = {
        {"group member past the element count", 16, {0, 7, 0, 1, 0, 0, 5, 0}, 1, true},
        {"field record past the table", 11, {0, 16, 1, 0, 0, 1, 1, 0, 7, 4, 0, 0, 0, 0, 9, 0}, 0, true},
        {"field record with field 0", 11, {0, 16, 1, 0, 0, 1, 1, 0, 7, 4, 0, 0, 0, 0, 0, 0}, 0, true},
        {"entry longer than its record", 11, {0, 99, 1, 0, 0, 1, 1, 0, 7, 4, 0, 0, 0, 0, 1, 0}, 0, true},
        {"label edit of a missing label", 27, {0, 9, 0, 3, 0, 3, 3, 1, 0}, 0, false},
        {"property item longer than 256", 28, {0, 52, 1, 1, 0, 1, 0, 1}, 0, true},
        {"scroll data of a missing field", 13, {0, 4, 0, 10, 1, 0, 5, 0}, 1, true},
        {"scroll data shorter than its entries", 13, {0, 1, 0, 10, 1, 0, 5}, 1, true},
        {"shift buffer shorter than the field", 11, {0, 26, 1, 0, 0, 1, 1, 0, 7, 4, 0, 0x80, 0, 0, 1, 10, 5, 0, 2, 0, 0, 0, 0, 0, 0, 0}, 1, true},
        {"initial data of a missing field", 22, {0, 9, 0, 4, 0, 1, 'a', 0}, 1, true},
        {"initial data longer than its record", 22, {0, 40, 0, 1, 0, 1, 'a', 0}, 1, true},
        {"card member of a widget that is no card", 37, {0, 0, 0, 0}, 1, true},
        {"card member on a missing field", 37, {0, 7, 0, 0}, 1, true},
        {"synchronised group of a missing array", 35, {0, 8, 0, 1, 0, 9, 0, 0}, 1, true},
        {"grid column that is no field", 25, {0, 23, 1, 0, 0, 3, 9, 0, 7, 0, 7, 0, 7, 0, 0, 0x40, 0, 1, 0, 8}, 1, true},
        {"table view member missing", 19, {0, 7, 0, 1, 0, 3, 0}, 0, true},
        {"edit run passing its record", 30, {9, 36, 'a', 0}, 0, false},
        {"fields before any table", 11, {0, 16, 1, 0, 0, 1, 1, 0, 7, 4, 0, 0, 0, 0, 1, 0}, 0, false},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.what);
        SmScreen *loaded = reinterpret_cast<SmScreen *>(1);
        int result = load(file_with(c.type, c.body, c.count, KW_VERSION_WORD,
                                    c.with_sizes ? sizes(3) : Bytes{}),
                          &loaded);
        EXPECT_LT(result, 0);
        EXPECT_NE(result, -5); // damage is no shortage of memory
        EXPECT_EQ(loaded, nullptr);
    }
}

// A running screen stops an array that grows or moves past row 255 at the last row, and saves
// it so: such a file reads back as it was written.
TEST(ScreenFileDamage, ArraysStoppedAtTheLastRowReadBack)
{
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(file_with(11, {0, 18, 2, 200, 0, 100, 1, 0, 7, 4, 0, 0, 0, 0, 1, 0, 2, 0}, 0, KW_VERSION_WORD,
                             sizes(3)),
                   &loaded),
              0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->elements[0]->row, 100);
    EXPECT_EQ(loaded->elements[1]->row, 255);
    const Bytes first = written(loaded);
    screen_free(loaded);
    SmScreen *again = nullptr;
    ASSERT_EQ(load(first, &again), 0);
    EXPECT_TRUE(written(again) == first);
    screen_free(again);
}

TEST(ScreenFileDamage, UnknownRecordsAreSkippedAndShortFilesRefused)
{
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(file_with(33, {1, 2, 3}), &loaded), 0);
    EXPECT_EQ(loaded->rows, 10);
    EXPECT_EQ(loaded->default_attr, 0x0007u); // white on a dark background
    screen_free(loaded);
    Bytes whole = file_with(33, {1, 2, 3});
    for (std::size_t cut = 0; cut + 1 < whole.size(); cut++) {
        Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
        SmScreen *none = nullptr;
        EXPECT_LT(load(part, &none), 0) << cut;
        EXPECT_EQ(none, nullptr);
    }
}

std::vector<std::string> hook_calls;
int record_hook(int operation, SmScreen *screen, KFILE *file, BinRecordHeader *header)
{
    std::string call = std::to_string(operation);
    if (header) {
        call += " type " + std::to_string(header->type);
        unsigned char first = 0;
        kw_read(file, &first, 1);
        call += " body " + std::to_string(first);
    }
    if (operation == 5)
        call += screen ? " screen" : " none";
    hook_calls.push_back(call);
    return 0;
}

TEST(ScreenFileHooks, RecordsOfOtherModulesGoToTheirHooks)
{
    hook_calls.clear();
    EXPECT_EQ(screen_read_hook_set(record_hook, SCREEN_HOOK_DEFAULT), nullptr);
    EXPECT_EQ(screen_read_hook_set(record_hook, 7), nullptr);
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(file_with(33, {9, 8, 7}), &loaded), 0);
    screen_free(loaded);
    ASSERT_EQ(load(file_with(32, {4}), &loaded), 0); // no control-string hook: the default one
    screen_free(loaded);
    screen_read_hook_set(record_hook, SCREEN_HOOK_CTRLSTR);
    ASSERT_EQ(load(file_with(32, {5}), &loaded), 0);
    screen_free(loaded);
    screen_read_hook_set(nullptr, SCREEN_HOOK_CTRLSTR);
    screen_read_hook_set(nullptr, SCREEN_HOOK_DEFAULT);
    EXPECT_EQ(hook_calls, (std::vector<std::string>{"0 type 33 body 9", "0 type 32 body 4",
                                                     "0 type 32 body 5", "5 screen"}));
}

TEST_F(ScreenFiles, EveryTruncationOfARealFileIsRefusedCleanly)
{
    fill();
    Bytes bytes = written(screen);
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        Bytes part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        SmScreen *loaded = nullptr;
        EXPECT_LT(load(part, &loaded), 0) << cut;
        EXPECT_EQ(loaded, nullptr);
    }
}

// Eight bytes of 0xff over the start of any record of a real file: its header reads as an end
// record (type 255) with the wrong length and count. That is damage, not a screen that ends
// there and opens with nothing after the screen record.
TEST_F(ScreenFiles, ARecordOverwrittenWithAnEndTypeIsDamage)
{
    fill();
    const Bytes bytes = written(screen);
    int records = 0;
    for (std::size_t at = 12; at + 6 <= bytes.size(); records++) {
        long length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (length == 0)
            length = (static_cast<long>(bytes[at + 6]) << 24) | (bytes[at + 7] << 16) | (bytes[at + 8] << 8) | bytes[at + 9];
        Bytes damaged = bytes;
        for (std::size_t i = at; i < at + 8 && i < damaged.size(); i++)
            damaged[i] = 0xff;
        SmScreen *loaded = nullptr;
        const int result = load(damaged, &loaded);
        EXPECT_EQ(result, -1) << "record " << int(bytes[at]) << " at " << at;
        EXPECT_EQ(loaded, nullptr);
        if (bytes[at] == 255)
            break;
        at += static_cast<std::size_t>(length);
    }
    EXPECT_GT(records, 8);
    // The end record as the writer writes it ends the file; with another length or count it is
    // damaged.
    for (const Bytes &end : {Bytes{255, 0, 0, 6, 0, 1}, Bytes{255, 0, 0, 7, 0, 0, 0}, Bytes{255, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0}}) {
        Bytes damaged(bytes.begin(), bytes.end() - 6);
        damaged.insert(damaged.end(), end.begin(), end.end());
        SmScreen *loaded = nullptr;
        EXPECT_EQ(load(damaged, &loaded), -1) << end.size();
        EXPECT_EQ(loaded, nullptr);
    }
}

TEST(ScreenFileVersions, Version1536FieldRecordsDropThreeTrailingBytes)
{
    // One field at 1,1 of length 4, attribute byte 1 with 0x8 (right-justified in old files),
    // an edit run {name "f"} and three trailing bytes.
    Bytes entry = {0, 0, 1, 0, 0, 1, 1, 0, 7, 4, 0x08, 0, 0, 0, 1, 4, 1, 'f', 0, 0, 0xaa, 0xbb, 0xcc};
    entry[1] = static_cast<unsigned char>(entry.size());
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(file_with(11, entry, 1, 1536, sizes(1)), &loaded), 0);
    auto *field = static_cast<SmWidget *>(screen_find_object("f", loaded));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->first->bits[0] & 0x8, 0);
    EXPECT_EQ(field->first->bits[2] & 0x40, 0x40);
    EXPECT_EQ(edit_count(field->head.ext, 1, -1), 1);
    screen_free(loaded);
}

TEST(ScreenFileVersions, LongerScreenRecordsAreReadOnlyToTheirDefinedEnd)
{
    Bytes bytes = file_with(33, {});
    // Grow record 1's body from 26 to 40 bytes.
    bytes[12 + 3] = 46;
    bytes.insert(bytes.begin() + 12 + 32, 14, 0xff);
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(bytes, &loaded), 0);
    EXPECT_EQ(loaded->flags & ~SCR_NEWLY_OPENED, 0u);
    screen_free(loaded);
}

// A record: its short header, then the body.
Bytes record(int type, const Bytes &body, int count = 0)
{
    long length = static_cast<long>(body.size()) + 6;
    Bytes bytes = {static_cast<unsigned char>(type), 0, static_cast<unsigned char>(length >> 8),
                   static_cast<unsigned char>(length), static_cast<unsigned char>(count >> 8),
                   static_cast<unsigned char>(count)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST(ScreenFileDamage, AnEmptyLabelRunLeavesTheLabelWithoutEdits)
{
    // A label, then a label-edit entry whose run is 0 bytes long: nothing past the entry is read.
    const Bytes labels = record(20, {0, 9, 1, 1, 0, 7, 1, 'A', 0}, 1);
    SmScreen *loaded = nullptr, *plain = nullptr;
    ASSERT_EQ(load(file_with(27, {0, 6, 0, 1, 0, 0}, 1, KW_VERSION_WORD, labels), &loaded), 0);
    ASSERT_EQ(load(file_with(33, {}, 0, KW_VERSION_WORD, labels), &plain), 0);
    ASSERT_NE(loaded->labels, nullptr);
    EXPECT_EQ(edit_run_length(edit_list_data(loaded->labels->head.ext)),
              edit_run_length(edit_list_data(plain->labels->head.ext)));
    EXPECT_TRUE(written(loaded) == written(plain));
    screen_free(loaded);
    screen_free(plain);
}

// A field record entry of a file before 1537 (no widget-attribute record): n elements from
// field `field` down the rows, with a name; files of exactly 1536 add three bytes after the run.
Bytes old_field(int version, int field, int n, int row, int col, int length, int bits2, const char *name)
{
    Bytes entry = {0, 0, static_cast<unsigned char>(n), static_cast<unsigned char>(n > 1 ? 1 : 0), 0,
                   static_cast<unsigned char>(row), static_cast<unsigned char>(col), 0, 7,
                   static_cast<unsigned char>(length), 0, static_cast<unsigned char>(bits2), 0};
    for (int i = 0; i < n; i++) {
        entry.push_back(static_cast<unsigned char>((field + i) >> 8));
        entry.push_back(static_cast<unsigned char>(field + i));
    }
    entry.push_back(static_cast<unsigned char>(std::strlen(name) + 3));
    entry.push_back(1);
    entry.insert(entry.end(), name, name + std::strlen(name) + 1);
    entry.push_back(0);
    if (version == 1536)
        entry.insert(entry.end(), {0xaa, 0xbb, 0xcc});
    entry[1] = static_cast<unsigned char>(entry.size());
    return entry;
}

// Records 10 and 11 with one field entry.
Bytes old_fields(int elements, const Bytes &entry)
{
    Bytes bytes = sizes(elements);
    Bytes fields = record(11, entry);
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    return bytes;
}

Bytes old_label(int row, int col, const char *text)
{
    Bytes entry = {0, 0, static_cast<unsigned char>(row), static_cast<unsigned char>(col), 0, 7,
                   static_cast<unsigned char>(std::strlen(text))};
    entry.insert(entry.end(), text, text + std::strlen(text) + 1);
    entry[1] = static_cast<unsigned char>(entry.size());
    return entry;
}

std::vector<std::string> label_texts(SmScreen *screen)
{
    std::vector<std::string> texts;
    for (SmLabel *label = screen->labels; label; label = label->next)
        texts.push_back(std::to_string(label->row) + "," + std::to_string(label->col) + " " + label->text);
    return texts;
}

TEST(ScreenFileVersions, DisplayTextsBefore1536AreDrawnOverTheScreen)
{
    // A field at 1,10 of length 5, then three old display texts: one running over the field,
    // one over the display text the first made, one past the screen's right edge (40 columns).
    Bytes labels = old_label(1, 4, "Code: ABCDE  end");
    Bytes more = old_label(1, 4, "X");
    labels.insert(labels.end(), more.begin(), more.end());
    more = old_label(2, 38, "abcdef");
    labels.insert(labels.end(), more.begin(), more.end());
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(file_with(20, labels, 3, 1535, old_fields(1, old_field(1535, 1, 1, 1, 10, 5, 0, "code"))), &loaded), 0);
    EXPECT_EQ(label_texts(loaded), (std::vector<std::string>{"1,4 Xode:", "1,17 end", "2,38 ab"}));
    EXPECT_EQ(std::string(loaded->elements[0]->data, 5), "ABCDE");
    screen_free(loaded);
    // From 1536 on the same entries are display texts as they stand.
    ASSERT_EQ(load(file_with(20, labels, 3, 1536, old_fields(1, old_field(1536, 1, 1, 1, 10, 5, 0, "code"))), &loaded), 0);
    EXPECT_EQ(label_texts(loaded), (std::vector<std::string>{"1,4 Code: ABCDE  end", "1,4 X", "2,38 abcdef"}));
    EXPECT_EQ(std::string(loaded->elements[0]->data, 5), "     ");
    screen_free(loaded);
}

TEST(ScreenFileVersions, WordWrappedArraysBefore1536BecomeScrolling)
{
    const struct {
        int version;
        bool scrolls;
    } cases[] = {{1535, true}, {1536, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        SmScreen *loaded = nullptr;
        Bytes before = old_fields(3, old_field(c.version, 1, 3, 1, 10, 20, 0x40, "notes"));
        ASSERT_EQ(load(file_with(20, old_label(5, 1, "Notes"), 1, c.version, before), &loaded), 0);
        SmWidget *notes = loaded->elements[0]->widget;
        EXPECT_EQ(notes->scroll != nullptr, c.scrolls);
        if (notes->scroll) {
            EXPECT_EQ(notes->scroll->store.maximum, 3);
        }
        screen_free(loaded);
    }
}

TEST(ScreenFileVersions, LineEndsDrawnIntoAWordWrappedFieldBecomeBlanks)
{
    // A line end or tab inside a wrapped line would split or widen it the next time the text is laid out: the
    // screen built again from its source lost what followed. A plain field keeps the byte.
    const struct {
        int bits2;
        const char *expected;
    } cases[] = {{0x40, "ab cd e f "}, {0, "ab\ncd\re\tf "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits2);
        SmScreen *loaded = nullptr;
        Bytes fields = old_fields(1, old_field(1535, 1, 1, 1, 10, 10, c.bits2, "notes"));
        ASSERT_EQ(load(file_with(20, old_label(1, 10, "ab\ncd\re\tf"), 1, 1535, fields), &loaded), 0);
        EXPECT_EQ(std::string(loaded->elements[0]->data, 10), c.expected);
        screen_free(loaded);
    }
}

TEST(ScreenFileVersions, MenuScriptsOfFilesUpTo1536MoveToTheNewerKey)
{
    Bytes edits = {11, 48, 'm', 'e', 'n', 'u', 's', '.', 'm', 'n', 0, 0};
    const struct {
        int version;
        int key;
    } cases[] = {{1280, 18}, {1536, 18}, {1537, 48}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        SmScreen *loaded = nullptr;
        ASSERT_EQ(load(file_with(30, edits, 1, c.version), &loaded), 0);
        EXPECT_STREQ(edit_text_raw(loaded->head.ext, c.key), "menus.mn");
        EXPECT_EQ(edit_text_raw(loaded->head.ext, c.key == 18 ? 48 : 18), nullptr);
        screen_free(loaded);
    }
}

TEST_F(ScreenFiles, FontsOfFilesBefore1792MoveIntoTheirFontEdits)
{
    SmWidget *code = widget(1, 2, 10, "code", 1, 6);
    pi_flag_set(code, 4, 0, "Courier New");
    SmLabel *title = label(1, 1, "Title", "title");
    title->attr |= 0x20; // underlined
    label(3, 1, "Plain", "plain");
    const struct {
        int version;
        bool moved;
    } cases[] = {{1791, true}, {1792, false}, {KW_VERSION_WORD, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        Bytes bytes = written(screen);
        bytes[6] = static_cast<unsigned char>(c.version >> 8);
        bytes[7] = static_cast<unsigned char>(c.version);
        SmScreen *loaded = nullptr;
        ASSERT_EQ(load(bytes, &loaded), 0);
        auto *field = static_cast<SmWidget *>(screen_find_object("code", loaded));
        auto *underlined = static_cast<SmLabel *>(screen_find_object("title", loaded));
        auto *plain = static_cast<SmLabel *>(screen_find_object("plain", loaded));
        ASSERT_TRUE(field && underlined && plain);
        const char *name = edit_text_raw(field->head.ext, 98);
        EXPECT_EQ(name ? std::string(name) : "", c.moved ? "Courier New" : "");
        int length = 0;
        const unsigned char *style = edit_find_sub(underlined->head.ext, 100, -1, &length);
        EXPECT_EQ(style != nullptr, c.moved);
        if (style) {
            ASSERT_GE(length, 4);
            EXPECT_EQ((style[3] >> 4) & 3, 1); // underline on
        }
        EXPECT_EQ(plain->head.ext ? edit_find_raw(plain->head.ext, 100) : nullptr, nullptr);
        screen_free(loaded);
    }
}

// A file compiled from a screen source.
Bytes compiled_source(const std::string &text)
{
    KFILE *file = kw_mem_new();
    std::string error;
    EXPECT_EQ(screen_source_compile(text, file, &error), 0) << error;
    Bytes bytes = contents(file);
    kw_close(file, 0);
    return bytes;
}

const char *const kScreenLine =
    "screen height=12 width=40 numflds=%d attrib=0x0007 border_attrib=0x0007 border=0 "
    "border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n";

std::string screen_line(int fields)
{
    char line[512];
    std::snprintf(line, sizeof line, kScreenLine, fields);
    return line;
}

std::string field_line(int field, int row, int col, int n, int type, const char *fields = nullptr)
{
    std::string line = "field " + std::to_string(field) + " start_row=" + std::to_string(row) +
                       " start_column=" + std::to_string(col) + " length=6 array_size=" + std::to_string(n);
    if (fields)
        line += std::string(" fields=") + fields;
    line += " row_step=" + std::to_string(n > 1 ? 1 : 0) +
            " column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=" + std::to_string(type) +
            " hidden=0\n";
    return line;
}

TEST(ScreenFileFields, SideBySideArraysInPositionOrderInterleaveTheirNumbers)
{
    // Two arrays of three rows side by side, numbered along the rows: 1 3 5 and 2 4 6.
    std::string source = screen_line(6) + field_line(1, 1, 2, 3, 0, "1,3,5") + "  edit name \"code\"\n" +
                         field_line(2, 1, 20, 3, 0, "2,4,6") + "  edit name \"text\"\n";
    Bytes bytes = compiled_source(source);
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(bytes, &loaded), 0);
    auto *text = static_cast<SmWidget *>(screen_find_object("text", loaded));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->first[1].field_no, 4);
    EXPECT_EQ(loaded->elements[3], &text->first[1]);
    EXPECT_EQ(written(loaded), bytes);
    EXPECT_EQ(screen_source_print(loaded), source);
    screen_free(loaded);
    // Numbers listed twice, or not starting at the field's own, are refused.
    for (const char *bad : {"1,1,5", "2,3,5"}) {
        SmScreen *built = nullptr;
        std::string error;
        EXPECT_NE(screen_source_build(screen_line(6) + field_line(1, 1, 2, 3, 0, bad), &built, &error), 0) << bad;
        EXPECT_EQ(built, nullptr);
    }
}

TEST(ScreenFileFields, TabLayoutOnReadingRenumbersByPosition)
{
    // The card's tab is stored below the deck; laid out it goes to the deck's top row, first.
    std::string source = screen_line(3) + "  edit default_button raw \"\\x00\\x01\\x00\\x00\"\n" +
                         field_line(1, 3, 5, 1, 4) + "  edit name \"ok\"\n" +
                         field_line(2, 4, 5, 1, 0) + "  edit name \"pick\"\n" +
                         field_line(3, 9, 1, 1, 15) + "  edit card_number raw \"\\x00\\x01\"\n  edit name \"card\"\n" +
                         "group 1 flags=0x00 members=2\n  edit name \"picks\"\n" +
                         "box start_row=2 start_column=0 end_row=8 end_column=30 attrib=0x0007 flags=0x4100\n"
                         "  data \"\\x00\\x01\\x00\\x02\"\n  edit topmost_card raw \"\\x00\\x01\"\n";
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(compiled_source(source), &loaded), 0);
    std::vector<std::string> order;
    for (int i = 0; i < loaded->element_count; i++)
        order.push_back(std::string(obj_name(loaded->elements[i]->widget)) + "=" +
                        std::to_string(loaded->elements[i]->field_no));
    EXPECT_EQ(order, (std::vector<std::string>{"card=1", "ok=2", "pick=3"}));
    int length = 0;
    const unsigned char *button = edit_find_sub(loaded->head.ext, 13, -1, &length);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ((button[0] << 8) | button[1], 2); // still the "ok" button
    SmGroup *picks = loaded->groups[1];
    EXPECT_EQ(picks->first_index, 2);
    EXPECT_EQ(picks->last_index, 2);
    const BoxData *cards = box_data_of(loaded->areas);
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(Bytes(cards->bytes, cards->bytes + cards->length), (Bytes{0, 1, 0, 0}));
    // Saved and read again, the screen stays as it is.
    Bytes saved = written(loaded);
    screen_free(loaded);
    ASSERT_EQ(load(saved, &loaded), 0);
    EXPECT_EQ(written(loaded), saved);
    EXPECT_STREQ(obj_name(loaded->elements[0]->widget), "card");
    screen_free(loaded);
}


// Where the first record of a type starts in a file (header: type, subtype, u16 length with the
// header, u16 count), and its length; 0 when there is none.
std::size_t record_at(const Bytes &file, int type, std::size_t *length_out = nullptr)
{
    for (std::size_t at = 12; at + 6 <= file.size();) {
        std::size_t length = static_cast<std::size_t>((file[at + 2] << 8) | file[at + 3]);
        if (length < 6 || at + length > file.size())
            break;
        if (file[at] == type) {
            if (length_out)
                *length_out = length;
            return at;
        }
        at += length;
    }
    return 0;
}

// The body of the first record of a type; empty when there is none.
Bytes record_body(const Bytes &file, int type)
{
    std::size_t length = 0;
    std::size_t at = record_at(file, type, &length);
    if (at == 0)
        return {};
    return Bytes(file.begin() + static_cast<long>(at) + 6, file.begin() + static_cast<long>(at + length));
}

// Fields stored out of position order are numbered by position once the tabs are laid out; the
// synchronised group then keeps its members in the order of the new numbers, so that the file
// written from it reads back into the same screen.
TEST(ScreenFileFields, ASynchronisedGroupFollowsTheFieldsRenumbering)
{
    std::string source = screen_line(5) + field_line(1, 3, 20, 2, 0, "1,3") + "  edit name \"right\"\n" +
                         field_line(2, 3, 2, 2, 0, "2,4") + "  edit name \"left\"\n" +
                         field_line(5, 9, 1, 1, 15) + "  edit card_number raw \"\\x00\\x01\"\n  edit name \"card\"\n" +
                         "sync_group members=1,2\n  edit name \"rows\"\n" +
                         "box start_row=2 start_column=0 end_row=8 end_column=30 attrib=0x0007 flags=0x4100\n"
                         "  data \"\\x00\\x01\\x00\\x04\"\n  edit topmost_card raw \"\\x00\\x01\"\n";
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(compiled_source(source), &loaded), 0);
    auto *left = static_cast<SmWidget *>(screen_find_object("left", loaded));
    auto *right = static_cast<SmWidget *>(screen_find_object("right", loaded));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_LT(widget_first_field(left), widget_first_field(right));
    ASSERT_NE(left->scroll, nullptr);
    ASSERT_NE(left->scroll->sync, nullptr);
    EXPECT_EQ(left->scroll->sync->first_member, left->scroll) << "the lowest field leads the ring";
    EXPECT_EQ(left->scroll->store.ring, &right->scroll->store);
    Bytes saved = written(loaded);
    screen_free(loaded);
    const Bytes group = record_body(saved, SCR_REC_SYNC_GROUPS);
    ASSERT_GE(group.size(), 8u);
    EXPECT_LT((group[4] << 8) | group[5], (group[6] << 8) | group[7]) << "members in rising order";
    ASSERT_EQ(load(saved, &loaded), 0);
    EXPECT_EQ(written(loaded), saved);
    screen_free(loaded);
}

// Record 13 keeps each scrolling array's maximum, scroll increment, flags and shift data in
// their own bytes: compiled, read and written again they come back unchanged.
TEST(ScreenFileFields, ScrollDataKeepsIncrementMaximumAndFlagsApart)
{
    struct Case {
        const char *extra; // added to the field line
        Bytes entry;       // record 13 as written
        int maximum, increment, flags;
    } cases[] = {
        {" max_occurrences=10 scroll_increment=1 scroll_flags=0x00", {0, 1, 0, 10, 1, 0, 6, 0}, 10, 1, 0},
        {" max_occurrences=100 scroll_increment=3 scroll_flags=0x01", {0, 1, 0, 100, 3, 1, 6, 0}, 100, 3, 1},
        {" max_occurrences=0 scroll_increment=255 scroll_flags=0x20", {0, 1, 0, 0, 255, 0x20, 6, 0}, INT_MAX, 255, 0x20},
        {" max_occurrences=40 scroll_increment=2 scroll_flags=0x25", {0, 1, 0, 40, 2, 0x21, 6, 0}, 40, 2, 0x21},
        {" max_data_length=20 shift_increment=4 hor_scroll_bar=0 max_occurrences=9 scroll_increment=5 scroll_flags=0x00",
         {0, 1, 0, 9, 5, 0, 20, 4}, 9, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        std::string line = field_line(1, 1, 2, 4, 0);
        line.insert(line.size() - 1, c.extra);
        Bytes bytes = compiled_source(screen_line(4) + line + "  edit name \"lines\"\n");
        EXPECT_EQ(record_body(bytes, 13), c.entry);
        SmScreen *loaded = nullptr;
        ASSERT_EQ(load(bytes, &loaded), 0);
        auto *lines = static_cast<SmWidget *>(screen_find_object("lines", loaded));
        ASSERT_NE(lines, nullptr);
        ASSERT_NE(lines->scroll, nullptr);
        EXPECT_EQ(lines->scroll->store.maximum, c.maximum);
        EXPECT_EQ(lines->scroll->increment, c.increment);
        EXPECT_EQ(lines->scroll->store.flags, c.flags);
        EXPECT_EQ(written(loaded), bytes);
        screen_free(loaded);
    }
}

} // namespace

// A shown screen computes its fields' colours (colour edits, inherited backgrounds) and keeps
// them with each element; written back it must still hold the colours it was made with, or an
// inherited colour would become fixed and a colour edit would outlive its removal.
TEST(ScreenFileColours, AShownScreenWritesTheColoursItWasMadeWith)
{
    KFILE *map = kw_mem_new();
    std::string error;
    ASSERT_EQ(sm_colormap_compile("colour red = 0x04\ndefault 3 = 0x02\n", map, error), 0) << error;
    Bytes map_bytes = contents(map);
    kw_close(map, 0);
    ASSERT_EQ(sm_colormap_load_image(map_bytes.data(), map_bytes.size()), 0);
    struct Case {
        const char *what;
        const char *attrib;
        const char *edit;
    };
    const Case cases[] = {
        {"a foreground edit", "0x0007", "  edit fg_color_name raw \"\\x01red\"\n"},
        {"a background edit", "0x0007", "  edit bg_color_name raw \"\\x01red\"\n"},
        {"a name written as text", "0x0007", "  edit fg_color_name \"red\"\n"},
        {"the class default", "0x0007", "  edit fg_color_name raw \"\\x02\"\n"},
        {"an inherited background", "0x4007", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A body with a background of its own, for the inherited one to take.
        std::string source = screen_line(1);
        source.replace(source.find(" attrib=0x0007"), 14, " attrib=0x0107");
        source += "field 1 start_row=2 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=";
        source += std::string(c.attrib) + " field_bits=0x00000000 widget_type=0 hidden=0\n" + c.edit;
        Bytes compiled = compiled_source(source);
        SmScreen *screen = nullptr;
        ASSERT_EQ(load(compiled, &screen), 0);
        SmElement *e = screen->elements[0];
        sm_elem_draw(e);
        EXPECT_NE(e->attr, e->base_attr) << "the shown colour is the computed one";
        EXPECT_EQ(written(screen), compiled);
        screen_free(screen);
    }
    sm_colormap_clear();
}

namespace {

// The count in the header of the first record of a type; -1 when there is none.
int record_count(const Bytes &file, int type)
{
    std::size_t at = record_at(file, type);
    return at == 0 ? -1 : (file[at + 4] << 8) | file[at + 5];
}

TEST_F(ScreenFiles, TheElementTableSizesCountTheirFiveFields)
{
    widget(1, 2, 10, "one", 1, 6);
    widget(2, 3, 10, "two", 3, 6);
    Bytes bytes = written(screen);
    EXPECT_EQ(record_count(bytes, 10), 5);
    EXPECT_EQ(record_body(bytes, 10).size(), 10u);
}

// Record 22 keeps the occurrences that hold data: neither empty ones nor those holding their
// field's null text, which the loader puts back by itself.
TEST_F(ScreenFiles, InitialDataLeavesOutNullAndEmptyOccurrences)
{
    SmWidget *w = widget(1, 2, 10, "amounts", 4, 6);
    ASSERT_EQ(edit_set_str(w, NULLFLD, "nN/A"), 0);
    std::memcpy(w->first[0].data, "N/A   ", 6);
    std::memcpy(w->first[1].data, "12    ", 6);
    std::memcpy(w->first[3].data, "N/A 2 ", 6);
    SmWidget *plain = widget(5, 4, 10, "plain", 1, 6);
    std::memcpy(plain->first[0].data, "N/A   ", 6);
    Bytes body = record_body(written(screen), 22);
    // {length, field, occurrence, text, 0} per entry.
    const Bytes expected = {0, 9, 0, 1, 0, 2, '1', '2', 0,         // amounts[2]
                            0, 12, 0, 1, 0, 4, 'N', '/', 'A', ' ', '2', 0, // amounts[4]
                            0, 10, 0, 5, 0, 1, 'N', '/', 'A', 0};     // plain: no null text
    EXPECT_EQ(body, expected);
}

// Group selections are saved for every occurrence a member holds: one bit each in a group of
// several selections, the ordinal across them in a single-selection group. A scrolling member's
// selections past its elements come back; a record an earlier build wrote for the elements
// alone still reads.
TEST_F(ScreenFiles, SelectionsOfScrollingMembersPastTheirElementsAreKept)
{
    screen_set_current(screen);
    screen->default_attr = 0x0007; // as the loader makes it
    SmWidget *checks = widget(1, 2, 10, "checks", 2, 8, WT_CHECK_BOX);
    SmWidget *radios = widget(3, 6, 10, "radios", 2, 8, WT_RADIO_BUTTON);
    for (SmWidget *w : {checks, radios})
        ASSERT_EQ(sm_scroll_store_init(widget_scroll_record(w, 20)), 0);
    SmGroup *picks = group_new(screen, 0);
    edit_set_str(picks, 1, "picks");
    group_add_member(picks, checks);
    SmGroup *one = group_new(screen, GP_SINGLE_BIT);
    edit_set_str(one, 1, "one");
    group_add_member(one, radios);
    for (int k = 1; k <= 10; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("item " + std::to_string(k)).c_str()), 0);
    for (int k = 1; k <= 5; k++)
        ASSERT_EQ(sm_o_putfield(3, k, ("pick " + std::to_string(k)).c_str()), 0);
    ASSERT_EQ(sm_o_bitop(1, 2, BIT_SET, SM_NBIT_SELECTED), 0);
    ASSERT_EQ(sm_o_bitop(1, 9, BIT_SET, SM_NBIT_SELECTED), 0);
    ASSERT_EQ(sm_o_bitop(3, 4, BIT_SET, SM_NBIT_SELECTED), 0);
    screen_set_current(nullptr);
    const Bytes saved = written(screen);
    // Ten bits for the ten items (2 and 9 set), then the ordinal 4 of the single selection.
    EXPECT_EQ(record_body(saved, SCR_REC_SELECTIONS), (Bytes{0x02, 0x01, 0, 4}));

    auto selected = [](SmScreen *loaded, const char *name) {
        auto *w = static_cast<SmWidget *>(screen_find_object(name, loaded));
        std::vector<int> on;
        for (int k = 1; w && k <= 20; k++)
            if (screen_occurrence_selected(w, k))
                on.push_back(k);
        return on;
    };
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(saved, &loaded), 0);
    EXPECT_EQ(selected(loaded, "checks"), (std::vector<int>{2, 9}));
    EXPECT_EQ(selected(loaded, "radios"), (std::vector<int>{4}));
    EXPECT_EQ(written(loaded), saved);
    screen_free(loaded);

    // As an earlier build saved them: two bits for the two elements, the ordinal among them.
    std::size_t length = 0;
    const std::size_t at = record_at(saved, SCR_REC_SELECTIONS, &length);
    ASSERT_NE(at, 0u);
    Bytes old(saved.begin(), saved.begin() + static_cast<long>(at) + 6);
    old[at + 3] = 6 + 3;
    old.insert(old.end(), {0x02, 0, 2});
    old.insert(old.end(), saved.begin() + static_cast<long>(at + length), saved.end());
    ASSERT_EQ(load(old, &loaded), 0);
    EXPECT_EQ(selected(loaded, "checks"), (std::vector<int>{2}));
    EXPECT_EQ(selected(loaded, "radios"), (std::vector<int>{2}));
    screen_free(loaded);
}

// Saving tells the database manager before (request 11 with 1) and after (with its first
// answer), with the screen current; arrays are written from their first occurrence, and are
// left scrolled back there.
TEST_F(ScreenFiles, SavingTellsTheDatabaseManagerAndScrollsArraysBack)
{
    static std::vector<std::vector<long>> heard;
    static SmScreen *expected_current;
    static SmDbHook kept;
    heard.clear();
    expected_current = screen;
    kept = sm_db_hook();
    // A hook cannot be taken out again: once the test is done this one hands on what it gets.
    sm_set_db_hook([](int request, long argument, void *data) {
        if (!expected_current)
            return kept ? kept(request, argument, data) : 0;
        heard.push_back({request, argument, sm_cur_screen == expected_current ? 1L : 0L});
        return request == 11 && argument == 1 ? 7 : 0;
    });
    screen_set_current(screen);
    screen->default_attr = 0x0007;
    SmWidget *rows = widget(1, 2, 10, "rows", 2, 8);
    ASSERT_EQ(sm_scroll_store_init(widget_scroll_record(rows, 20)), 0);
    for (int k = 1; k <= 6; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("line " + std::to_string(k)).c_str()), 0);
    ASSERT_EQ(sm_array_scroll(1, 4, -1), 0);
    screen_set_current(nullptr);
    const Bytes saved = written(screen);
    expected_current = nullptr;
    EXPECT_EQ(heard, (std::vector<std::vector<long>>{{11, 1, 1}, {11, 7, 1}}));
    EXPECT_EQ(sm_cur_screen, nullptr) << "the current screen comes back";
    EXPECT_EQ(rows->scroll->store.first_displayed, 1);
    EXPECT_EQ(std::string(rows->first[0].data, 8), "line 1  ");
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(saved, &loaded), 0);
    EXPECT_EQ(screen_occurrence_text(loaded->elements[0]->widget, 4), "line 4");
    EXPECT_EQ(screen_occurrence_text(loaded->elements[0]->widget, 1), "line 1");
    screen_free(loaded);
}

// Reading a screen completes what its widgets need before anything uses them: an amount format
// gets its defaults (a stored fill byte 0 becomes a blank, so a formatted amount shows), and a
// scale the data length its values need, which reads back as it was written.
TEST(ScreenFileFields, ReadingCompletesAmountFormatsAndScales)
{
    const std::string source = screen_line(2) + field_line(1, 2, 2, 1, 0) +
                               "  edit name \"amount\"\n  edit edit47 raw "
                               "\"\\x00\\x00\\x00\\x00\\x00.\\x00\\x00\\x02\\x00r\\x00\\x00\\x00\\x00\\x00\\x00\"\n" +
                               field_line(2, 4, 2, 1, WT_HORIZONTAL_SCALE) +
                               "  edit name \"pain\"\n  edit range_low \"0\"\n  edit range_high \"100\"\n";
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(compiled_source(source), &loaded), 0);
    SmWidget *amount = loaded->elements[0]->widget;
    int length = 0;
    const unsigned char *format = edit_find_sub(amount->head.ext, CURRED, -1, &length);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format[AMT_FILL], ' ');
    SmScreen *previous = screen_set_current(loaded);
    EXPECT_EQ(sm_amt_format(1, "12.5"), 0);
    char shown[16] = {};
    sm_getfield(shown, 1);
    EXPECT_STREQ(shown, "  12.5"); // blanks fill the field before the number
    screen_set_current(previous);
    SmWidget *pain = loaded->elements[1]->widget;
    EXPECT_EQ(pain->length, 6);
    EXPECT_EQ(widget_data_length(pain), 3) << "\"100\" is the longest value";
    const Bytes saved = written(loaded);
    screen_free(loaded);
    ASSERT_EQ(load(saved, &loaded), 0) << "a scale's data shorter than its bar reads back";
    EXPECT_EQ(written(loaded), saved);
    screen_free(loaded);
}

// A screen read from a report file carries the report-file flag, unless the application's
// compatibility word asks for the earlier behaviour.
TEST(ScreenFileFields, AReportFileScreenIsMarked)
{
    SmScreen *screen = screen_new("report", 10, 40);
    Bytes bytes = written(screen);
    screen_free(screen);
    bytes[8] = KW_KIND_REPORT;
    RwCtrlHook kept = sm_rw_set_ctrl_hook([](int, long, void *) { return 0; });
    for (bool earlier : {false, true}) {
        pr_qel7_set(PR_QEL7_DISABLE_NEVER_PI, earlier ? 1 : 0);
        SmScreen *loaded = nullptr;
        ASSERT_EQ(load(bytes, &loaded), 0);
        EXPECT_EQ((loaded->flags & SCR_REPORT_FILE) != 0, !earlier);
        screen_free(loaded);
    }
    pr_qel7_set(PR_QEL7_DISABLE_NEVER_PI, 0);
    sm_rw_set_ctrl_hook(kept);
    bytes[8] = KW_KIND_SCREEN;
    SmScreen *plain = nullptr;
    ASSERT_EQ(load(bytes, &plain), 0);
    EXPECT_EQ(plain->flags & SCR_REPORT_FILE, 0u);
    screen_free(plain);
}

// A group's total counts each member at most its share of the largest total: an unlimited
// scrolling member leaves room for the positions of the others.
TEST(ScreenFileFields, AGroupTotalCountsEachMemberAtMostItsShare)
{
    const std::string source = screen_line(4) +
                               "field 1 start_row=2 start_column=2 length=6 array_size=3 row_step=1 column_step=0 "
                               "attrib=0x0007 field_bits=0x00000000 widget_type=7 hidden=0 max_occurrences=0 "
                               "scroll_increment=2 scroll_flags=0x00\n" +
                               field_line(4, 6, 2, 1, WT_CHECK_BOX) + "group 1 flags=0x00 members=1,4\n  edit name \"g\"\n";
    SmScreen *loaded = nullptr;
    ASSERT_EQ(load(compiled_source(source), &loaded), 0);
    ASSERT_EQ(loaded->group_count, 2);
    EXPECT_EQ(loaded->groups[1]->total_occurrences, INT_MAX / 2 + 1);
    screen_free(loaded);
}

} // namespace
