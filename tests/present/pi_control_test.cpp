// The control hook: what reaches the driver and with which words, the toolbar results, the
// unit table, the driver's key tables, and codes nobody serves.
#include "tests/present/present_support.h"

#include "manager/term/keysets.h"
#include "present/core/pi_control.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

using PiControl = PresentTest;

int data_word;
// A recognisable address to hand through the hook. The tests here compare it and never read the
// word behind it.
void *const kData = &data_word;

TEST_F(PiControl, ForwardedRequestsReachTheirOperationWithTheWordsTheyPass)
{
    // Each request is sent with 5 and kData, so an expected argument of 0 or data not passed means
    // that the hook drops that word: the quit request gives up both, the tooltip style only the
    // argument.
    struct Case {
        int request;
        int operation;
        long expected_argument;
        bool data_passed;
    } cases[] = {
        {PI_CTL_QUIT, PI_OP_QUIT, 0, false},
        {PI_CTL_HELP_CURSOR, PI_OP_HELP_CURSOR, 5, true},
        {PI_CTL_TOOLTIP_STYLE, PI_OP_TOOLTIP_STYLE, 0, true},
        {PI_CTL_TOOLTIP_ACTIVATE, PI_OP_TOOLTIP_ACTIVATE, 5, false},
        {PI_CTL_TOOLBAR_OPTIONS, PI_OP_TOOLBAR_OPTIONS, 5, false},
        {PI_CTL_SYSTEM_ID, PI_OP_SYSTEM_ID, 0, false},
        {PI_CTL_STATUS_LAYOUT, PI_OP_STATUS_LAYOUT, 5, true},
        {PI_CTL_MSGBOX_DRIVER, PI_OP_MSGBOX_REQUEST, 5, true},
        {PI_CTL_FILE_BOX, PI_OP_FILE_BOX, 5, true},
        {PI_CTL_FOLDER_BOX, PI_OP_FOLDER_BOX, 5, true},
        {PI_CTL_FONT_ENUM, PI_OP_FONT_ENUM, 5, true},
        {PI_CTL_CHARTS_CHANGED, PI_OP_CHARTS_CHANGED, 5, true},
        {PI_CTL_DRIVER_C0D, PI_OP_C0D, 5, true},
        {PI_CTL_FONT_NORMALIZE, PI_OP_FONT_NORMALIZE, 5, true},
        {PI_CTL_WRAP_LINE_BOUNDS, PI_OP_WRAP_LINE_BOUNDS, 5, true},
        {PI_CTL_WRAP_MOVE_LINES, PI_OP_WRAP_MOVE_LINES, 5, true},
        {PI_CTL_CLOSE_LAST_QUERY, PI_OP_CLOSE_LAST_QUERY, 5, true},
        {PI_CTL_BASIC_RGB16, PI_OP_BASIC_RGB16, 5, true},
        {PI_CTL_CHART_METAFILE, PI_OP_CHART_METAFILE, 5, true},
        {PI_CTL_GRAPH_COLORS, PI_OP_GRAPH_COLORS, 5, true},
        {PI_CTL_TABCARD, PI_OP_TABCARD, 5, true},
    };
    start_recording();
    for (const Case &c : cases) {
        SCOPED_TRACE(pi_record_op_name(c.operation));
        pi_record_clear_log();
        // The start values differ from the expected ones: no row expects -1, and seen_data isn't
        // null because null is what some rows expect. A handler that never ran therefore fails the
        // case.
        intptr_t seen_argument = -1;
        void *seen_data = &seen_argument;
        pi_record_on(c.operation, [&](intptr_t argument, void *data) {
            seen_argument = argument;
            seen_data = data;
            return 42;
        });
        EXPECT_EQ(pi_control_hook(c.request, 5, kData), 42);
        EXPECT_EQ(seen_argument, c.expected_argument);
        EXPECT_EQ(seen_data, c.data_passed ? kData : nullptr);
        EXPECT_EQ(pi_record_log().size(), 1u);
        // The handler holds references to variables of this pass, so it is taken off before they
        // go out of scope.
        pi_record_on(c.operation, nullptr);
    }
}

TEST_F(PiControl, ModalBoxesRaiseTheDepthOnlyDuringTheDriverCall)
{
    start_recording();
    int depth_seen = -1;
    for (int operation : {PI_OP_FILE_BOX, PI_OP_FOLDER_BOX})
        pi_record_on(operation, [&](intptr_t, void *) {
            // The depth is back to 0 once the hook returns, so it can only be seen raised from
            // inside the driver's operation.
            depth_seen = pi_globals()->caret->modal_box_depth;
            return 0;
        });
    for (int request : {PI_CTL_FILE_BOX, PI_CTL_FOLDER_BOX}) {
        depth_seen = -1;
        pi_control_hook(request, 0, nullptr);
        EXPECT_EQ(depth_seen, 1);
        EXPECT_EQ(pi_globals()->caret->modal_box_depth, 0);
    }
}

// A driver answer of 0 isn't success: it becomes PI_ERR_TOOLBAR_SETTING, and -1 becomes
// PI_ERR_MISSING. PI_DRV_TOOLBAR_DONE gives 0, and another number such as 5 ends up as -1. Get and
// set share the mapping.
TEST_F(PiControl, ToolbarSettingResultsAreMapped)
{
    struct Case {
        int driver_result;
        int answer;
    } cases[] = {{PI_DRV_TOOLBAR_DONE, 0}, {-1, PI_ERR_MISSING}, {0, PI_ERR_TOOLBAR_SETTING}, {5, -1}};
    start_recording();
    for (const Case &c : cases)
        for (auto [request, operation] : {std::pair{PI_CTL_TOOLBAR_GET, PI_OP_TOOLBAR_GET},
                                          std::pair{PI_CTL_TOOLBAR_SET, PI_OP_TOOLBAR_SET}}) {
            SCOPED_TRACE(c.driver_result);
            pi_record_override(operation, c.driver_result);
            PiToolbarSetting setting{"Standard", 1};
            EXPECT_EQ(pi_control_hook(request, 3, &setting), c.answer);
        }
}

TEST_F(PiControl, UnknownAndUnservedCodesReachNoOperationAndAnswerZero)
{
    start_recording();
    // Named request codes are mixed with numbers such as 0x9999 and -1, since both kinds must look
    // the same to the caller: the answer is 0 and nothing goes to the driver.
    for (int request : {PI_CTL_SCREEN_WRITTEN, PI_CTL_LABEL_LENGTH, PI_CTL_ACCEPTED_C12, PI_CTL_ACCEPTED_C26,
                        0x9999, 0, -1, PI_CTL_FORM_HIDE, 0x70F}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(pi_control_hook(request, 3, kData), 0);
    }
    EXPECT_TRUE(pi_record_log().empty());
    // The relayout requests of objects reach no operation either: an object without a form
    // is answered -2.
    for (int request : {PI_CTL_ARRAY_FORM_CHANGED, PI_CTL_LABEL_FORM_CHANGED, PI_CTL_GRAPH_FORM_CHANGED,
                        PI_CTL_GRAPH_FORM_CHANGED_2}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(pi_control_hook(request, 3, nullptr), -2);
    }
    EXPECT_TRUE(pi_record_log().empty());
    // So does an I/O code above the table.
    EXPECT_EQ(pi_io_hook(12, 3, kData), 0);
    EXPECT_TRUE(pi_record_log().empty());
}

TEST_F(PiControl, KeysPassTheKeyFilterAndOnlyTheGotoPacketIsAListPacket)
{
    start_recording();
    // An ordinary key comes back from the filter as itself. The list test gives 1 for the goto
    // packet and 0 for the scroll packet, so being a packet isn't enough.
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, EXIT, nullptr), EXIT);
    EXPECT_EQ(pi_control_hook(PI_CTL_IS_LIST_PACKET, PI_PKT_GOTO, nullptr), 1);
    EXPECT_EQ(pi_control_hook(PI_CTL_IS_LIST_PACKET, PI_PKT_SCROLL, nullptr), 0);
}

TEST_F(PiControl, TheUnitTableStaysConstant)
{
    start_recording();
    struct Case {
        const char *name;
        int unit;
    } cases[] = {{"p", PI_UNIT_PIXELS}, {"C", PI_UNIT_CHARACTERS}, {"g", PI_UNIT_CELLS}, {"IN", PI_UNIT_INCHES},
                 {"mm", PI_UNIT_MILLIMETRES}, {"inches", PI_UNIT_DEFAULT}, {"", PI_UNIT_DEFAULT},
                 {nullptr, PI_UNIT_DEFAULT}};
    // Setting a default unit doesn't alter what the names mean: after mm, in or even bogus the
    // lookup gives the same results. Unknown and null names answer PI_UNIT_DEFAULT rather than the
    // unit just set, and C and IN must be found in capitals.
    for (const char *setting : {"mm", "in", "bogus"}) {
        char text[16];
        std::strcpy(text, setting);
        EXPECT_EQ(pi_control_hook(PI_CTL_DEFAULT_UNIT, 0, text), 0);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(setting) + " then " + (c.name ? c.name : "null"));
            EXPECT_EQ(pi_unit_lookup(c.name), c.unit);
        }
    }
    EXPECT_TRUE(pi_record_log().empty());
}

class PiKeyTables : public PresentTest {
protected:
    // Sets registered by the driver are taken out of the key set list here. registered() returns
    // its own list of pointers, so the loop can unlink and free sets without reading next from a
    // freed one. A set is freed only if unlinking it succeeded.
    void TearDown() override
    {
        for (KeySet *set : registered())
            if (sm_keyset_unlink(set))
                sm_ffree(set);
        PresentTest::TearDown();
    }
    // The sets in front of the list that hold driver rows (they do not own their blocks).
    static std::vector<KeySet *> registered()
    {
        std::vector<KeySet *> sets;
        // The walk ends at the first set that owns its blocks; this relies on driver sets being
        // put in front of those.
        for (KeySet *set = sm_keyset_first(); set && !(set->flags & KEYSET_OWNS_BLOCKS); set = set->next)
            sets.push_back(set);
        return sets;
    }
};

PiKeyRow row(const char *text, int key)
{
    PiKeyRow made{};
    // strncpy pads a short text with zeros but leaves no terminator when the text fills key_text,
    // so readers have to bound the length.
    std::strncpy(made.key_text, text, sizeof made.key_text);
    made.logical_key = key;
    return made;
}

TEST_F(PiKeyTables, DriverRowsAreRegisteredSortedAndEmptyTablesNotAtAll)
{
    start_recording();
    // The rows come in no order. Sorted by the bytes of their text they become Esc, F1, F10, F3,
    // so F10 stands before F3. Each logical key travels with its text, which is why entry 0
    // carries 1, the key of Esc.
    pi_record_set_key_rows(PI_OP_KEY_NAMES, {row("F3", 3), row("Esc", 1), row("F1", 2), row("F10", 4)});
    pi_record_set_key_rows(PI_OP_KEY_NAMES_WORDWRAP, {});
    pi_record_set_key_rows(PI_OP_KEY_NAMES_OPTIONMENU, {row("Up", 5)});
    KeySet *before = sm_keyset_first();
    EXPECT_EQ(pi_control_hook(PI_CTL_LOAD_KEY_TABLES, 0, nullptr), 0);

    // The driver is asked for each table once, also for the word wrap table that turns out to be
    // empty; that one registers no set, hence the two sets below.
    EXPECT_EQ(lines_of("PI_OP_KEY_NAMES").size(), 1u);
    EXPECT_EQ(lines_of("PI_OP_KEY_NAMES_WORDWRAP").size(), 1u);
    EXPECT_EQ(lines_of("PI_OP_KEY_NAMES_OPTIONMENU").size(), 1u);
    std::vector<KeySet *> sets = registered();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_STREQ(sets[0]->name, "optionmenu"); // the last registered is in front
    EXPECT_EQ(sets[1]->name, nullptr);
    EXPECT_EQ(sets[1]->next, before);
    ASSERT_EQ(sets[1]->count, 4);
    std::vector<std::string> order;
    for (int i = 0; i < sets[1]->count; i++)
        order.emplace_back(sets[1]->entries[i].sequence, strnlen(sets[1]->entries[i].sequence, 6));
    EXPECT_EQ(order, (std::vector<std::string>{"Esc", "F1", "F10", "F3"}));
    EXPECT_EQ(sets[1]->entries[0].key, 1);
    EXPECT_EQ(pi_keys_set_up(), 1);
}

TEST_F(PiKeyTables, NoRowsAtAllRegisterNothingAndLeaveTheKeysToAKeyFile)
{
    start_recording();
    for (int operation : {PI_OP_KEY_NAMES, PI_OP_KEY_NAMES_WORDWRAP, PI_OP_KEY_NAMES_OPTIONMENU})
        pi_record_set_key_rows(operation, {});
    KeySet *before = sm_keyset_first();
    pi_control_hook(PI_CTL_LOAD_KEY_TABLES, 0, nullptr);
    // With three empty answers the list keeps its old head, and pi_keys_set_up reports 0 instead
    // of 1.
    EXPECT_EQ(sm_keyset_first(), before);
    EXPECT_EQ(pi_keys_set_up(), 0);
}

} // namespace
