// Field colours: colour edits resolved through the colour map (names, aliases, class defaults),
// the unresolved colour, inherited backgrounds and the screen body's foreground rule; an
// element's colour, run-time and drawn attributes and what the presentation interface hears.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_image.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_kfile.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_options.h"

namespace {

// Compiles the map source into a memory file and loads the bytes. A failed ASSERT here returns
// from this helper alone; the caller carries on, with the test marked as failed.
void load_map(const std::string &source)
{
    KFILE *out = kw_mem_new();
    std::string error;
    ASSERT_EQ(sm_colormap_compile(source, out, error), 0) << error;
    long size = kw_size(out);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Writing left the position at the end, so the file is rewound before it is read.
    kw_seek(out, 0, SEEK_SET);
    kw_read(out, bytes.data(), size);
    kw_close(out, 0);
    ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), 0);
}

// The edit's data is one mode byte followed by the name without a terminator; its length is passed
// along. Mode 1 takes the colour from the name, mode 2 from the class default and needs no name.
void colour_edit(void *object, int key, int mode, const std::string &name = "")
{
    std::string data(1, static_cast<char>(mode));
    data += name;
    ASSERT_EQ(edit_set(object, key, data.data(), static_cast<int>(data.size())), 0);
}

// Gives the tests one five-character field, attribute 0x0007, on a screen whose body is 0x0107,
// and a small colour map. "crimson" has a value of its own but is an alias of red. The names c0 to
// c10 form a chain of eleven aliases ending at c11, which has no entry. The field and screen
// records are built directly and never opened as a window.
struct FieldColours : ::testing::Test {
    SmScreen *screen = nullptr;
    SmWidget *field = nullptr;
    void SetUp() override
    {
        std::string chain;
        for (int i = 0; i < 11; i++)
            chain += "colour c" + std::to_string(i) + " = 4 alias c" + std::to_string(i + 1) + "\n";
        load_map("colour red = 0x04\ncolour crimson = 0x06 alias red\ncolour yellow = 0x06\n"
                 "default 3 = 0x02\ndefault 1 = 0 yellow\n" +
                 chain);
        screen = screen_new(nullptr, 5, 20);
        screen->default_attr = 0x0107;
        ASSERT_EQ(screen_elements_reserve(screen, 1), 0);
        field = widget_new(screen, 1, 1, 1, 1, 1, 0, 5, WT_FIELD);
        field->first->attr = 0x0007;
    }
    void TearDown() override
    {
        screen_free(screen);
        sm_colormap_clear();
    }
};

} // namespace

TEST_F(FieldColours, ColourEditsResolveThroughTheMap)
{
    struct Case {
        const char *what;
        int key, mode;
        std::string name;
        unsigned expected;
    };
    // A colour edit replaces just its own part of 0x0007. Red (0x04) as foreground gives 0x0004;
    // as background it moves up eight bits and gives 0x0407. "crimson" gives red's 0x04, not its
    // own 0x06. Mask 0xC700 is the background part, so an unresolved foreground shows the bits
    // outside it, and an unresolved background adds the bits inside it to the untouched foreground
    // 7.
    const Case cases[] = {
        {"no edit", 0, 0, "", 0x0007},
        {"a name", NB_FOREGROUND, 1, "red", 0x0004},
        {"an alias", NB_FOREGROUND, 1, "crimson", 0x0004},
        {"a background", NB_BACKGROUND, 1, "red", 0x0407},
        {"the class default", NB_FOREGROUND, 2, "", 0x0002},
        {"a missing name", NB_FOREGROUND, 1, "purple", SM_COLOUR_UNRESOLVED & ~0xC700u},
        {"an alias chain too long", NB_FOREGROUND, 1, "c0", SM_COLOUR_UNRESOLVED & ~0xC700u},
        {"a background missing", NB_BACKGROUND, 1, "purple", 0x0007 | (SM_COLOUR_UNRESOLVED & 0xC700u)},
    };
    for (const Case &c : cases) {
        // The computed colour replaces the stored one: each case starts from the stored colour.
        sm_elem_set_attr(field->first, 0x0007);
        // Edits from the previous case would otherwise still apply to this one.
        edit_list_free_all(&field->head.ext);
        if (c.key)
            colour_edit(field, c.key, c.mode, c.name);
        sm_widget_color_invalidate(field);
        EXPECT_EQ(sm_elem_effective_attr(field->first), c.expected) << c.what;
    }
}

// The name a colour source hands out (what the presentation interface turns into a colour) has
// the aliases followed; names handed out stay valid while the other part is looked up.
TEST_F(FieldColours, TheNamesHandedOutFollowTheAliases)
{
    // An alias is followed even to a name without an entry: c10 gives c11. When the chain is too
    // long, as from c0, the stored name itself is handed out, and a name not in the map also comes
    // back unchanged.
    const struct {
        const char *stored;
        const char *handed_out;
    } cases[] = {
        {"red", "red"}, {"crimson", "red"}, {"c10", "c11"}, {"c0", "c0"}, {"purple", "purple"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        edit_list_free_all(&field->head.ext);
        colour_edit(field, NB_FOREGROUND, 1, c.stored); // stored without its terminator
        const char *name = nullptr;
        EXPECT_EQ(sm_field_color_source(field, NB_FOREGROUND, &name), 1);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.handed_out);
        EXPECT_STREQ(sm_color_name_followed(c.stored), c.handed_out);
    }
    edit_list_free_all(&field->head.ext);
    // The explicit length 8 takes in the terminating zero, so a name stored with its terminator
    // must resolve like one stored without.
    colour_edit(field, NB_FOREGROUND, 1, std::string("crimson", 8)); // with its terminator
    colour_edit(field, NB_BACKGROUND, 1, "yellow");
    const char *foreground = nullptr, *background = nullptr;
    // Both names are fetched before either is compared, so a shared buffer overwritten by the
    // second look-up would show up here.
    sm_field_color_source(field, NB_FOREGROUND, &foreground);
    // The answer is mode 1 with bit 0x8000 set as well, whereas the foreground look-ups above
    // answer a bare 1.
    EXPECT_EQ(sm_field_color_source(field, NB_BACKGROUND, &background), 0x8001);
    EXPECT_STREQ(foreground, "red");
    EXPECT_STREQ(background, "yellow");
    const char *stored = nullptr;
    EXPECT_EQ(sm_color_edit_get(field->head.ext, NB_FOREGROUND, &stored), 1);
    EXPECT_STREQ(stored, "crimson") << "the edit itself answers the name as stored";
    // The pointer still holds "crimson" from the call before, so this shows that a missing edit
    // resets it to null.
    EXPECT_EQ(sm_color_edit_get(field->head.ext, NB_BACKGROUND_BORDER, &stored), 0);
    EXPECT_EQ(stored, nullptr);
}

TEST_F(FieldColours, AnInheritedBackgroundComesFromTheScreenBody)
{
    // Bit 0x4000 marks the background as inherited. The body's 0x0107 supplies 0x0100, which gives
    // 0x4102 with the field's own foreground 2.
    field->first->attr = 0x4002;
    // The background is the body's; the inherited mark stays for later recolouring.
    EXPECT_EQ(sm_elem_effective_attr(field->first), 0x4102u);
}

// The body's old foreground 7 is not simply kept: on yellow (0x06) it becomes 0 with the highlight
// bit 0x80, giving 0x0680, while red (0x04) gives 0x0407.
TEST_F(FieldColours, TheScreenBodyForegroundFollowsItsBackground)
{
    colour_edit(screen, NB_BACKGROUND, 1, "yellow");
    sm_screen_recolor(screen);
    EXPECT_EQ(screen->default_attr, 0x0600u | 0x80u) << "a yellow background: highlighted black";
    edit_list_free_all(&screen->head.ext);
    colour_edit(screen, NB_BACKGROUND, 2);
    // Puts the starting colour back; otherwise the result of the previous step would already equal
    // the expected value.
    screen->default_attr = 0x0107;
    sm_screen_recolor(screen);
    EXPECT_EQ(screen->default_attr, 0x0600u | 0x80u) << "the body's class default names yellow";
    // Setting the same key again replaces the mode 2 edit, so no clearing is needed in between.
    colour_edit(screen, NB_BACKGROUND, 1, "red");
    sm_screen_recolor(screen);
    EXPECT_EQ(screen->default_attr, 0x0407u) << "a red background: white";
}

namespace {

// The presentation requests an element's colours send: request, argument and, for 1800, the
// previous attribute and which attribute (0 colour, 1 run-time) changed.
struct Told {
    int request;
    long argument, previous, which;
    bool operator==(const Told &) const = default;
};

// Records what the presentation interface is told. The hook goes in after the base fixture has
// built its objects and comes out before they are freed, so neither building nor freeing leaves
// entries. The list is static because the hook's lambda captures nothing.
struct ElementAttributes : FieldColours {
    static inline std::vector<Told> told;
    void SetUp() override
    {
        FieldColours::SetUp();
        told.clear();
        pi_set_control_hook([](int request, long argument, void *data) {
            if (request == PI_CTL_ATTR_CHANGED) {
                // The data is read as an ElementAnnouncement for this request alone; other
                // requests are recorded with zeros in the last two places.
                const auto *what = static_cast<ElementAnnouncement *>(data);
                told.push_back({request, argument, what->value, what->extra});
            } else {
                told.push_back({request, argument, 0, 0});
            }
            return 0;
        });
    }
    void TearDown() override
    {
        pi_set_control_hook(nullptr);
        // Tests in this group change options, which are not tied to the screen and would carry
        // over into later tests.
        sm_option_reset_defaults();
        FieldColours::TearDown();
    }
    static std::vector<int> requests()
    {
        std::vector<int> made;
        for (const Told &t : told)
            made.push_back(t.request);
        return made;
    }
};

} // namespace

TEST_F(ElementAttributes, SettingTheSameAttributeTwiceTellsOnce)
{
    SmElement *e = field->first;
    // Setter and attribute are passed as pointers, so one loop checks both pairs.
    struct Case {
        const char *what;
        void (*set)(SmElement *, unsigned);
        unsigned SmElement::*attribute;
        long which;
    };
    const Case cases[] = {
        {"the colour", sm_elem_set_attr, &SmElement::attr, 0},
        {"the run-time attribute", sm_elem_set_attr_override, &SmElement::run_attr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the old value is read: a run-time attribute could hide the colour change,
        // and the second case expects a previous value of 0.
        e->run_attr = 0;
        told.clear();
        const unsigned before = e->*c.attribute;
        c.set(e, 0x0402);
        c.set(e, 0x0402);
        EXPECT_EQ(e->*c.attribute, 0x0402u);
        // Two calls with 0x0402 leave one entry, which holds the attribute from before the first
        // call; the second call changes nothing and is silent.
        EXPECT_EQ(told, (std::vector<Told>{{PI_CTL_ATTR_CHANGED, 0, static_cast<long>(before), c.which}}));
    }
}

TEST_F(ElementAttributes, AColourHiddenByARunTimeAttributeIsNotTold)
{
    SmElement *e = field->first;
    struct Case {
        const char *what;
        unsigned run_time;
        bool told_colour;
    };
    // A run-time attribute with its own background covers the colour completely, so a change of
    // colour is stored but not announced. With 0x4001 the background still comes from the colour,
    // so the change can be seen and is announced.
    const Case cases[] = {
        {"no run-time attribute", 0, true},
        {"a run-time attribute of its own", 0x0301, false},
        {"a run-time attribute that inherits its background", 0x4001, true},
    };
    unsigned colour = 0x0002;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written directly and not through the setter, which would send an announcement of its
        // own.
        e->run_attr = c.run_time;
        told.clear();
        // The colour goes up each time because setting an unchanged value sends nothing whatever
        // the run-time attribute.
        sm_elem_set_attr(e, ++colour);
        EXPECT_EQ(e->attr, colour);
        EXPECT_EQ(told.size(), c.told_colour ? 1u : 0u);
    }
    // A local-data-block screen is never shown: nothing is told.
    screen->flags |= SCR_LDB;
    told.clear();
    sm_elem_set_attr(e, 0x0104);
    sm_elem_set_attr_override(e, 0x0105);
    sm_screen_recolor(screen);
    EXPECT_TRUE(told.empty());
    screen->flags &= ~SCR_LDB;
}

TEST_F(ElementAttributes, AColourIsComputedOnceUntilInvalidated)
{
    SmElement *e = field->first;
    colour_edit(field, NB_FOREGROUND, 1, "red");
    EXPECT_EQ(sm_elem_effective_attr(e), 0x0004u);
    EXPECT_EQ(e->attr, 0x0004u) << "the computed colour is kept";
    // A changed colour edit shows only once the widget's colours are invalidated.
    edit_list_free_all(&field->head.ext);
    colour_edit(field, NB_FOREGROUND, 1, "yellow");
    // Still red: the computed colour was stored over the element's attribute, and replacing the
    // edit does not by itself discard it.
    EXPECT_EQ(sm_elem_effective_attr(e), 0x0004u);
    // Both marks are cleared first, so finding them set afterwards proves that the invalidation
    // set them. Bit 0x10 of bits[3] is the element's own redraw mark; the flag tells the screen
    // that it has marked widgets.
    screen->flags &= ~SCR_WIDGETS_MARKED;
    e->bits[3] &= static_cast<unsigned char>(~0x10);
    sm_widget_color_invalidate(field);
    EXPECT_TRUE(e->bits[3] & 0x10) << "the element is drawn again";
    EXPECT_TRUE(screen->flags & SCR_WIDGETS_MARKED);
    EXPECT_EQ(sm_elem_effective_attr(e), 0x0006u);
    // The element form only forgets the colour.
    edit_list_free_all(&field->head.ext);
    colour_edit(field, NB_FOREGROUND, 1, "red");
    sm_elem_color_invalidate(e);
    EXPECT_EQ(sm_elem_effective_attr(e), 0x0004u);
}

TEST_F(ElementAttributes, AnInheritedBackgroundComesFromTheEnclosingColouredBox)
{
    SmArea *box = area_insert(screen, 0, 0, 4, 19, 0x0207);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->flags & AREA_BOX, AREA_BOX);
    struct Case {
        const char *what;
        unsigned box_attr;
        std::uint32_t box_flags;
        unsigned expected;
    };
    // The search falls back to the body when the box is hidden or inherits its own background,
    // giving 0x4102 in place of 0x4202.
    const Case cases[] = {
        {"a box with its own background", 0x0207, AREA_BOX, 0x4202},
        {"a hidden box", 0x0207, AREA_BOX | AREA_HIDDEN, 0x4102},
        {"a box that inherits too", 0x4007, AREA_BOX, 0x4102},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box->attr = c.box_attr;
        box->flags = c.box_flags;
        // The colour computed in the previous case is replaced by the inheriting one, and
        // recolouring the screen then drops what was cached.
        sm_elem_set_attr(field->first, 0x4002);
        sm_screen_recolor(screen);
        EXPECT_EQ(sm_elem_effective_attr(field->first), c.expected);
        // The look-up returns the box just when its background is the one used; for a hidden or
        // inheriting box it returns null.
        EXPECT_EQ(sm_widget_grid_ext(field) == box, c.expected == 0x4202u);
    }
    EXPECT_EQ(sm_widget_grid_ext(screen), nullptr);
    EXPECT_EQ(sm_widget_grid_ext(nullptr), nullptr);
}

TEST_F(ElementAttributes, RecolouringTellsEveryObject)
{
    SmArea *box = area_insert(screen, 3, 0, 4, 19, 0x0007);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(label_insert(screen, 2, 0, "Name", 0x0007), nullptr);
    // Set directly, so that no entry precedes those of the recolouring.
    field->first->run_attr = 0x0301;
    sm_screen_recolor(screen);
    // The comparison fixes the order: the screen's colours, then the box, the field and the label.
    // The field's entry carries its run-time attribute 0x0301 as the previous value. It is sent
    // even though that attribute covers the colour, unlike the change made through
    // sm_elem_set_attr above.
    EXPECT_EQ(told, (std::vector<Told>{{PI_CTL_FORM_COLORS, 0, 0, 0},
                                       {PI_CTL_GRAPH_DIRTY_1, 0, 0, 0},
                                       {PI_CTL_ATTR_CHANGED, 1, 0x0301, 0},
                                       {PI_CTL_LABEL_CHANGED, 0, 0, 0}}));
    // Recolouring marks the element for drawing and forgets its computed colour, which is then
    // worked out again when next asked for.
    EXPECT_TRUE(field->first->bits[3] & 0x10);
    EXPECT_FALSE(field->first->bits[3] & SM_ELEM_COLOUR_CACHED);
}

TEST_F(ElementAttributes, TheDrawnAttributeStartsFromTheRunTimeAttribute)
{
    SmElement *e = field->first;
    struct Case {
        const char *what;
        unsigned colour, run_time, expected;
    };
    // A run-time attribute with its own background replaces the colour entirely. One with 0x4000
    // keeps its foreground and takes the background bits of the colour: 0x4004 over 0x0502 gives
    // 0x4504. In the last case its own 0x0100 is dropped for the colour's 0x8500, giving 0xc504.
    const Case cases[] = {
        {"the colour", 0x0002, 0, 0x0002},
        {"a run-time attribute of its own", 0x0002, 0x0304, 0x0304},
        {"a run-time attribute inheriting the colour's background", 0x0502, 0x4004, 0x4504},
        {"a highlighted background is the colour's too", 0x8502, 0x4104, 0xc504},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_elem_set_attr(e, c.colour);
        sm_elem_set_attr_override(e, c.run_time);
        EXPECT_EQ(sm_elem_draw(e), c.expected);
        EXPECT_EQ(e->drawn_attr, c.expected);
    }
}

TEST_F(ElementAttributes, TheDrawnAttributeIsKeptUntilTheElementIsMarked)
{
    SmElement *e = field->first;
    sm_elem_set_attr(e, 0x0002);
    // Start with both marks clear, so that the checks below see the ones set by drawing.
    screen->flags &= ~SCR_WIDGETS_MARKED;
    e->bits[3] &= static_cast<unsigned char>(~0x10);
    EXPECT_EQ(sm_elem_draw(e), 0x0002u);
    EXPECT_TRUE(e->bits[3] & 0x10) << "a new drawn attribute is drawn";
    EXPECT_TRUE(screen->flags & SCR_WIDGETS_MARKED);
    // What it depends on changes without the element being marked: the kept one is used.
    screen->current_element = e;
    sm_option(3, 1);
    EXPECT_EQ(sm_elem_draw(e), 0x0002u);
    sm_elem_mark_redraw(e);
    // After the mark the attribute is worked out again: 0x0002 gains 0x80 and has 0x10 toggled,
    // giving 0x0092.
    EXPECT_EQ(sm_elem_draw(e), (0x0002u | 0x80) ^ 0x10);
    // Storing the same drawn attribute again marks nothing.
    e->bits[3] &= static_cast<unsigned char>(~0x10);
    sm_elem_store_attr(e, e->drawn_attr);
    EXPECT_FALSE(e->bits[3] & 0x10);
    // The fixture frees the screen afterwards, so the pointer to its element is taken back first.
    screen->current_element = nullptr;
}

TEST_F(ElementAttributes, TheReportWriterPicksTheClassDefaultOfItsObjects)
{
    static std::vector<long> asked;
    asked.clear();
    // The fixture knows nothing of this hook, so the previous one is kept and put back at the end
    // of the test.
    RwCtrlHook previous = sm_rw_set_ctrl_hook([](int request, long argument, void *) {
        if (request == 29)
            asked.push_back(argument);
        // The answer holds class 3 in its upper byte, which leads to the map's "default 3 = 0x02"
        // and so to the push button's 0x0002.
        return (3 << 8) | 2; // the text fields' default
    });
    colour_edit(field, NB_FOREGROUND, 2);
    struct Case {
        const char *what;
        unsigned char type;
        std::vector<long> asked;
        unsigned expected;
    };
    // The hook is asked for the push button alone. The text field finds its class default in the
    // map without asking, and the toggle button gets the unresolved colour, also without asking.
    const Case cases[] = {
        {"a text field keeps its own default", WT_FIELD, {}, 0x0002},
        {"a push button's default is the report writer's", WT_PUSH_BUTTON, {1282}, 0x0002},
        {"a toggle button's default (not in the map) is unresolved", WT_TOGGLE_BUTTON, {}, SM_COLOUR_UNRESOLVED & ~0xC700u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        field->type = c.type;
        sm_elem_set_attr(field->first, 0x0007);
        sm_widget_color_invalidate(field);
        EXPECT_EQ(sm_elem_effective_attr(field->first), c.expected);
        EXPECT_EQ(asked, c.asked);
    }
    field->type = WT_FIELD;
    sm_rw_set_ctrl_hook(previous);
}

// In the old compatible mode an empty current field of a group is emphasised as a text field,
// not as the group's current item.
TEST_F(ElementAttributes, AnEmptyOccurrenceCountsOnlyInTheCompatibleMode)
{
    // Emphasis depends on the group, on the screen being current and on the field being its
    // current element, so all three are set up here and the last two are undone at the end.
    SmGroup *group = group_new(screen, 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group_add_member(group, field), 0);
    SmScreen *previous = screen_set_current(screen);
    SmElement *e = field->first;
    screen->current_element = e;
    sm_elem_set_attr(e, 0x0007);
    struct Case {
        const char *what;
        int compatible;
        const char *text;
        unsigned expected;
    };
    // 32832 is 0x8040, so the emphasised current item is drawn as 0x0007 ^ 0x8040 = 0x8047. In
    // compatible mode a blank field, or one holding its null value, stays at 0x0007; with the
    // option off, a blank field is emphasised like a filled one.
    const Case cases[] = {
        {"a filled current item", 1, "abc  ", 0x0007 ^ 32832},
        {"an empty one, compatible", 1, "     ", 0x0007},
        {"an empty one otherwise", 0, "     ", 0x0007 ^ 32832},
        {"the null value, compatible", 1, "none ", 0x0007},
    };
    // The edit's text is a byte of value 1 followed by "none"; the hex escape ends at the "n",
    // which is not a hex digit.
    ASSERT_EQ(edit_set_str(field, NULLFLD, "\x01none"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_option(QEL5_COMPATIBLE, c.compatible);
        // Copies exactly the field's five characters without a terminator, which is why the texts
        // are padded with blanks. Writing the data directly does not mark the element, and without
        // the mark on the next line sm_elem_draw would return the attribute kept from the previous
        // case.
        std::memcpy(e->data, c.text, 5);
        sm_elem_mark_redraw(e);
        EXPECT_EQ(sm_elem_draw(e), c.expected);
    }
    screen->current_element = nullptr;
    screen_set_current(previous);
}
