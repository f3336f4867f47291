// Application styles: the built-in classes by a field's place, the styles file in its two
// forms (written here by a small writer of the test's own), widening of masks, fall-backs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "manager/menu/menu_records.h"
#include "tm/styles/tm_styles.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_os.h"
#include "vnt/sm_tm.h"
#include "vnt/sm_tm_styles.h"

namespace {

// Writes styles files: numbers 16-bit big-endian, texts length-prefixed.
class StylesWriter {
public:
    // The magic decides the form: "KWST" records carry extra items in style(), "KWMD" records do
    // not. Magic and the '\1' after it make a header of five bytes, the count that a later test
    // cuts off to put another header in front.
    explicit StylesWriter(const char *magic) : full_(std::string(magic) == "KWST") { bytes_ = std::string(magic) + '\1'; }
    // High byte first, so 0x4300 is written as 0x43, 0x00. Bits above the low sixteen are dropped.
    StylesWriter &number(unsigned n)
    {
        bytes_ += static_cast<char>(n >> 8 & 0xff);
        bytes_ += static_cast<char>(n & 0xff);
        return *this;
    }
    // The length counts the bytes of the text and no terminator is written. An empty text is
    // therefore two zero bytes, which end() uses to close a list.
    StylesWriter &text(const std::string &t)
    {
        number(static_cast<unsigned>(t.size()));
        bytes_ += t;
        return *this;
    }
    // The order of the calls is the file's layout: name, attribute mask and value, protection mask
    // and value, a zero, flags, then the procedure. A number added or left out here shifts what
    // the parser reads for the rest of the file.
    StylesWriter &style(const std::string &name, unsigned mask, unsigned value, unsigned pmask = 0,
                        unsigned pvalue = 0, unsigned flags = 0, const std::string &procedure = "")
    {
        text(name).number(mask).number(value).number(pmask).number(pvalue).number(0).number(flags);
        // The full form puts two numbers and two texts between the flags and the procedure. A
        // parser that did not step over them would take the 7 for the length of the procedure's
        // name.
        if (full_)
            number(7).number(8).text("extra one").text("extra two");
        return text(procedure);
    }
    // An empty text stands where the next record's name would be. A complete file has two of
    // these, one after the styles and one after the modalities, even when there are no modalities.
    StylesWriter &end() { return text(""); }
    // No count is written for the styles, so the caller has to pass one name for each of the modes
    // 0 to 5.
    StylesWriter &modality(const std::string &name, const std::vector<std::string> &styles)
    {
        text(name);
        for (const std::string &s : styles)
            text(s);
        return *this;
    }
    const std::string &bytes() const { return bytes_; }

private:
    bool full_;
    std::string bytes_;
};

// Hands over the bytes with their exact size, since they contain zero bytes. The set comes back
// whatever the parser answers; a test that cares about the answer passes result, which is 0 for a
// file that was read and 1 for a foreign magic.
TmStyleSet parse(const std::string &bytes, int *result = nullptr)
{
    TmStyleSet set;
    int r = tm_styles_parse(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &set);
    if (result)
        *result = r;
    return set;
}

class Styles : public ::testing::Test {
protected:
    // The style set and the on/off switch outlive a test. Without this reset, styles loaded by one
    // test would be found by name in the next and hide the built-in ones.
    void TearDown() override
    {
        tm_style_set() = TmStyleSet();
        dm_disable_styles();
    }
    // Joins the names of the styles chosen for the modes, in mode order, with "-" where no style
    // applies. One string then shows a whole row: "edit show visit show show edit" has "visit" in
    // mode 2.
    static std::string per_mode(const TmFieldPlace &place)
    {
        std::string names;
        for (int mode = 0; mode < kStyleModes; mode++) {
            const TmStyle *style = tm_field_style(place, mode);
            names += (mode ? " " : "") + (style ? style->name : std::string("-"));
        }
        return names;
    }
};

TEST_F(Styles, BuiltInClassesFollowTheFieldsPlace)
{
    // The values of a place read in order: class name or null, in a table view, version column,
    // view updatable, key, link. The row for a link sets them all and still gets "change" in mode
    // 3, where a plain key gets "visit".
    struct Case {
        const char *what;
        TmFieldPlace place;
        const char *styles;  // modes 0-5
    } cases[] = {
        {"in no table view", {nullptr, false, false, false, false, false}, "- - - - - -"},
        {"version column in no view", {nullptr, false, true, false, false, false}, "edit show visit show show edit"},
        {"key of an updatable view", {nullptr, true, false, true, true, false}, "edit edit visit visit edit edit"},
        {"column of an updatable view", {nullptr, true, false, true, false, false}, "edit edit visit change edit edit"},
        {"column of a view not updatable", {nullptr, true, false, false, false, false}, "edit show visit show show edit"},
        {"key of a view not updatable", {nullptr, true, false, false, true, false}, "edit show visit show show edit"},
        {"version column of an updatable view", {nullptr, true, true, true, false, false}, "edit show visit show show edit"},
        {"a link skips the version and key tests", {nullptr, true, true, true, true, true}, "edit edit visit change edit edit"},
        {"-default- is no class", {"-Default-", true, false, true, true, false}, "edit edit visit visit edit edit"},
        {"-none-", {"-NONE-", true, false, true, true, false}, "- - - - - -"},
        {"a button class", {"save_button", false, false, false, false, false}, "inactive active inactive active active inactive"},
        {"an unknown class: the default", {"nosuch", true, false, true, false, false}, "all_def all_def all_def all_def all_def all_def"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(per_mode(c.place), c.styles) << c.what;
    // What the built-in styles protect: data entry and clearing for keys in VIEW and
    // UPDATE_OLD_OCC; entry, tab and clearing for fields of views not updatable.
    const TmStyle *visit = tm_style_find("VISIT");
    ASSERT_NE(visit, nullptr);
    // The protection bits are 1 for entry, 2 for tab and 4 for clearing. So 5 is entry and
    // clearing, and the 7 of "show" below adds the tab.
    EXPECT_EQ(visit->protect_mask, 5u);
    EXPECT_EQ(visit->protect_value, 5u);
    EXPECT_EQ(tm_style_find("show")->protect_value, 7u);
    // The same selection that flags 0x20 give a style read from a file; on a menu item it means
    // switched off.
    EXPECT_EQ(tm_style_find("inactive")->selection, 2);
    EXPECT_EQ(tm_style_find("nosuch"), nullptr);
}

TEST_F(Styles, BothFileFormsAreRead)
{
    // Both forms must give the same styles; the extra texts alone differ.
    for (const char *magic : {"KWMD", "KWST"}) {
        StylesWriter w(magic);
        w.style("Blue", 1, 1, 0xf, 2, 0x21, "paint").style("quiet", 0x700, 0x4300).end();
        w.modality("amount", {"blue", "quiet", "blue", "quiet", "blue", "quiet"}).end();
        int result = -1;
        TmStyleSet set = parse(w.bytes(), &result);
        EXPECT_EQ(result, 0) << magic;
        ASSERT_EQ(set.styles.size(), 2u) << magic;
        const TmStyle &blue = set.styles[0];
        EXPECT_EQ(blue.name, "Blue");
        // The mask written is 1, and it is widened to 0x07 for the whole foreground plus 0x80 for
        // HILIGHT. The value stays 1, so the style now also decides the bits it leaves at zero.
        EXPECT_EQ(blue.attribute_mask, 0x87u) << "a mask of 1 covers the foreground and HILIGHT";
        EXPECT_EQ(blue.attribute_value, 1u);
        EXPECT_EQ(blue.protect_mask, 0xfu);
        // The mask names the protections a style decides and the value says which of them are on.
        // Here all four bits are decided and just the tab bit, 2, is set.
        EXPECT_EQ(blue.protect_value, 2u);
        // Flags 0x21 split into two parts: the 1 gives required, the 0x20 gives selection 2.
        EXPECT_EQ(blue.required, 1);
        EXPECT_EQ(blue.selection, 2);
        EXPECT_EQ(blue.procedure, "paint");
        EXPECT_EQ(blue.extra_texts[1], std::string(magic) == "KWST" ? "extra two" : "");
        const TmStyle &quiet = set.styles[1];
        EXPECT_EQ(quiet.attribute_mask, kStyleBackAtt) << "part of the background widens to all of it";
        // The value written was 0x4300. Its 0x4000 marks the background as inherited, so the
        // colour part 0x0300 is dropped.
        EXPECT_EQ(quiet.attribute_value, 0x4000u) << "an inherited background has no colour";
        ASSERT_EQ(set.modalities.size(), 1u);
        EXPECT_EQ(set.modalities[0].styles[1], "quiet");
    }
}

TEST_F(Styles, FileStylesAndClassesComeFirstAndFallBackToTheDefault)
{
    StylesWriter w("KWMD");
    // This "edit" shares its name with a built-in style and hides it. Built-in styles the file
    // does not name stay available, which is why "all_def" can still be found below.
    w.style("edit", 0x87, 4).style("red", 0x87, 4).end();
    w.modality("amount", {"red", "missing", "-none-", "red", "red", "red"});
    w.modality("UPDATABLE", {"red", "red", "red", "red", "red", "red"}).end();
    tm_style_set() = parse(w.bytes());
    // The class is written "Amount" here and "amount" in the file, so this also checks that class
    // names match in either case.
    TmFieldPlace amount{"Amount", true, false, true, false, false};
    EXPECT_EQ(per_mode(amount), "red all_def all_def red red red")
        << "a missing style and -none- in a modality fall back to the default class";
    // With no class of its own, the field gets the built-in class for its place, which is
    // "UPDATABLE". Without the file's version the row would read "edit edit visit change edit
    // edit".
    TmFieldPlace column{nullptr, true, false, true, false, false};
    EXPECT_EQ(per_mode(column), "red red red red red red") << "the file's class of a built-in name";
    EXPECT_EQ(tm_style_find("EDIT")->attribute_value, 4u) << "the file's style of a built-in name";
}

TEST_F(Styles, ASameNameReplacesAndForeignOrShortFilesAreHarmless)
{
    StylesWriter w("KWMD");
    // "ONE" replaces "one" because names compare without regard to case. It takes over the first
    // place, so two styles remain and the first has protection value 2, not 1.
    w.style("one", 0, 0, 1, 1).style("ONE", 0, 0, 2, 2).style("two", 0, 0).end().end();
    TmStyleSet set = parse(w.bytes());
    ASSERT_EQ(set.styles.size(), 2u);
    EXPECT_EQ(set.styles[0].protect_value, 2u);

    int result = 0;
    // The first five bytes, magic and '\1', are exchanged and the rest is left valid, so the magic
    // alone can be the reason for the refusal.
    EXPECT_TRUE(parse("KWXX\1" + w.bytes().substr(5), &result).styles.empty());
    EXPECT_EQ(result, 1);
    // Cut at every byte: whatever was whole before the cut, never more.
    for (size_t cut = 0; cut <= w.bytes().size(); cut++) {
        TmStyleSet part = parse(w.bytes().substr(0, cut));
        EXPECT_LE(part.styles.size(), 2u) << cut;
    }
    // A long name keeps 31 characters; a newline ends a text early without shifting the rest.
    StylesWriter odd("KWMD");
    // The second name is stored with its full length of nine bytes. The parser has to consume all
    // nine although it keeps "two", or the numbers after it would be read from the wrong place;
    // the protection value 4 checked below shows that they are not.
    odd.style(std::string(40, 'n'), 0, 0).style("two\nlines", 0, 0, 4, 4).end();
    set = parse(odd.bytes());
    ASSERT_EQ(set.styles.size(), 2u);
    EXPECT_EQ(set.styles[0].name, std::string(31, 'n'));
    EXPECT_EQ(set.styles[1].name, "two");
    EXPECT_EQ(set.styles[1].protect_value, 4u);
}

TEST_F(Styles, LoadingFindsTheFileOnThePathAndTurnsStylesOn)
{
    test_support::TempDir dir;
    test_support::Settings settings;
    // Both settings point to the empty directory, so a styles file elsewhere on the machine cannot
    // change the result.
    settings.set(SM_OS_PATH, dir.path());
    settings.set(SM_OS_STARTUP_PATH, dir.path());
    // Switched off first, so that the 1 expected from the next switch call can come from
    // tm_load_styles() alone.
    dm_disable_styles();
    EXPECT_EQ(tm_load_styles(), 0) << "no file: the built-ins";
    // The switch functions answer the state before the call: 1 means that loading had turned
    // styles on, even without a file. The call also leaves them off again for the second load.
    EXPECT_EQ(dm_disable_styles(), 1);
    EXPECT_TRUE(tm_style_set().styles.empty());

    StylesWriter w("KWST");
    w.style("red", 0x87, 4).end().end();
    test_support::write_file(dir.file("styles.sty"), w.bytes());
    EXPECT_EQ(tm_load_styles(), 0);
    ASSERT_EQ(tm_style_set().styles.size(), 1u);
    EXPECT_EQ(tm_style_set().styles[0].name, "red");
    EXPECT_EQ(dm_enable_styles(), 1);
}

} // namespace

#include "tests/tm/tm_support.h"
#include "property/core/pr_shared.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"

namespace {

class StylesOnScreen : public tm_test::TmTest {
protected:
    // Replaces the base class's TearDown, so it has to call that one itself; the shared style
    // state is put back first.
    void TearDown() override
    {
        tm_style_set() = TmStyleSet();
        dm_disable_styles();
        TmTest::TearDown();
    }
    // The protections of a field: e entry, t tab, c clearing; "-" none.
    static std::string protection(const char *name)
    {
        // The letters are added in a fixed order, so results compare as plain strings: protection
        // value 5 shows as "ec" and 7 as "etc".
        int field = tm_field_number(name);
        std::string bits;
        if (sm_bitop(field, BIT_TST, SM_NBIT_EPROTECT) == 1)
            bits += 'e';
        if (sm_bitop(field, BIT_TST, SM_NBIT_TPROTECT) == 1)
            bits += 't';
        if (sm_bitop(field, BIT_TST, SM_NBIT_CPROTECT) == 1)
            bits += 'c';
        return bits.empty() ? "-" : bits;
    }
    static std::string all()
    {
        std::string s;
        for (const char *name : {"pat_id", "pat_name", "drug_name", "remark"})
            s += (s.empty() ? "" : " ") + protection(name);
        return s;
    }
};

TEST_F(StylesOnScreen, ModesProtectKeysAndViewsNotUpdatable)
{
    open("tmtree");
    dm_enable_styles();
    // Must come before the first mode is applied. What is saved here is what a field gets back for
    // anything its style does not set.
    ASSERT_EQ(tm_save_field_attrs(), 0);
    // The four fields stand for four kinds of place. In UPDATE_OLD_OCC the key pat_id has "visit"
    // (ec), pat_name has "change" (-), drug_name in a view not updatable has "show" (etc), and
    // remark has no style.
    struct Case {
        int mode;
        const char *protections;  // pat_id pat_name drug_name remark
    } cases[] = {
        {TM_VIEW_MODE, "ec ec ec -"},
        {TM_UPDATE_OLD_OCC_MODE, "ec - etc -"},
        {TM_NEW_MODE, "- - etc -"},
        {TM_UPDATE_MODE, "- - etc -"},
        {TM_INITIAL_MODE, "- - - -"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tm_apply_mode_screen(c.mode), 0);
        EXPECT_EQ(all(), c.protections) << "mode " << c.mode;
    }
    // Modes run from 0 to 5, so 7 is refused.
    EXPECT_EQ(tm_apply_mode_field(7, tm_field_number("pat_id"), 0, 0), DM_TM_BAD_MODE);
    // Switched off, a mode change leaves every field as it is.
    EXPECT_EQ(dm_disable_styles(), 1);
    // The last mode applied above left every field free. With styles on, VIEW would give "ec ec ec
    // -", so a row of "-" proves that nothing was touched.
    EXPECT_EQ(tm_apply_mode_screen(TM_VIEW_MODE), 0);
    EXPECT_EQ(all(), "- - - -");
    EXPECT_EQ(dm_enable_styles(), 0);
}

TEST_F(StylesOnScreen, AStyleGivesBackWhatItDoesNotSet)
{
    open("tmtree");
    dm_enable_styles();
    int remark = tm_field_number("remark");
    // The field's own protection has to be set before the save below, or there would be nothing to
    // give back.
    ASSERT_EQ(sm_bitop(remark, BIT_SET, SM_NBIT_TPROTECT), 0);
    ASSERT_EQ(tm_save_field_attrs(), 0);
    StylesWriter w("KWMD");
    // Mask 1 covers entry only. The tab bit is not in the mask, so the style has no say over it.
    w.style("lock_entry", 0, 0, 1, 1).end();
    w.modality("notes", {"lock_entry", "lock_entry", "lock_entry", "lock_entry", "lock_entry", "lock_entry"}).end();
    tm_style_set() = parse(w.bytes());
    // The DM_MODALITY tag ties the widget to the file's class. Without a class remark has no style
    // at all, as the test before this one shows.
    ASSERT_EQ(tm_tag_set(screen_widget_of_field(sm_cur_screen, remark), DM_MODALITY, "notes", 0), 0);
    EXPECT_EQ(tm_apply_mode_screen(TM_VIEW_MODE), 0);
    EXPECT_EQ(protection("remark"), "et") << "entry from the style, tab protection saved at START";
}

// The styles take a table view's DM_UPDATABLE "y" in either case: its columns are updatable.
TEST_F(StylesOnScreen, AViewUpdatableInLowerCaseIsStyledAsUpdatable)
{
    open("tmtree");
    dm_enable_styles();
    ASSERT_EQ(tm_tag_set(tm_find_view_object("visit"), DM_UPDATABLE, "y", 0), 0);
    ASSERT_EQ(tm_save_field_attrs(), 0);
    EXPECT_EQ(tm_apply_mode_screen(TM_NEW_MODE), 0);
    EXPECT_EQ(protection("visit_date"), "-");
    // The tag is changed after the save, and applying the mode again is enough: "show" now
    // replaces "edit".
    ASSERT_EQ(tm_tag_set(tm_find_view_object("visit"), DM_UPDATABLE, "N", 0), 0);
    EXPECT_EQ(tm_apply_mode_screen(TM_NEW_MODE), 0);
    EXPECT_EQ(protection("visit_date"), "etc");
}

// A style that sets the foreground colour takes the field's own named colour away; a style that
// does not gives it back.
TEST_F(StylesOnScreen, AStyledColourReplacesTheFieldsOwnColourEdit)
{
    open("tmtree");
    dm_enable_styles();
    int remark = tm_field_number("remark");
    ASSERT_EQ(pr_builtin_install(), 0);
    // The property calls work with an id made for the widget, not with the field number.
    int id = pr_make_id(0, SM_OBJ_WIDGET, screen_widget_of_field(sm_cur_screen, remark));
    ASSERT_EQ(sm_prop_set_int(id, PR_FG_COLOR_TYPE, 1), 0);
    ASSERT_EQ(sm_prop_set_str(id, PR_FG_COLOR_NAME, "red"), 0);
    // The save has to follow the two property calls, since the named colour checked at the end is
    // given back from it.
    ASSERT_EQ(tm_save_field_attrs(), 0);
    StylesWriter w("KWMD");
    // The mask 1 of "blue" widens to the whole foreground and so sets a colour. The mask 0 of
    // "plain" sets nothing.
    w.style("blue", 1, 1).style("plain", 0, 0).end();
    // Even modes get "blue" and odd ones "plain", so going from INITIAL to NEW first takes the
    // named colour away and then brings it back.
    w.modality("notes", {"blue", "plain", "blue", "plain", "blue", "plain"}).end();
    tm_style_set() = parse(w.bytes());
    ASSERT_EQ(tm_tag_set(screen_widget_of_field(sm_cur_screen, remark), DM_MODALITY, "notes", 0), 0);
    EXPECT_EQ(tm_apply_mode_screen(TM_INITIAL_MODE), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_FG_COLOR_TYPE), 0);
    EXPECT_EQ(tm_apply_mode_screen(TM_NEW_MODE), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_FG_COLOR_TYPE), 1);
    char *name = sm_prop_get_str(id, PR_FG_COLOR_NAME);
    EXPECT_STREQ(name ? name : "", "red");

}

// Menu items follow the mode through their MNI_TM_CLASS: a bar with a submenu, built-in classes
// and one from the file that calls no procedure.
class MenuStyles : public ::testing::Test {
protected:
    void SetUp() override
    {
        mn_manager_reset();
        sm_menu_hook_set(sm_menu_manager);
        sm_menu_driver_set(nullptr);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), MNERR_OK);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "file"), MNERR_OK);
        item("bar", MI_ACTION_BTTN, "save", "save_button");
        item("bar", MI_SUBMENU, "file_item", "");
        // Hangs "file" below the bar, so the test can see that styles reach the items of a submenu
        // too. Both menus have to exist by now.
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file_item", MNI_SUBMENU, 0, "file"), MNERR_OK);
        item("bar", MI_ACTION_BTTN, "plain", "");
        item("file", MI_ACTION_BTTN, "new", "new_button");
        item("file", MI_ACTION_BTTN, "view", "view_button");
        item("file", MI_ACTION_BTTN, "own", "own_class");
    }
    void TearDown() override
    {
        mn_manager_reset();
        sm_menu_hook_set(nullptr);
        tm_style_set() = TmStyleSet();
        // The hook points to a function that belongs to one test; left in place it would go on
        // counting in later ones.
        sm_screen_event_hook = nullptr;
    }
    // A failed ASSERT leaves this helper alone and does not stop SetUp. An empty class means that
    // the item gets no MNI_TM_CLASS.
    static void item(const char *menu, int type, const char *name, const char *tm_class)
    {
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", menu, -1, type, name), MNERR_OK);
        if (*tm_class) {
            ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_TM_CLASS, 0, tm_class), MNERR_OK);
        }
    }
    // "save new view own plain": 1 active, 0 not.
    static std::string active()
    {
        std::string out;
        for (auto [menu, name] : {std::pair{"bar", "save"}, {"file", "new"}, {"file", "view"}, {"file", "own"},
                                  {"bar", "plain"}})
            out += std::to_string(sm_n_mnitem_get_int(MNL_APPLIC, "app", menu, name, MNI_ACTIVE));
        return out;
    }
};

TEST_F(MenuStyles, ItemsAndSubmenusFollowTheMode)
{
    EXPECT_EQ(tm_apply_menu_styles(), -1) << "nothing installed: no current menu";
    StylesWriter w("KWMD");
    // Flags 0x10 make an item active and 0x20 inactive. The masks are zero because a menu item
    // needs just the selection.
    w.style("on", 0, 0, 0, 0, 0x10).style("off", 0, 0, 0, 0, 0x20).end();
    w.modality("own_class", {"off", "on", "off", "on", "off", "on"}).end();
    tm_style_set() = parse(w.bytes());
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    // The last digit stays 1 throughout: "plain" has no class, so no mode changes it. "own"
    // follows the file's class and is active in the odd modes.
    struct Case {
        int mode;
        const char *active;  // save new view own plain
    } cases[] = {
        {TM_INITIAL_MODE, "01101"},
        {TM_NEW_MODE, "10011"},
        {TM_VIEW_MODE, "01101"},
        {TM_UPDATE_MODE, "10001"},
        {5, "00011"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tm_apply_menu_bar_styles(c.mode), 0);
        EXPECT_EQ(active(), c.active) << "mode " << c.mode;
    }
    EXPECT_EQ(tm_apply_menu_bar_styles(6), DM_TM_BAD_MODE);
    // No transaction: the styles of a transaction not yet started.
    ASSERT_EQ(tm_apply_menu_bar_styles(TM_NEW_MODE), 0);
    EXPECT_EQ(tm_apply_menu_styles(), 0);
    EXPECT_EQ(active(), "00011");
}

TEST_F(MenuStyles, ShowingTheBarAsksForTheStyles)
{
    // A lambda without captures is needed for the hook, so the counter is static. It is set to
    // zero separately because a static is initialised once, even if the test is repeated.
    static int shown;
    shown = 0;
    sm_screen_event_hook = [](int code, int, int, int, void *) {
        shown += code == SM_EVENT_MENU_SHOWN;
        return 0;
    };
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    // At least one event is asked for, so showing the bar more than once is no failure.
    EXPECT_GE(shown, 1);
}

} // namespace
