// Pictures by name on a report screen: found with or without their extension, read once per
// screen and shared by every item that prints them, read again in place after a failed load, and
// freed with the screen (the sanitizer build's leak check watches that).
#include "report/geometry/rw_geometry.h"
#include "report/pictures/rw_pictures.h"
#include "screen/objects/pi_flags.h"
#include "tests/foundation/library_support.h"
#include "tests/mswin/picture_writers.h"
#include "report/tree/rw_tree.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_libs.h"
#include "tests/report/report_sources.h"

namespace rw_test {
namespace {

constexpr int kActivePixmap = 28;

class RwPictureCache : public TreeTest {
protected:
    std::string logo_gif() const
    {
        picture_test::Gif gif;
        gif.width = 2;
        gif.height = 2;
        gif.global = {{10, 20, 30}, {200, 100, 50}};
        gif.pixels = {0, 1, 1, 0};
        return gif.build();
    }
    test_support::TempDir dir_;
};

TEST_F(RwPictureCache, APictureIsReadOnceAndSharedUntilItsScreenGoes)
{
    const std::string logo = dir_.file("logo");
    SmScreen *screen = build("screen height=4 width=20\n"
                             "label start_row=0 start_column=0 text=\"a\"\n"
                             "label start_row=1 start_column=0 text=\"b\"\n");
    ASSERT_NE(screen, nullptr);
    SmLabel *first = screen->labels;
    ASSERT_NE(first, nullptr);
    SmLabel *second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rw_picture_load(first), nullptr) << "no picture named";
    ASSERT_EQ(pi_flag_set(first, kActivePixmap, 1, logo.c_str()), 0);
    ASSERT_EQ(pi_flag_set(second, kActivePixmap, 1, logo.c_str()), 0);

    // Not there yet: a content without pixels (it prints the dummy pattern).
    RwImageContent *missing = rw_picture_load(first);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->image, nullptr);
    EXPECT_NE(missing->flags, 0) << "the cache owns it";

    // Written now as "logo.gif": the name without its extension finds it, the failed entry is
    // read again in place, and the second label shares it.
    test_support::write_file(logo + ".gif", logo_gif());
    RwImageContent *loaded = rw_picture_load(first);
    EXPECT_EQ(loaded, missing);
    ASSERT_NE(loaded->image, nullptr);
    EXPECT_EQ(loaded->image->width, 2);
    EXPECT_EQ(loaded->image->pixels[3 * 1], 200);
    EXPECT_EQ(rw_picture_load(second), loaded);
    std::remove((logo + ".gif").c_str());
    EXPECT_EQ(rw_picture_load(first), loaded) << "read once: the file is not asked again";

    EXPECT_EQ(rw_picture_export_name(loaded), nullptr);
    EXPECT_EQ(rw_picture_set_export_name(loaded, "pic0001.jpg"), 0);
    EXPECT_STREQ(rw_picture_export_name(loaded), "pic0001.jpg");
    RwImageContent alone{nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(rw_picture_set_export_name(&alone, "x.jpg"), -1) << "not in a cache";
}

std::vector<std::string> &platform_calls()
{
    static std::vector<std::string> calls;
    return calls;
}

unsigned char platform_bitmap; // what the window layer's loader hands out

// The window layer's callback: loads every picture as its own bitmap, lets it go on request.
int platform(unsigned op, int, void *data)
{
    if (op == 4) {
        auto *picture = static_cast<RwImagePicture *>(data);
        platform_calls().push_back(std::string("load ") + picture->content->name);
        picture->content->image->pixels = &platform_bitmap;
        picture->content->image->flags = 1;
    } else if (op == 9) {
        platform_calls().push_back("release");
        static_cast<RwImage *>(data)->pixels = nullptr;
    }
    return 0;
}

// With the window layer's callback, the layer loads each picture (whatever its format) into an
// item's own content, outside the cache; a report opened for a driver that reads pictures (open
// flag 8192) reads them itself, into the cache.
TEST_F(RwPictureCache, TheWindowLayerLoadsPicturesUnlessTheDriverReadsThem)
{
    const std::string logo = dir_.file("logo.gif");
    test_support::write_file(logo, logo_gif());
    SmScreen *screen = build("screen height=4 width=20\n"
                             "label start_row=0 start_column=0 text=\"a\"\n");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(pi_flag_set(screen->labels, kActivePixmap, 1, logo.c_str()), 0);
    const RwGuiHook kept = rw_mw_gui_hook;
    rw_mw_gui_hook = platform;
    platform_calls().clear();

    for (int time = 0; time < 2; time++) {
        RwItem item{};
        item.flags = RW_ITEM_IMAGE;
        auto *content = rw_picture_load(screen->labels);
        item.content = content;
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->flags, 0) << "the item's own";
        ASSERT_NE(content->image, nullptr);
        EXPECT_EQ(content->image->pixels, &platform_bitmap);
        EXPECT_EQ(content->image->flags, 3);
        rw_item_release(&item);
    }
    EXPECT_EQ(platform_calls(), (std::vector<std::string>{"load " + logo, "release", "load " + logo, "release"}));

    platform_calls().clear();
    rw_screen_ext_make(screen)->open_flags = 8192;
    RwImageContent *read = rw_picture_load(screen->labels);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->flags, 0) << "the cache's";
    ASSERT_NE(read->image, nullptr);
    EXPECT_EQ(read->image->width, 2);
    EXPECT_EQ(read->image->flags, 0);
    EXPECT_TRUE(platform_calls().empty());
    rw_mw_gui_hook = kept;
}

TEST_F(RwPictureCache, EachReaderTriesTheNameAndTheNameWithItsExtension)
{
    test_support::write_file(dir_.file("plain.gif"), logo_gif());
    test_support::write_file(dir_.file("noext"), logo_gif());
    test_support::write_file(dir_.file("fake.bmp"), "BM not a bitmap");
    struct Case {
        std::string name;
        bool found;
    } cases[] = {
        {dir_.file("plain"), true},
        {dir_.file("plain.gif"), true},
        {dir_.file("noext"), true},
        {dir_.file("fake"), false},
        {dir_.file("nosuch"), false},
        {"", false},
    };
    for (const Case &c : cases) {
        char **text = rw_picture_read(c.name.c_str());
        EXPECT_EQ(text != nullptr, c.found) << c.name;
        rw_picture_text_free(text);
    }
}

TEST_F(RwPictureCache, LibraryMembersComeBeforeFiles)
{
    // A BMP member named without its extension, a GIF member named with it: each is found by
    // the name as given and, for the GIF, by the name without its extension.
    std::string bmp_bytes;
    {
        unsigned char palette[8] = {1, 2, 3, 0, 250, 251, 252, 0};
        unsigned char pixels[4] = {0x80, 0, 0, 0};
        RwImage image{4, 1, 1, 2, 1, palette, pixels, 0};
        RwImageContent content{nullptr, &image, nullptr, 0};
        ASSERT_EQ(rw_bmp_write(&content, dir_.file("made.bmp").c_str()), 0);
        bmp_bytes = test_support::read_file(dir_.file("made.bmp"));
    }
    KLIB *library = library_test::create_library(dir_.file("pictures.lib"));
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library_test::put(library, "stamp", bmp_bytes), 0);
    ASSERT_EQ(library_test::put(library, "seal.gif", logo_gif()), 0);
    kw_lib_release(library, "stamp");
    kw_lib_release(library, "seal.gif");
    kw_lib_close(library);
    const int number = sm_l_open(dir_.file("pictures.lib").c_str());
    ASSERT_GT(number, 0);
    struct Case {
        const char *name;
        unsigned first_red;
    } cases[] = {
        {"stamp", 250},
        {"seal", 200},
        {"seal.gif", 200},
    };
    for (const Case &c : cases) {
        char **text = rw_picture_read(c.name);
        ASSERT_NE(text, nullptr) << c.name;
        RwImage image{};
        ASSERT_EQ(rw_picture_to_rgb(text, &image), 0) << c.name;
        EXPECT_EQ(image.pixels[c.first_red == 250 ? 0 : 3], c.first_red) << c.name;
        sm_ffree(image.pixels);
        rw_picture_text_free(text);
    }
    sm_l_close(number);
}

} // namespace
} // namespace rw_test
