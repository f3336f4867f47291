// The font list: entries and their attributes, font edits written and read back, inheritance by
// merging, size texts, and matching against the colour map's device classes.
#include <gtest/gtest.h>

#include <string>

#include "manager/colour_map_file.h"
#include "manager/sm_display_fonts.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_kfile.h"

namespace {

void load_map(const std::string &source)
{
    KFILE *out = kw_mem_new();
    std::string error;
    ASSERT_EQ(sm_colormap_compile(source, out, error), 0) << error;
    long size = kw_size(out);
    std::string bytes(static_cast<size_t>(size), '\0');
    kw_seek(out, 0, SEEK_SET);
    kw_read(out, bytes.data(), size);
    kw_close(out, 0);
    ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), 0);
}

std::string text_of(int font, int attribute)
{
    const char *text = nullptr;
    sm_font_get(font, attribute, nullptr, &text);
    return text ? text : "<none>";
}

int value_of(int font, int attribute)
{
    int value = -1;
    sm_font_get(font, attribute, &value, nullptr);
    return value;
}

struct Fonts : ::testing::Test {
    void TearDown() override
    {
        sm_font_free_all();
        sm_colormap_clear();
    }
};

} // namespace

TEST_F(Fonts, EntriesKeepTheirAttributesAndAreFreedByTheirCreator)
{
    int f = sm_font_new();
    EXPECT_GT(f, 0);
    EXPECT_EQ(sm_font_set(f, FONT_ATTR_NAME, 0, "Courier"), 0);
    EXPECT_EQ(sm_font_set(f, FONT_ATTR_SIZE, 105, nullptr), 0);
    EXPECT_EQ(sm_font_set(f, FONT_ATTR_ITALIC, FONT_STYLE_ON, nullptr), 0);
    EXPECT_EQ(sm_font_set(f, 10, 0, nullptr), 1);
    EXPECT_EQ(sm_font_get(f + 100, FONT_ATTR_SIZE, nullptr, nullptr), 1);
    int g = sm_font_copy(f);
    EXPECT_NE(g, f);
    EXPECT_EQ(text_of(g, FONT_ATTR_NAME), "Courier");
    EXPECT_EQ(value_of(g, FONT_ATTR_SIZE), 105);
    EXPECT_EQ(value_of(g, FONT_ATTR_ITALIC), FONT_STYLE_ON);
    EXPECT_EQ(value_of(g, FONT_ATTR_BOLD), FONT_STYLE_ABSENT);
    sm_font_set_owner(g, 7);
    sm_font_free(g);
    EXPECT_EQ(sm_font_count(), 2) << "an owned entry is left to its owner";
    sm_font_free_owned(7);
    sm_font_free(f);
    EXPECT_EQ(sm_font_count(), 0);
}

TEST_F(Fonts, FontEditsReadBackAsWritten)
{
    SmScreen *screen = screen_new(nullptr, 5, 5);
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_NAME, 0, "Times");
    sm_font_set(f, FONT_ATTR_SIZE, 120, nullptr);
    sm_font_set(f, FONT_ATTR_BOLD, FONT_STYLE_OFF, nullptr);
    sm_font_set(f, FONT_ATTR_FLAGS, 1, nullptr);
    ASSERT_EQ(sm_font_to_edits(f, screen), 0);
    int g = sm_font_from_edits(screen);
    EXPECT_EQ(text_of(g, FONT_ATTR_NAME), "Times");
    EXPECT_EQ(value_of(g, FONT_ATTR_SIZE), 120);
    EXPECT_EQ(value_of(g, FONT_ATTR_BOLD), FONT_STYLE_OFF);
    EXPECT_EQ(value_of(g, FONT_ATTR_FLAGS), 1);
    EXPECT_EQ(value_of(g, FONT_ATTR_UNSET), 0);
    int empty = sm_font_new();
    ASSERT_EQ(sm_font_to_edits(empty, screen), 0);
    int h = sm_font_from_edits(screen);
    EXPECT_EQ(text_of(h, FONT_ATTR_NAME), "<none>");
    EXPECT_EQ(value_of(h, FONT_ATTR_SIZE), 0);
    EXPECT_EQ(value_of(h, FONT_ATTR_UNSET), 1);
    screen_free(screen);
}

TEST_F(Fonts, MergingFillsOnlyWhatIsMissing)
{
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_ITALIC, FONT_STYLE_OFF, nullptr);
    int g = sm_font_new();
    sm_font_set(g, FONT_ATTR_NAME, 0, "Helvetica");
    sm_font_set(g, FONT_ATTR_SIZE, 100, nullptr);
    sm_font_set(g, FONT_ATTR_ITALIC, FONT_STYLE_ON, nullptr);
    sm_font_set(g, FONT_ATTR_BOLD, FONT_STYLE_ON, nullptr);
    EXPECT_EQ(sm_font_merge(f, g), 0);
    EXPECT_EQ(text_of(f, FONT_ATTR_NAME), "Helvetica");
    EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), 100);
    EXPECT_EQ(value_of(f, FONT_ATTR_ITALIC), FONT_STYLE_OFF);
    EXPECT_EQ(value_of(f, FONT_ATTR_BOLD), FONT_STYLE_ON);
    int nameless = sm_font_new();
    EXPECT_EQ(sm_font_merge(sm_font_new(), nameless), 1);
}

TEST_F(Fonts, SizeTextsDropAWholeTenth)
{
    const struct {
        int tenths;
        const char *text;
    } cases[] = {{120, "12"}, {125, "12.5"}, {5, "0.5"}, {0, "0"}};
    for (const auto &c : cases) {
        char buffer[32];
        sm_font_size_text(buffer, c.tenths);
        EXPECT_STREQ(buffer, c.text) << c.tenths;
    }
}

TEST_F(Fonts, FontsMatchTheColourMapsDeviceClass)
{
    load_map("class windows face Courier size 10\n"
             "font Courier device CourierDev sizes 10 12\n"
             "font Serif device SerifPlain flags 0x2\n"
             "font Serif device SerifBold\n"
             "font Open device OpenDev\n");
    struct Case {
        const char *what;
        const char *name;
        int size;
        int bold;
        int result;
        const char *device;
    };
    const Case cases[] = {
        {"listed size", "Courier", 120, 0, 0, "CourierDev"},
        {"half a point against sizes", "Courier", 105, 0, 1, "Courier"},
        {"half a point without sizes", "Open", 105, 0, 0, "OpenDev"},
        {"bold skips the no-bold entry", "Serif", 100, FONT_STYLE_ON, 0, "SerifBold"},
        {"not offered", "Gothic", 100, 0, 1, "Gothic"},
        {"no name takes the class default", nullptr, 0, 0, 0, "<none>"},
    };
    for (const Case &c : cases) {
        int f = sm_font_new();
        if (c.name)
            sm_font_set(f, FONT_ATTR_NAME, 0, c.name);
        sm_font_set(f, FONT_ATTR_SIZE, c.size, nullptr);
        sm_font_set(f, FONT_ATTR_BOLD, c.bold, nullptr);
        EXPECT_EQ(font_map_resolve(f, 1), c.result) << c.what;
        EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), c.device) << c.what;
        if (!c.name) {
            EXPECT_EQ(text_of(f, FONT_ATTR_NAME), "Courier");
            EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), 100);
        }
    }
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_NAME, 0, "Courier");
    EXPECT_EQ(font_map_resolve(f, 2), 2) << "a class without a font table";
    EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), "Courier");
}
