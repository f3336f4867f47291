// Colours of presentation objects: attribute words and colour texts turned into the texts the
// driver resolves (the recording driver names the basic colours), reverse, blank and highlight,
// and change counts that let an inherited background ripple to the objects inheriting it.
#include "tests/present/present_support.h"

#include "manager/grid/grid.h"
#include "manager/term/term_attrs.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "screen/objects/edit_list.h"

#include <string>

namespace {

// The text colour sits in the low three bits of an attribute word and the background in bits 8 to
// 10, so 7 | 0x100 is colour 7 on colour 1. kInherited leaves the background to the form or grid.
constexpr unsigned kBlank = 8, kReverse = 16, kHilight = 128, kInherited = 16384;

// A std::string must not be built from a null pointer, so a missing colour becomes a visible text
// and the comparison fails with a readable message instead of crashing.
std::string text(const char *value) { return value ? value : "(null)"; }

struct Colours : PresentFormTest {
    Colours() : PresentFormTest("colours") {}
};

// The display's attribute words while a test runs: the presentation driver's (background
// colours among them), or none.
struct DisplayWords {
    // Member initialisers run before the constructor body, so both words are read before
    // sm_term_attr_set_words changes them. The destructor puts them back, also when an assertion
    // leaves the test early.
    int first = sm_term_lmask, second = sm_term_amask;
    explicit DisplayWords(int word) { sm_term_attr_set_words(word, 0); }
    ~DisplayWords() { sm_term_attr_set_words(first, second); }
};

constexpr int kPresentationWord = 0x8787;

TEST_F(Colours, AttributeWordsGiveTheBasicColourTextsAsTheDisplayShowsThem)
{
    // With 4 | 0x100 | kReverse colour 4 moves behind the text and gives white on red, so the old
    // background 1 is lost. With 6 | kHilight | kReverse the flip clears the highlight and leaves
    // plain black on brown, while with 7 it sets the highlight, hence gray.
    struct Case {
        int word;
        unsigned attributes;
        const char *foreground, *background;
    } cases[] = {
        {kPresentationWord, 7 | 0x100, "white", "blue"},            // 7 on 1: the map leaves it
        {kPresentationWord, 2 | 0x400 | kBlank, "red", "red"},      // the text takes the background's colour
        {kPresentationWord, 1 | kHilight, "light blue", "black"},   // highlighted: 8 plus the colour
        {kPresentationWord, 0x8000 | 0x300, "black", "light cyan"}, // a highlighted background
        // Reverse video is shown as the display shows it: the text colour moves behind, the
        // text turns white, or black with the highlight flipped for the light colours; the
        // record does not swap the two basic colours a second time.
        {kPresentationWord, 4 | 0x100 | kReverse, "white", "red"},
        {kPresentationWord, 7 | 0x100 | kReverse, "gray", "white"},
        {kPresentationWord, 6 | kHilight | kReverse, "black", "brown"},
        {0, 7 | 0x100 | kReverse, "white", "blue"}, // a display without background colours keeps it
    };
    for (const Case &c : cases) {
        DisplayWords words(c.word);
        const char *foreground = nullptr, *background = nullptr;
        EXPECT_EQ(pi_attr_colors(c.attributes, &foreground, &background), static_cast<int>(c.attributes));
        EXPECT_EQ(text(foreground), c.foreground) << c.attributes;
        EXPECT_EQ(text(background), c.background) << c.attributes;
    }
}

TEST_F(Colours, ReverseSwapsColourTextsButBlankStillHidesTheText)
{
    // The pair is navy on ivory throughout. Reverse exchanges the texts and records that in the
    // flags; blank copies the background into the text colour and sets no flag, so the flags can't
    // tell a blank record.
    struct Case {
        unsigned attributes;
        const char *foreground, *background;
        int flags;
    } cases[] = {
        {0, "navy", "ivory", 0},
        {kReverse, "ivory", "navy", PI_COLOR_REVERSE},
        {kBlank, "ivory", "ivory", 0},
    };
    for (const Case &c : cases) {
        PiColorSpec colour_set{};
        colour_set.attributes = c.attributes;
        colour_set.pair[0] = PiColorPair{PI_COLOR_TEXT, 0, "navy"};
        colour_set.pair[1] = PiColorPair{PI_COLOR_TEXT, 0, "ivory"};
        PiColorRecord record{};
        pi_color_spec_to_record(&colour_set, &record, 0);
        EXPECT_EQ(text(record.foreground), c.foreground) << c.attributes;
        EXPECT_EQ(text(record.background), c.background) << c.attributes;
        EXPECT_EQ(record.flags, c.flags) << c.attributes;
    }
    // Without a spec the record still gets an attribute word, 7, but a null foreground, so a
    // caller must be ready for a missing colour text.
    PiColorRecord failed{};
    pi_color_spec_to_record(nullptr, &failed, 1);
    EXPECT_EQ(failed.attributes, 7u);
    EXPECT_EQ(failed.foreground, nullptr);
}

// Text and background are flagged independently. The system colour carries its name in the pair,
// while a background taken from the grid has no text of its own and stays null in the record.
TEST_F(Colours, SystemColoursAndInheritedBackgroundsAreFlagged)
{
    PiColorSpec colour_set{};
    colour_set.pair[0] = PiColorPair{PI_COLOR_SYSTEM, 0, "ButtonText"};
    colour_set.pair[1] = PiColorPair{PI_COLOR_FROM_GRID, 0, nullptr};
    PiColorRecord record{};
    pi_color_spec_to_record(&colour_set, &record, 0);
    EXPECT_EQ(record.flags, PI_COLOR_FG_SYSTEM | PI_COLOR_BG_FROM_GRID);
    EXPECT_EQ(record.background, nullptr);
}

TEST_F(Colours, AFormBackgroundChangeReachesALabelThatInheritsIt)
{
    screen->default_attr = 7 | 0x100;
    SmLabel *label = label_insert(screen.get(), 1, 1, "Name", 7 | kInherited);
    ASSERT_NE(label, nullptr);
    const char *background = nullptr;
    int flags = 0;
    EXPECT_EQ(pi_form_colors(form, &background, &flags), 0x100);
    EXPECT_EQ(text(background), "blue");
    ASSERT_EQ(pi_label_create(form, label), 0);
    PiLabel *record = pi_label_of(label);
    ASSERT_NE(record, nullptr);
    void *inherited = nullptr;
    pi_label_colors(record, nullptr, nullptr, &flags, &inherited);
    EXPECT_EQ(flags & PI_COLOR_BG_FROM_FORM, PI_COLOR_BG_FROM_FORM);
    EXPECT_EQ(inherited, form->driver_object);

    int changed = -1;
    EXPECT_EQ(pi_label_colors_refresh(record, &changed), 0);
    EXPECT_EQ(changed, 0) << "nothing changed yet";
    // form->colours is null as long as the form has no record, so this read relies on the calls
    // above.
    const auto before = static_cast<PiColorRecord *>(form->colours)->change_count;
    screen->default_attr = 7 | 0x200;
    // The form is refreshed before the label: that raises its change count by one, and the label
    // then finds a count other than the one it last saw. The label's own attribute word stays the
    // same.
    EXPECT_EQ(pi_form_colors_refresh(form, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(static_cast<PiColorRecord *>(form->colours)->change_count, before + 1);
    EXPECT_EQ(pi_label_colors_refresh(record, &changed), 0);
    EXPECT_EQ(changed, 1) << "the inherited count moved";
    pi_label_destroy(label, 0);
}

TEST_F(Colours, AFormBackgroundChangeReachesAFieldThatInheritsIt)
{
    screen->default_attr = 7 | 0x100;
    SmWidget *field = widget_new(screen.get(), 1, 1, 2, 2, 1, 0, 6, WT_SINGLE_LINE_TEXT);
    ASSERT_NE(field, nullptr);
    field->first->attr = field->first->base_attr = 7 | kInherited;
    // Only the address matters: it stands for the form's window in the comparison below. As it is
    // a local, the form's pointer to it has to be cleared before the test returns.
    int form_window = 0;
    form->driver_object = &form_window;
    const char *background = nullptr;
    int flags = 0;
    EXPECT_EQ(pi_form_colors(form, &background, &flags), 0x100);
    ASSERT_EQ(pi_array_show(form, field->first->field_no, 1), 0);
    PiObject *obj = pi_array_first_obj(pi_widget_array(field));
    ASSERT_NE(obj, nullptr);
    void *inherited = nullptr;
    EXPECT_GE(pi_obj_colors(obj, nullptr, nullptr, &flags, &inherited), 0);
    EXPECT_EQ(flags & (PI_COLOR_BG_FROM_GRID | PI_COLOR_BG_FROM_FORM), PI_COLOR_BG_FROM_FORM);
    EXPECT_EQ(inherited, &form_window);

    int changed = -1;
    EXPECT_EQ(pi_obj_colors_refresh(obj, &changed), 0);
    EXPECT_EQ(changed, 0) << "nothing changed yet";
    screen->default_attr = 7 | 0x400;
    EXPECT_EQ(pi_form_colors_refresh(form, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(pi_obj_colors_refresh(obj, &changed), 0);
    EXPECT_EQ(changed, 1) << "the field sees the form's new count";
    // The first refresh has taken over the form's count, so a second one without another change
    // has nothing to report.
    EXPECT_EQ(pi_obj_colors_refresh(obj, &changed), 0);
    EXPECT_EQ(changed, 0) << "and only once";
    pi_array_hide(field, 0);
    form->driver_object = nullptr;
}

TEST_F(Colours, AFieldInAGridInheritsTheGridsBackground)
{
    SmArea *area = area_insert(screen.get(), 2, 1, 9, 70, 7);
    ASSERT_NE(area, nullptr);
    area->flags = (area->flags & ~AREA_BOX) | AREA_GRID;
    ASSERT_EQ(sm_grid_new(area), 0);
    SmWidget *column = widget_new(screen.get(), 1, 3, 4, 2, 1, 0, 6, WT_SINGLE_LINE_TEXT);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(sm_grid_attach_column(area, column, 0), 0);
    ASSERT_EQ(pi_graph_create(form, area), 0);
    ASSERT_EQ(pi_array_show(form, column->first->field_no, 1), 0);
    int grid_window = 0;
    pi_graph_set_drvobj(pi_graph_of(area), &grid_window);
    // The attributes change only after the array is shown, so the query below must go by the
    // elements' present words.
    for (int i = 0; i < column->element_count; i++)
        column->first[i].attr = column->first[i].base_attr = 7 | kInherited;
    PiObject *obj = pi_array_first_obj(pi_widget_array(column));
    ASSERT_NE(obj, nullptr);
    int flags = 0;
    void *inherited = nullptr;
    const char *background = "unset";
    EXPECT_GE(pi_obj_colors(obj, nullptr, &background, &flags, &inherited), 0);
    EXPECT_EQ(flags & (PI_COLOR_BG_FROM_GRID | PI_COLOR_BG_FROM_FORM), PI_COLOR_BG_FROM_GRID);
    EXPECT_EQ(inherited, &grid_window);
    EXPECT_EQ(text(background), "");
    // The column goes first and the grid after it, the reverse of their creation, and both before
    // grid_window goes out of scope.
    pi_array_hide(column, 0);
    pi_graph_destroy(area, 0);
}

TEST_F(Colours, AColourRequestForAFormWithoutRecordChangesNothing)
{
    // The refresh answers 0 and reports no change without making a record on the way. A null label
    // record is an error, -2, not a silent success.
    int changed = -1;
    EXPECT_EQ(pi_form_colors_refresh(form, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(form->colours, nullptr);
    EXPECT_EQ(pi_label_colors_refresh(nullptr, &changed), -2);
}

TEST_F(Colours, AColourTextLongerThanItsBufferIsKeptWhole)
{
    SmLabel *label = label_insert(screen.get(), 1, 1, "Name", 7);
    ASSERT_NE(label, nullptr);
    // Key 83 sets the text colour and 84, used further down, the background. The value is one mode
    // byte and then the name, with the length passed along, so no terminator is counted.
    auto colour_edit = [label](const std::string &name, int key = 83) {
        const std::string data = std::string(1, '\1') + name; // mode 1: a colour name follows
        // An ASSERT inside a lambda returns from the lambda only; the test goes on after a failed
        // edit.
        ASSERT_EQ(edit_set(label, key, data.data(), static_cast<int>(data.size())), 0);
    };
    colour_edit("navy");
    ASSERT_EQ(pi_label_create(form, label), 0);
    PiLabel *record = pi_label_of(label);
    const char *foreground = nullptr;
    pi_label_colors(record, &foreground, nullptr, nullptr, nullptr);
    EXPECT_EQ(text(foreground), "navy");
    // This name has 204 characters. The short one that follows shows that the record also goes
    // back from a long text to a short one.
    const std::string long_name = "RGB " + std::string(200, '9');
    for (const std::string &name : {long_name, std::string("teal")}) {
        colour_edit(name);
        int changed = 0;
        EXPECT_EQ(pi_label_colors_refresh(record, &changed), 0);
        EXPECT_EQ(changed, 1);
        pi_label_colors(record, &foreground, nullptr, nullptr, nullptr);
        EXPECT_EQ(text(foreground), name);
    }
    // Named colours on both sides: each keeps its own name.
    colour_edit("ivory", 84);
    int changed = 0;
    EXPECT_EQ(pi_label_colors_refresh(record, &changed), 0);
    const char *background = nullptr;
    pi_label_colors(record, &foreground, &background, nullptr, nullptr);
    EXPECT_EQ(text(foreground), "teal");
    EXPECT_EQ(text(background), "ivory");
    pi_label_destroy(label, 0);
}

} // namespace
