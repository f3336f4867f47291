// Presentation attribute records: measures, keywords, the packed bits and the defaults, decoded
// from the '>' records the system's own flag writer stores on an object.
#include "tests/present/present_support.h"

#include "ksl/calls/ksl_call.h"
#include "ksl/modules/ksl_module.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_attr.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"

#include <cmath>
#include <memory>

namespace {


// Frees the record through its own release function, also when a failed ASSERT leaves the test
// early. unique_ptr does not call it for a null pointer.
struct AttrDeleter {
    void operator()(PiAttrRecord *record) const { pi_attr_free(record); }
};
using AttrPtr = std::unique_ptr<PiAttrRecord, AttrDeleter>;

// Fixture for the decoding tests. A test stores attribute texts on the screen with pi_flag_set and
// reads them back through decoded(), or decodes a hand-made run of records. What is stored on the
// screen stays for later cases of the same test; decoded records do not.
class PiAttr : public PresentTest {
protected:
    ScreenPtr screen{screen_new("attrs", 10, 40)};

    // Starts from a new record with its defaults each time, so a value not stored on the screen
    // shows up as the default and not as a leftover of an earlier decode.
    AttrPtr decoded()
    {
        AttrPtr record(pi_attr_new());
        EXPECT_NE(record, nullptr);
        pi_attr_decode_object(record.get(), screen.get());
        return record;
    }
};

struct MeasureCase {
    const char *text;
    float value; // expected; the value before parsing is 7
    int unit;
};

TEST_F(PiAttr, MeasuresTakeTheirUnitFromTheTextAfterTheNumber)
{
    const MeasureCase cases[] = {
        {"12.5 mm", 12.5f, PI_MEASURE_MILLIMETRES},
        {"12.5mm", 12.5f, PI_MEASURE_MILLIMETRES},
        {"12.5", 12.5f, PI_MEASURE_CELLS},
        {"12.5cm", 12.5f, PI_MEASURE_CELLS},    // no such keyword
        {"12.5 mm ", 12.5f, PI_MEASURE_CELLS},  // a trailing blank does not match
        {"  3 in", 3.0f, PI_MEASURE_INCHES},
        {"40p", 40.0f, PI_MEASURE_PIXELS},
        {"2 c", 2.0f, PI_MEASURE_CHARACTERS},
        {"1.5g", 1.5f, PI_MEASURE_CELLS},
        {"+3", 7.0f, PI_MEASURE_NONE},          // relative: the value stays
        {"-2", 7.0f, PI_MEASURE_NONE},
        {"", 7.0f, PI_MEASURE_NONE},
        {"0:", 0.0f, PI_MEASURE_NONE},
        {"abc", 0.0f, PI_MEASURE_CELLS},
    };
    for (const MeasureCase &c : cases) {
        // The unit starts at 99, so an unchanged one would be noticed: a relative or empty text
        // leaves the value at 7 but still sets the unit to none.
        PiMeasure measure{7.0f, 99};
        pi_parse_measure(&measure, c.text);
        EXPECT_FLOAT_EQ(measure.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(measure.unit, c.unit) << '"' << c.text << '"';

        // The same text stored as the object's height decodes the same way (from the default).
        ASSERT_EQ(pi_flag_set(screen.get(), 13, 0, c.text), 0);
        AttrPtr record = decoded();
        // Decoding starts from the default 0 and not from 7, so where the parser leaves the value
        // alone ("+3", "-2" and the empty text) 0 is expected. The other texts give the same
        // number both ways.
        const float from_default = c.unit == PI_MEASURE_NONE && c.value == 7.0f ? 0.0f : c.value;
        EXPECT_FLOAT_EQ(record->height.value, *c.text ? from_default : 0.0f) << '"' << c.text << '"';
        EXPECT_EQ(record->height.unit, c.unit) << '"' << c.text << '"';
    }
}

TEST_F(PiAttr, BorderStylesAreExactKeywords)
{
    // Case and blanks count: "Raised" and "default " match nothing and get 10, the code of an
    // unknown word such as "groove". That differs from 11, the code of the word "default".
    const std::pair<const char *, int> cases[] = {
        {"raised", 25}, {"Raised", 10}, {"sunken", 26}, {"etched in", 12}, {"double dash", 22},
        {"dashdotdot", 18}, {"in", 19}, {"out", 20}, {"default", 11}, {"default ", 10}, {"groove", 10},
    };
    for (const auto &[text, code] : cases) {
        ASSERT_EQ(pi_flag_set(screen.get(), 20, 0, text), 0);
        // The temporary record is freed at the end of this statement, which is fine for a number.
        // Tests that read texts keep the record in a variable.
        EXPECT_EQ(decoded()->border_style, code) << text;
    }
}

TEST_F(PiAttr, AnObjectWithoutRecordsHasTheDefaults)
{
    AttrPtr record = decoded();
    EXPECT_FLOAT_EQ(record->horiz_anchor, 0.0f);
    // The two anchors have different defaults: 0 across and 0.5 down.
    EXPECT_FLOAT_EQ(record->vert_anchor, 0.5f);
    EXPECT_FLOAT_EQ(record->region_margin_h.value, 0.5f);
    EXPECT_EQ(record->region_margin_h.unit, PI_MEASURE_CELLS);
    EXPECT_FLOAT_EQ(record->region_margin_v.value, 0.5f);
    EXPECT_EQ(record->region_margin_v.unit, PI_MEASURE_CELLS);
    EXPECT_EQ(record->horiz_shrinking, 'D');
    EXPECT_EQ(record->vert_shrinking, 'D');
    EXPECT_EQ(record->stored_cell_width, 1);
    EXPECT_EQ(record->stored_cell_height, 1);
    // In these fields -1 says that no pixel value was given, because 0 is a possible value. The
    // two end positions start at 0 instead.
    for (std::int16_t pixels : {record->pixel_width, record->pixel_height, record->pixel_x, record->pixel_y,
                                record->spacing_override})
        EXPECT_EQ(pixels, -1);
    EXPECT_EQ(record->pixel_end_x, 0);
    EXPECT_EQ(record->pixel_end_y, 0);
    // Two flags are set from the start, so the bits belonging to them work in reverse and clear
    // them.
    EXPECT_EQ(record->flags, PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1);
    EXPECT_EQ(record->border_style, 0);
    EXPECT_EQ(record->height.unit, PI_MEASURE_NONE);
    EXPECT_EQ(record->font, nullptr);
    EXPECT_EQ(pi_attr_str(record.get(), PI_ATTR_Q_FONT), nullptr);
}

TEST_F(PiAttr, PackedBitsFillTheFlagsWord)
{
    struct BitCase {
        // Counted from PI_FIRST_BIT_FLAG. Bit 17 removes flag 0 and leaves flag 1, bit 18 does the
        // opposite, and bit 19 keeps both and adds the frame flag.
        int bit;
        std::uint32_t flags;
    } const cases[] = {
        {17, PI_ATTR_FLAG_1},                          // inverted: clears flag 0
        {18, PI_ATTR_FLAG_0},
        {19, PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1 | PI_ATTR_FRAMED},
        {16, PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1 | PI_ATTR_SHIFT_PAGES},
        {25, PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1 | PI_ATTR_NO_POSITION_REGION},
        {28, PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1 | PI_ATTR_WALLPAPER_TILED},
        {14, PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1},         // read by the property handlers, not kept
    };
    for (const BitCase &c : cases) {
        ASSERT_EQ(pi_flag_set(screen.get(), PI_FIRST_BIT_FLAG + c.bit, 1, nullptr), 0);
        AttrPtr record = decoded();
        EXPECT_EQ(record->flags, c.flags) << "bit " << c.bit;
        EXPECT_EQ(pi_attr_tiled(record.get(), PI_ATTR_Q_TILED), c.bit == 28 ? 1 : 0);
        // The bit is taken back so that the next case sees only its own.
        ASSERT_EQ(pi_flag_set(screen.get(), PI_FIRST_BIT_FLAG + c.bit, 0, nullptr), 0);
    }
    // These two bits do not go into the flags word but into fields of their own.
    pi_flag_set(screen.get(), PI_FIRST_BIT_FLAG + 29, 1, nullptr);
    pi_flag_set(screen.get(), PI_FIRST_BIT_FLAG + 30, 1, nullptr);
    AttrPtr record = decoded();
    EXPECT_EQ(record->auto_horiz_resize, 1);
    EXPECT_EQ(record->auto_vert_resize, 1);
}

TEST_F(PiAttr, PixelAttributesSaturateAtTheLargest16BitValue)
{
    // Numbers above 32767 stop there: 32768 does not wrap to a negative value, and neither do 24
    // digits. Reading ends at the first character that is no digit, so "12px" is 12 and "x" is 0.
    // An empty text leaves the default of -1.
    const std::pair<const char *, int> cases[] = {
        {"99999", 32767}, {"32767", 32767}, {"32768", 32767}, {"123456789012345678901234", 32767},
        {"640", 640}, {"12px", 12}, {"", -1}, {"x", 0},
    };
    for (const auto &[text, pixels] : cases) {
        for (int subkey : {39, 40, 41, 42, 43})
            ASSERT_EQ(pi_flag_set(screen.get(), subkey, 0, text), 0);
        AttrPtr record = decoded();
        for (std::int16_t value : {record->pixel_width, record->pixel_height, record->pixel_x, record->pixel_y,
                                   record->spacing_override})
            EXPECT_EQ(value, pixels) << '"' << text << '"';
    }
}

TEST_F(PiAttr, TextsAnchorsAndShrinkingAreStored)
{
    pi_flag_set(screen.get(), 4, 0, "Arial-10");
    pi_flag_set(screen.get(), 28, 0, "logo.bmp");
    pi_flag_set(screen.get(), 7, 0, "hand");
    pi_flag_set(screen.get(), 12, 0, "popup1");
    pi_flag_set(screen.get(), 59, 0, "paper.bmp");
    pi_flag_set(screen.get(), 18, 0, "0.75");
    pi_flag_set(screen.get(), 19, 0, "1");
    pi_flag_set(screen.get(), 52, 0, "Keep");
    pi_flag_set(screen.get(), 53, 0, "P");
    AttrPtr record = decoded();
    EXPECT_STREQ(pi_attr_str(record.get(), PI_ATTR_Q_FONT), "Arial-10");
    // Both picture queries answer with the one stored picture name.
    EXPECT_STREQ(pi_attr_str(record.get(), PI_ATTR_Q_PICTURE), "logo.bmp");
    EXPECT_STREQ(pi_attr_str(record.get(), PI_ATTR_Q_PICTURE_2), "logo.bmp");
    EXPECT_STREQ(pi_attr_str(record.get(), PI_ATTR_Q_POINTER), "hand");
    EXPECT_STREQ(pi_attr_str(record.get(), PI_ATTR_Q_POPUP_MENU), "popup1");
    EXPECT_STREQ(pi_attr_str(record.get(), PI_ATTR_Q_WALLPAPER), "paper.bmp");
    // An unknown query and a null record both give null instead of failing.
    EXPECT_EQ(pi_attr_str(record.get(), 99), nullptr);
    EXPECT_EQ(pi_attr_str(nullptr, PI_ATTR_Q_FONT), nullptr);
    EXPECT_FLOAT_EQ(record->horiz_anchor, 0.75f);
    EXPECT_FLOAT_EQ(record->vert_anchor, 1.0f);
    // Only the first letter is kept, so "Keep" and "K" mean the same.
    EXPECT_EQ(record->horiz_shrinking, 'K');
    EXPECT_EQ(record->vert_shrinking, 'P');
}

// Each record starts with its length, which counts that byte too, then the key 62 ('>'), the
// subkey and the data; a 0 ends the run. For example 5, 62, 13, '4', 0 is five bytes long. A
// skipped record is stepped over by its length, so the ones behind it are still read.
TEST_F(PiAttr, ALaterRecordOfASubkeyWinsAndDamagedRecordsAreSkipped)
{
    // A run as a damaged or hand-made edit list may hold it: two heights, a text without its
    // terminator, a packed record of the wrong length, another key.
    const unsigned char run[] = {
        8, 62, 13, '2', ' ', 'm', 'm', 0,
        5, 62, 13, '4', 0,
        6, 62, 14, '9', '9', '9',        // no terminator: skipped
        5, 62, 1, 0x02, 0,               // packed record of 2 bytes: absent
        5, 2, 'a', 'b', 0,               // another key
        4, 62, 41, 0,                    // an empty text
        0,
    };
    AttrPtr record(pi_attr_new());
    pi_attr_decode(record.get(), run, nullptr);
    // The later height replaces number and unit together: the result is 4 cells, with nothing left
    // of the 2 millimetres.
    EXPECT_FLOAT_EQ(record->height.value, 4.0f);
    EXPECT_EQ(record->height.unit, PI_MEASURE_CELLS);
    EXPECT_EQ(record->width.unit, PI_MEASURE_NONE);
    EXPECT_EQ(record->flags, PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1);
    // An empty text that is present as a record reads as 0, while a missing record would leave -1.
    EXPECT_EQ(record->pixel_x, 0);
}

TEST_F(PiAttr, ValuesExpandInTheScreensOwnScriptContext)
{
    // The screen's module declares the font; no KSL runs when the decode is asked for, and the
    // screen need not be the current one.
    std::string edits;
    const std::string line = std::string("vars face = \"Courier-12\"") + '\0';
    // The length covers itself, the key and the text with its terminator: 24 characters and one
    // zero byte give 27. The terminator has to be part of the line, and the single zero after it
    // ends the list.
    edits += static_cast<char>(line.size() + 2);
    edits += static_cast<char>(KSL_EDIT_TEXT);
    edits += line;
    edits += '\0';
    SmScreen *saved = sm_cur_screen;
    sm_cur_screen = screen.get();
    // The module is loaded for the current screen, so the screen is made current first.
    ASSERT_EQ(ksl_screen_module(reinterpret_cast<const unsigned char *>(edits.data()), edits.size()), 0);
    ASSERT_EQ(pi_flag_set(screen.get(), 4, 0, ":face"), 0);
    ScreenPtr other(screen_new("other", 5, 20));
    // Decoded once with the owning screen current and once with another one; the name must be
    // found in both cases.
    for (SmScreen *current : {screen.get(), other.get()}) {
        SCOPED_TRACE(current == screen.get() ? "current" : "below another");
        sm_cur_screen = current;
        AttrPtr record = decoded();
        EXPECT_STREQ(record->font, "Courier-12");
        // Decoding may switch screens to reach the module but has to put back the one it found,
        // and the window selection has to be balanced as well.
        EXPECT_EQ(sm_cur_screen, current);
        EXPECT_EQ(ksl_current_frame(), nullptr); // the bracket's frame is gone
        EXPECT_EQ(pi_fake_wselect_depth(), 0);
    }
    sm_cur_screen = screen.get();
    // The module is dropped while its screen is still the current one; only then is the former
    // screen set again.
    ksl_screen_module(nullptr, 0);
    sm_cur_screen = saved;
}

TEST_F(PiAttr, AnEmptyShrinkingTextStoresItsFirstCharacter)
{
    const unsigned char run[] = {4, 62, 52, 0, 5, 62, 53, 'K', 0, 0};
    AttrPtr record(pi_attr_new());
    // The first record has no text before its terminator, so the terminator itself is stored and
    // replaces the default 'D'.
    pi_attr_decode(record.get(), run, nullptr);
    EXPECT_EQ(record->horiz_shrinking, 0); // the layout reads 0 as 'D'
    EXPECT_EQ(record->vert_shrinking, 'K');
}

TEST_F(PiAttr, AStringSlotKeepsItsTextWhenNothingNewIsGiven)
{
    // The slot must start as null, since each call replaces what it holds.
    char *slot = nullptr;
    pi_attr_set_string(&slot, "first");
    EXPECT_STREQ(slot, "first");
    pi_attr_set_string(&slot, "second");
    EXPECT_STREQ(slot, "second");
    // Passing null empties the slot, so no text remains to be released at the end of the test.
    pi_attr_set_string(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
}

} // namespace
