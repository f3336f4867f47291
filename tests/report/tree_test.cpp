// The report-structure tree of report screens: its stored form written and read back, the
// reader's rules for name entries and format-level groups, the formats' own flag words, bad
// streams, the page size, and the object functions on a report screen read from a library.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "manager/display/font_objects.h"
#include "manager/display/sm_display_fonts.h"
#include "report/merge/rw_merge.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "report/items/rw_items.h"
#include "report/services/rw_services.h"
#include "manager/windows/window_stack.h"
#include "tests/report/report_sources.h"
#include "vnt/sm_field.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// Every node kind, every attribute of every kind and the thirteen edit keys a node keeps.
const char *const kEveryAttribute = R"src(screen height=12 width=60
  include "inv_head"
  include "inv_foot"
  report "invoices"
    parameter "year"
    format "first" layout_lines="66" layout_columns="80" layout_leftmargin="2" layout_feedlines="1" page_size="A4" layout_fixedlength=1 layout_orientation=1 floating_foooter=1
      edit edit59 "fifty-nine"
      edit comments "the first format"
      edit edit72 "72"
      edit edit73 "73"
      edit edit74 "74"
      edit edit75 "75"
      edit edit76 "76"
      edit edit77 "77"
      edit edit78 "78"
      edit edit79 "79"
      edit edit80 "80"
      edit edit81 raw "\x01\x02\x03"
      edit edit82 "82"
      page_header
        print "head" area="head" indent="2" area_justification=3 area_shrink=1 area_keep_on_page=1
      page_footer
        end_page
      detail "rows" detail_type=15 sql_statement="select * from inv" detail_bundle="b" pre_break_call="f1()" one_per_page=1 use_default_cursor=1
        call function_call="tally(:amount)"
        call_status function_call="check()"
        group "by_customer" break_on="customer" group_custom_space="1c" group_repeat=2 one_per_page=1 group_keep_on_page=1 group_running_header=1 one_detail_footer=0 flags=0x80
          group_header
            print area="cust_head"
          group_footer
            subreport report_invocation="lib!sub" indent="4" report_reserve_lines="10" report_keep_on_page=1 report_use_caller_layout=1 report_use_caller_groups=1
      instance "totals" detail_type=31 sql_statement="sumup()"
        print area="total"
field 1 start_row=1 start_column=1 length=10
)src";

// A screen whose edit list holds the records given (a run without terminator).
SmScreen *screen_with(std::vector<unsigned char> records)
{
    SmScreen *screen = screen_new("loaded", 12, 60);
    // The byte 0 ends an edit list, so callers pass their records without it. The vector is taken
    // by value, which leaves the caller's copy unchanged for later comparison.
    records.push_back(0);
    EXPECT_EQ(edit_list_attach(screen, records.data(), static_cast<long>(records.size())), 0);
    return screen;
}

// Turns a run of edit records into a list of sizes. The first byte of a record is its full length
// and the second its key. Records of key 61 have 3 bytes of overhead, so 255 gives 252; a record
// of another key is shown as its negative length, which makes the two kinds distinct.
std::vector<int> payload_sizes(const std::vector<unsigned char> &run)
{
    std::vector<int> sizes;
    // The closing marker, bytes 2 and 0, is stepped over as a record of length 2. The loop
    // therefore ends exactly at the end of the run and does not stop on a length of 0.
    for (std::size_t at = 0; at < run.size(); at += run[at])
        sizes.push_back(run[at + 1] == 61 ? run[at] - 3 : -run[at]);
    return sizes;
}

// Goes from source to tree, from tree to records, from records to a second tree and from that to
// records again. Comparing trees catches what the reader loses, and comparing bytes catches
// differences that the text form of a tree might not show.
TEST_F(TreeTest, StoredTreeReadsBackAndStoresTheSameBytes)
{
    SmScreen *built = build(kEveryAttribute);
    ASSERT_NE(built, nullptr);
    const RwScreenExt *ext = rw_screen_ext(built);
    ASSERT_NE(ext, nullptr);
    // The report tree and the inclusions hang separately on the screen's extension, so each is
    // turned into text and compared on its own.
    const std::string tree = tree_text(ext->tree);
    const std::string inclusions = tree_text(ext->inclusions);
    // Every attribute arrived: a few spot checks of the built tree itself.
    EXPECT_NE(tree.find("2 \"first\" i0=1 i1=1 s0=\"66\" s1=\"80\" s2=\"2\" s3=\"1\" s4=\"A4\" f=00000001"), std::string::npos)
        << tree;
    // The flag word combines the named flags with the unnamed bits: the 0x80 written as flags=0x80
    // is part of the 0x1e1 expected here.
    EXPECT_NE(tree.find("4 \"by_customer\" i0=2 s0=\"customer\" s1=\"1c\" f=000001e1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("5 \"\" i0=22 i1=0 i2=0 s0=\"tally(:amount)\" s1=- s2=- f=00020000"), std::string::npos) << tree;
    const std::vector<unsigned char> first = tree_records(built);

    // The new screen gets nothing but the stored records, so whatever its tree holds after loading
    // came from them.
    SmScreen *loaded = screen_with(first);
    // Screens made by screen_with have to be handed to the fixture's list by hand, whereas build
    // adds its own.
    screens_.push_back(loaded);
    // The result 1 says that a tree was read; storing, further down, answers 0 for success.
    ASSERT_EQ(rw_tree_load(loaded), 1);
    EXPECT_EQ(tree_text(rw_screen_tree(loaded)), tree);
    EXPECT_EQ(tree_text(rw_screen_ext(loaded)->inclusions), inclusions);
    ASSERT_EQ(rw_tree_store(loaded, rw_screen_tree(loaded)), 0);
    EXPECT_EQ(tree_records(loaded), first) << "the second store writes the first's bytes";
}

TEST_F(TreeTest, ItemsSpillOverRecordsOf252Bytes)
{
    // The stream's length follows one string attribute: find it for 600 bytes.
    auto source = [](std::size_t filler) {
        return "screen height=2 width=10\n  report \"r\"\n    format layout_lines=\"" + std::string(filler, 'x') + "\"\n";
    };
    // Measures the stream for a given filler by writing the tree into an item stream, without the
    // division into records.
    auto stream_size = [&](std::size_t filler) {
        SmScreen *screen = build(source(filler));
        RwItemStream stream;
        RwNode *tree = rw_screen_tree(screen);
        // With 1 as its first argument the function writes the tree out into the stream.
        rw_tree_io(1, &tree, &stream);
        return stream.bytes.size();
    };
    // Each filler character adds one byte to the stream, so the size with an empty filler is the
    // fixed part, and the filler makes up the difference to 600.
    const std::size_t filler = 600 - stream_size(0);
    SmScreen *screen = build(source(filler));
    const std::vector<unsigned char> run = tree_records(screen);
    // 600 bytes split into 252 + 252 + 96. A full payload and its 3 bytes of overhead come to 255,
    // the most a length byte can hold. The -2 is the closing marker.
    EXPECT_EQ(payload_sizes(run), (std::vector<int>{252, 252, 96, -2}));
    ASSERT_GE(run.size(), 2u);
    EXPECT_EQ(run[run.size() - 2], 2);
    EXPECT_EQ(run[run.size() - 1], 0) << "the run ends with the bytes 2 and 0";
}

// Builds the stream item by item, because a format-level group is one of the things source lines
// do not express. The order of the items carries the meaning: names before the report are
// inclusions, and a group right after the format waits for the details that follow.
TEST_F(TreeTest, LeadingNameEntriesAreTheInclusionsAndFormatGroupsGoToDetailsOnly)
{
    Stream stream;
    stream.node(RW_STREAM_NAME, "inc1").node(RW_STREAM_NAME, "inc2");
    stream.node(RW_STREAM_REPORT, "r").node(RW_STREAM_FORMAT, "f");
    stream.node(RW_STREAM_FORMAT_GROUP, "by_region");
    // The attribute belongs to the group item before it. Its text is stored with the closing zero,
    // which is added explicitly because the string's own length does not count it.
    stream.item(RW_STREAM_ATTRIBUTE, 0, static_cast<std::uint32_t>(RW_ATTR_GROUP_BREAK_ON), std::string("region") + '\0');
    // One detail and one instance follow the same format group, so a single stream shows both
    // outcomes.
    stream.node(RW_STREAM_DETAIL, "d", RW_DETAIL_VARIANT_DETAIL).node(RW_STREAM_DETAIL, "i", RW_DETAIL_VARIANT_INSTANCE);
    SmScreen *screen = screen_with(rw_tree_records(stream.bytes));
    screens_.push_back(screen);
    ASSERT_EQ(rw_tree_load(screen), 1);
    const RwScreenExt *ext = rw_screen_ext(screen);
    ASSERT_NE(ext->inclusions, nullptr);
    EXPECT_STREQ(ext->inclusions->name, "inc1");
    ASSERT_NE(ext->inclusions->next, nullptr);
    EXPECT_STREQ(ext->inclusions->next->name, "inc2");
    EXPECT_EQ(ext->tree->entries, nullptr) << "not the report's parameters";
    const RwNode *detail = ext->tree->formats->details;
    const RwNode *instance = detail->next;
    ASSERT_NE(detail->groups, nullptr);
    EXPECT_STREQ(detail->groups->name, "by_region");
    EXPECT_STREQ(rw_node_get_str(detail->groups, RW_ATTR_GROUP_BREAK_ON), "region");
    // The group now hangs under the detail and must point back to it, not to the format it was
    // read under.
    EXPECT_EQ(detail->groups->owning_detail, detail);
    EXPECT_EQ(instance->groups, nullptr) << "an Instance gets none";
}

TEST_F(TreeTest, EachFormatKeepsItsOwnFlagWord)
{
    // Reading a format copies the previous format's attributes into it; its flag word, and the
    // earlier format's, stay each format's own.
    for (const char *flags : {"1 0", "0 1"}) {
        // The two digits stand at positions 0 and 2 of the string and serve both as source text
        // and as expected values. Running "1 0" and "0 1" catches a flag that leaks forward into
        // the second format as well as one that leaks back into the first.
        const int first = flags[0] - '0', second = flags[2] - '0';
        // The first format also sets layout_lines, so that there is an ordinary attribute to copy
        // into the second one beside the flags.
        SmScreen *screen = build(std::string("screen height=2 width=10\n  report\n    format layout_lines=\"60\" floating_foooter=") +
                                 flags[0] + "\n    format floating_foooter=" + flags[2] + "\n");
        SmScreen *loaded = screen_with(tree_records(screen));
        screens_.push_back(loaded);
        ASSERT_EQ(rw_tree_load(loaded), 1);
        const RwNode *format = rw_screen_tree(loaded)->formats;
        // The attribute code is put together from node kind, storage class and index within that
        // class; this one is the first flag of a format.
        constexpr RwAttrCode floating = rw_attr(RW_NODE_FORMAT, RW_ATTR_FLAG, 0);
        EXPECT_EQ(rw_node_get_int(format, floating), first) << flags;
        EXPECT_EQ(rw_node_get_int(format->next, floating), second) << flags;
        ASSERT_EQ(rw_tree_store(loaded, rw_screen_tree(loaded)), 0);
    }
}

// A stream that fails the read: the screen opens without a tree, nothing built is kept.
struct BadStream {
    // Also serves as the name under which the screen is registered and opened, so it has to differ
    // from case to case.
    const char *why;
    std::vector<unsigned char> records; // the key-61 records and the marker
};

// Each entry breaks one rule of the reader and starts with correct items where it can, so that the
// failure comes after part of a tree has been built.
std::vector<BadStream> bad_streams()
{
    auto records = [](const Stream &stream) { return rw_tree_records(stream.bytes); };
    std::vector<BadStream> cases;
    cases.push_back({"an item of an unlisted kind",
                     records(Stream().node(RW_STREAM_REPORT, "r").node(RW_STREAM_FORMAT, "f").item(11, 0, 0))});
    // The storage class sits in the byte above the node kind, so 3 << 8 asks for class 3.
    cases.push_back({"a storage class above 2",
                     records(Stream().node(RW_STREAM_REPORT, "r").node(RW_STREAM_FORMAT, "f").item(
                         RW_STREAM_ATTRIBUTE, 1, static_cast<std::uint32_t>((3 << 8) | RW_NODE_FORMAT)))});
    cases.push_back({"a group without a detail",
                     records(Stream().node(RW_STREAM_REPORT, "r").node(RW_STREAM_FORMAT, "f").node(RW_STREAM_GROUP, "g"))});
    cases.push_back({"a name entry without a report",
                     records(Stream().node(RW_STREAM_FORMAT, "f").node(RW_STREAM_NAME, "p"))});
    // The action follows the format directly. No page header, footer, detail or group has been
    // opened whose list could take it.
    cases.push_back({"an action with no list to join",
                     records(Stream().node(RW_STREAM_REPORT, "r").node(RW_STREAM_FORMAT, "f").node(RW_STREAM_ACTION, "a", 20))});
    // The item carries the single byte "f" but claims a payload of 40.
    cases.push_back({"a payload past the data",
                     records(Stream().node(RW_STREAM_REPORT, "r").item(RW_STREAM_FORMAT, 0, 0, "f", 40))});
    // Four zero bytes follow a complete item, fewer than another header needs. The stream has to
    // be changed after it is built, so a lambda called on the spot makes the records.
    cases.push_back({"a header cut short", [&] {
                         Stream stream;
                         stream.node(RW_STREAM_REPORT, "r").bytes.resize(stream.bytes.size() + 4, 0);
                         return records(stream);
                     }()});
    // The edit record inside the item starts with length 9 and key 0x3b, which is 59, yet the item
    // holds 4 bytes in all.
    cases.push_back({"edit records running past their item",
                     records(Stream().node(RW_STREAM_REPORT, "r").item(RW_STREAM_EDITS, 5, 59, std::string("\x09\x3b" "ab", 4)))});
    cases.push_back({"a slot of no list", records(Stream().node(RW_STREAM_REPORT, "r").item(RW_STREAM_SLOT, 9, 0))});
    // The older form in key 40: digits that run to the record's end, and no "#".
    std::vector<unsigned char> old = {5, 40, '1', '2', '3', 4, 40, '7', 'x'};
    // The first record has length 5 and key 40, and its three digits reach its end. The second
    // goes on with a digit and then an x, so the "#" that should close the number never comes.
    cases.push_back({"digits# records whose digits run past them", old});
    // Puts the marker 2, 0 at the end of entries that lack it, such as the key-40 records ending
    // in x. The test for an empty vector comes first, because back() may not be called on one.
    for (BadStream &entry : cases)
        if (entry.records.empty() || entry.records.back() != 0 || entry.records[entry.records.size() - 2] != 2) {
            entry.records.push_back(2);
            entry.records.push_back(0);
        }
    return cases;
}

// Adds each bad run of records to an otherwise good screen and opens it. The report part must
// disappear as a whole while the rest of the screen opens normally, which the named field and the
// label show.
TEST_F(TreeTest, BadStreamsLeaveTheScreenWithoutATree)
{
    for (const BadStream &entry : bad_streams()) {
        SmScreen *screen = build("screen height=4 width=20\nfield 1 start_row=1 start_column=1 length=5\n  edit name \"kept\"\n"
                                 "label start_row=2 start_column=1 text=\"label\"\n");
        // Copies the screen's own edit list without its last byte, the 0 that ends it. Records
        // added behind that 0 would not be seen as part of the list, so it is put back after them.
        std::vector<unsigned char> list(edit_list_data(screen->head.ext),
                                        edit_list_data(screen->head.ext) + edit_run_length(edit_list_data(screen->head.ext)) - 1);
        list.insert(list.end(), entry.records.begin(), entry.records.end());
        list.push_back(0);
        ASSERT_EQ(edit_list_attach(screen, list.data(), static_cast<long>(list.size())), 0) << entry.why;
        // Opened as a window, as a library screen is.
        images.push_back(std::make_unique<std::string>(display_test::screen_image(screen)));
        // The strings are held through pointers, so the addresses handed to the form list stay
        // valid while the vectors grow.
        names.push_back(std::make_unique<std::string>(entry.why));
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), images.back()->data(), static_cast<long>(images.back()->size())), 0);
        ASSERT_EQ(sm_r_window(entry.why, 0, 0), 0) << entry.why;
        EXPECT_EQ(rw_screen_tree(sm_cur_screen), nullptr) << entry.why;
        // The report writer itself must also answer that this is no report screen, beyond the tree
        // being absent.
        EXPECT_EQ(rw_ctrl_callback(RW_OP_REPORT_SCREEN, 0, sm_cur_screen), 0) << entry.why;
        EXPECT_GT(sm_n_fldno("kept"), 0) << entry.why;
        ASSERT_NE(sm_cur_screen->labels, nullptr) << entry.why;
        // Closed before the next case, so that sm_cur_screen in each round means the screen just
        // opened.
        sm_close_screen();
    }
}

TEST_F(TreeTest, PageSizeFromThePresentationFlags)
{
    struct Case {
        const char *width;
        const char *height;
        int twips_width;
        int twips_height;
    };
    // Twips are 1440 to the inch, with fractions dropped: 210 mm is 210 / 25.4 * 1440 = 11905.5
    // and gives 11905, and 8.5 in gives 12240. Units are read in either case of letters. A width
    // of "0" and a missing height both come out as one character cell, 144 by 240.
    const Case cases[] = {
        {"210mm", "297MM", 11905, 16837},
        {"8.5in", "11in", 12240, 15840},
        {"0", nullptr, 144, 240}, // pixels, without a window system to scale them
    };
    for (const Case &c : cases) {
        SmScreen *screen = build("screen height=4 width=20\n  report\nbox start_row=2 start_column=0 end_row=2 end_column=19 flags=0x0020\n");
        // Presentation flags 9 and 10 hold the width and the height as text with a unit; the
        // callback turns them into twips on the screen's extension.
        pi_flag_set(screen, 9, 0, c.width);
        pi_flag_set(screen, 10, 0, c.height);
        EXPECT_EQ(rw_ctrl_callback(RW_OP_PAGE_SIZE, 0, screen), 0);
        const RwScreenExt *ext = rw_screen_ext(screen);
        EXPECT_EQ(ext->page_width, c.twips_width) << c.width;
        EXPECT_EQ(ext->page_height, c.twips_height) << c.width;
    }
    // A layout area of a report screen 15840 twips high takes a font of half that.
    SmScreen *screen = screens_[1];
    // The font starts at size 100, so the size read back shows that the callback changed it. The
    // screen is the second of the cases above, since build keeps its screens in order, and half of
    // its 15840 is 7920.
    const int font = sm_font_new();
    sm_font_set(font, FONT_ATTR_SIZE, 100, nullptr);
    EXPECT_EQ(rw_ctrl_callback(RW_OP_AREA_FONT, font, screen->areas), font);
    int size = 0;
    sm_font_get(font, FONT_ATTR_SIZE, &size, nullptr);
    EXPECT_EQ(size, 7920);
    sm_font_free(font);
    // The display-mode byte 1: the page size is neither read nor answered.
    screen->pi_reset = 1;
    // If this height were read it would give 7200. The 15840 computed earlier must stay instead.
    pi_flag_set(screen, 10, 0, "5in");
    rw_page_size_compute(screen);
    EXPECT_EQ(rw_screen_ext(screen)->page_height, 15840);
}

TEST_F(TreeTest, DescriptionOfAnUnnamedSqlDetail)
{
    SmScreen *screen = build("screen height=2 width=10\n  report\n    format\n      detail sql_statement=\"select * from t\"\n");
    const RwNode *detail = rw_screen_tree(screen)->formats->details;
    // The detail has no name, so the description falls back on its source, led by the kind of
    // source. The text belongs to the caller and is released with sm_ffree.
    char *text = rw_node_describe(detail, 1);
    EXPECT_STREQ(text, "Detail: SQL select * from t");
    sm_ffree(text);
}

// A report screen read from a library, and what the object functions do with its nodes.
const char *const kLibraryReport = R"src(screen height=6 width=40
  report "sales"
    format
      detail "rows" sql_statement="select * from sales"
        print area="row"
        group "region" break_on="region"
        group "town" break_on="town"
        group "shop" break_on="shop"
          group_footer
            print area="shop_total"
      instance "totals"
        print area="total"
field 1 start_row=1 start_column=1 length=10
  edit name "amount"
)src";

// Where the file header keeps the file's kind.
constexpr std::size_t kKindByte = 8;

// Passed through the walk as an untyped pointer, so that the callback can collect names without
// global state.
struct Walked {
    std::vector<std::string> names;
};

// Called for each object of the screen, fields included, so it picks out the report nodes by kind
// before casting. Returning 0 lets the walk continue to the end.
int record_walk(int kind, void *object, void *data)
{
    if (kind == SM_OBJ_REPORT) {
        auto *node = static_cast<RwNode *>(object);
        // Nodes without a name have a null pointer here, which is shown as nothing after the
        // colon, as in "Print:".
        static_cast<Walked *>(data)->names.push_back(std::string(rw_node_kind_name(node)) + ":" +
                                                     (node->name ? node->name : ""));
    }
    return 0;
}

// The steps build on each other: the walk sees the library's full tree, the deletion changes it,
// and the copy and the saved file are then taken from the changed tree. Both group pointers and
// screens are fetched anew after such a change where they are needed.
TEST_F(TreeTest, ObjectFunctionsOnAReportScreenFromALibrary)
{
    test_support::TempDir dir;
    const std::string path = dir.file("reports.lib");
    kw_lib_install();
    LibError error{};
    KLIB *lib = kw_lib_open(path.c_str(), KF_WRITE | KF_CREATE, &error);
    ASSERT_NE(lib, nullptr);
    const std::string image = compiled(kLibraryReport);
    EXPECT_EQ(static_cast<unsigned char>(image[kKindByte]), 13) << "a report file";
    KFILE *member = kw_mem_new();
    kw_write(member, image.data(), static_cast<long>(image.size()));
    // Writing leaves the position at the end, so the file is wound back for the library to read it
    // from its start.
    kw_seek(member, 0, SEEK_SET);
    ASSERT_EQ(kw_lib_put_file(lib, "sales", member), 0);
    kw_close(member, 0);
    // The library is closed for writing before it is opened again by path for reading.
    kw_lib_close(lib);
    const int number = sm_l_open(path.c_str());
    ASSERT_GT(number, 0);
    register_source("target", "screen height=4 width=20\n");

    ASSERT_EQ(sm_r_window("sales", 0, 0), 0);
    SmScreen *report = sm_cur_screen;
    ASSERT_NE(rw_screen_tree(report), nullptr);
    // Walk: every node but name entries, once, in walk order.
    Walked walked;
    screen_walk_objects(report, record_walk, &walked);
    // The order is parent before children, and a node's children before its next sibling: the
    // footer's Print comes right after its group "shop" and before the Instance.
    EXPECT_EQ(walked.names, (std::vector<std::string>{"Report:sales", "Format:", "Detail:rows", "Print:", "Group:region",
                                                      "Group:town", "Group:shop", "Print:", "Instance:totals", "Print:"}));
    // Find by name.
    EXPECT_EQ(screen_find_object("town", report), rw_screen_tree(report)->formats->details->groups->next);

    // Delete the group between two groups: the next one's back link is repaired.
    ASSERT_EQ(sm_obj_delete("town"), 0);
    // The list is read again from the detail, and the previous_group link is checked as well as
    // next, because the groups are linked both ways and a deletion must mend both directions.
    const RwNode *region = rw_screen_tree(report)->formats->details->groups;
    ASSERT_NE(region->next, nullptr);
    EXPECT_STREQ(region->next->name, "shop");
    EXPECT_EQ(region->next->previous_group, region);
    EXPECT_EQ(screen_find_object("town", report), nullptr);

    // Copy the Detail into another screen: the copy is stored in that screen's records.
    ASSERT_EQ(sm_r_window("target", 0, 0), 0);
    SmScreen *target = sm_cur_screen;
    // The copy works on object ids, one for the node and one for the screen that is to receive it.
    // The target has no report of its own, so the Detail becomes the top of its tree.
    const int copy_id = sm_obj_copy_id(pr_obj_id(0, rw_screen_tree(report)->formats->details), pr_obj_id(0, target));
    ASSERT_GT(copy_id, 0);
    const RwNode *copy = rw_screen_tree(target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->node_kind, RW_NODE_DETAIL);
    EXPECT_STREQ(copy->name, "rows");
    EXPECT_EQ(copy->next, nullptr) << "the Instance after it stays behind";
    // The records are there without a call to store them in this test, so the copy itself has
    // written them.
    EXPECT_FALSE(tree_records(target).empty());
    // Goes through the screen's file image, to show that a tree with a Detail and no Report above
    // it can be read back.
    SmScreen *reread = read(display_test::screen_image(target));
    EXPECT_EQ(tree_text(rw_screen_tree(reread)), tree_text(copy));
    // Closes the target, which leaves the report screen as the current one again.
    sm_close_screen();

    // Save the report screen and read it again: a report file with the same tree.
    const std::string saved = display_test::screen_image(report);
    EXPECT_EQ(static_cast<unsigned char>(saved[kKindByte]), 13);
    SmScreen *again = read(saved);
    // The comparison is with the tree as it stands now, without the deleted group. It has to come
    // before the window is closed, while the report's screen still exists.
    EXPECT_EQ(tree_text(rw_screen_tree(again)), tree_text(rw_screen_tree(report)));
    sm_close_screen();
    sm_l_close(number);
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

// Follows a report from open to close, then three other opens: an inclusion that is missing, a
// report that is missing and a screen without a page size. Window counts show what each of them
// leaves behind.
TEST_F(TreeTest, ReportOpenIncludesItsScreensAndCloseLetsThemGo)
{
    register_source("inc_head", "screen height=3 width=30\n"
                                "  report \"head\"\n"
                                "field 1 start_row=1 start_column=1 length=10\n"
                                "  edit name \"title\"\n");
    register_source("main", "screen height=5 width=30\n"
                            "  include \"inc_head\"\n"
                            "  report \"main\"\n"
                            "    format\n"
                            "      instance\n"
                            "        print area=\"body\"\n"
                            "field 1 start_row=1 start_column=1 length=10\n"
                            "  edit name \"amount\"\n"
                            "box start_row=3 start_column=0 end_row=3 end_column=29 flags=0x0020\n");
    register_source("broken", "screen height=5 width=30\n  include \"nosuch\"\n  report \"b\"\n");
    register_source("paged", "screen height=5 width=30 pi_reset=1\n  report \"p\"\n");

    // The opening finds the screen by name, brings in its inclusion and returns a handle; the
    // calls below take that handle and not the screen.
    const RwHandle handle = rw_report_open("main", RW_OPEN_VISIBLE, 0);
    ASSERT_NE(handle, 0u);
    SmScreen *screen = rw_report_screen(handle);
    ASSERT_EQ(screen, sm_cur_screen);
    EXPECT_STREQ(rw_report_file_name(handle), "main");
    EXPECT_EQ(rw_report_flags(handle), RW_OPEN_VISIBLE);
    // The included report follows the report's own; its screen lies below a separator.
    const RwNode *tree = rw_report_tree(handle);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->name, "main");
    ASSERT_NE(tree->next, nullptr);
    EXPECT_STREQ(tree->next->name, "head");
    // The main screen's 5 rows, one row for the separator and the included screen's 3 rows make 9.
    EXPECT_EQ(screen->rows, 9);
    EXPECT_GT(sm_n_fldno("title"), 0);
    // The item table: both fields, the included one on its line below the separator.
    const RwItemTable *items = rw_report_items(handle);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count, 2);
    // The included field stands on row 1 of its own screen. Below 5 rows and the separator that
    // becomes row 7 counted from 0, and at 100 units a row its y is 700.
    EXPECT_EQ(items->items[1].y, 700);
    // No page width was given, so it is one column of 144 twips.
    EXPECT_EQ(rw_report_page_width(handle), 144);
    // Counted while the report is open, so the counts expected after the close and after the
    // failed open are one less.
    const int windows = sm_wcount();
    rw_report_close(handle);
    EXPECT_EQ(sm_wcount(), windows - 1);
    // A closed handle no longer leads to a report, so a handle kept too long is answered with
    // null.
    EXPECT_EQ(rw_report_get(handle), nullptr);

    // An inclusion that cannot be opened fails the open and leaves nothing open.
    EXPECT_EQ(rw_report_open("broken", 0, 0), 0u);
    EXPECT_EQ(sm_wcount(), windows - 1);
    EXPECT_EQ(rw_report_open("nosuch", 0, 0), 0u);
    // A screen whose display-mode byte is 1 answers no page size.
    const RwHandle paged = rw_report_open("paged", 0, 0);
    ASSERT_NE(paged, 0u);
    // The -1 stands for no answer. A missing size on an ordinary report screen gives 144 instead,
    // as for "main" above.
    EXPECT_EQ(rw_report_page_width(paged), -1);
    EXPECT_EQ(rw_report_page_height(paged), -1);
    rw_report_close(paged);
}

} // namespace
} // namespace rw_test
