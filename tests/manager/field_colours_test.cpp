// Field colours: colour edits resolved through the colour map (names, aliases, class defaults),
// the unresolved colour, inherited backgrounds and the screen body's foreground rule.
#include <gtest/gtest.h>

#include <string>

#include "manager/colour_map_file.h"
#include "manager/sm_display_colours.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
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

void colour_edit(void *object, int key, int mode, const std::string &name = "")
{
    std::string data(1, static_cast<char>(mode));
    data += name;
    ASSERT_EQ(edit_set(object, key, data.data(), static_cast<int>(data.size())), 0);
}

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
        edit_list_free_all(&field->head.ext);
        if (c.key)
            colour_edit(field, c.key, c.mode, c.name);
        EXPECT_EQ(sm_elem_effective_attr(field->first), c.expected) << c.what;
    }
}

TEST_F(FieldColours, AnInheritedBackgroundComesFromTheScreenBody)
{
    field->first->attr = 0x4002;
    // The background is the body's; the inherited mark stays for later recolouring.
    EXPECT_EQ(sm_elem_effective_attr(field->first), 0x4102u);
}

TEST_F(FieldColours, TheScreenBodyForegroundFollowsItsBackground)
{
    colour_edit(screen, NB_BACKGROUND, 1, "yellow");
    sm_screen_recolor(screen);
    EXPECT_EQ(screen->default_attr, 0x0600u | 0x80u) << "a yellow background: highlighted black";
    edit_list_free_all(&screen->head.ext);
    colour_edit(screen, NB_BACKGROUND, 2);
    screen->default_attr = 0x0107;
    sm_screen_recolor(screen);
    EXPECT_EQ(screen->default_attr, 0x0600u | 0x80u) << "the body's class default names yellow";
    colour_edit(screen, NB_BACKGROUND, 1, "red");
    sm_screen_recolor(screen);
    EXPECT_EQ(screen->default_attr, 0x0407u) << "a red background: white";
}
