// The colour map: the shipped text source compiled by the colour-map writer and read back, its
// lookups, and bad files that must leave every table empty without reading past their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display_colours.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"

namespace {

std::string compile(const std::string &source)
{
    KFILE *out = kw_mem_new();
    std::string error;
    EXPECT_EQ(sm_colormap_compile(source, out, error), 0) << error;
    long size = kw_size(out);
    std::string bytes(static_cast<size_t>(size), '\0');
    kw_seek(out, 0, SEEK_SET);
    kw_read(out, bytes.data(), size);
    kw_close(out, 0);
    return bytes;
}

int load(const std::string &bytes)
{
    return sm_colormap_load_image(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

std::string shipped_source(const char *name = "colour/vntcolor.txt")
{
    std::ifstream in(std::string(VNT_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The attribute a foreground colour name gives a white-on-black attribute word.
unsigned foreground_of(const char *name)
{
    unsigned attr = 0x0007;
    sm_color_apply(1, &attr, name);
    return attr;
}

struct ColourMap : ::testing::Test {
    void TearDown() override { sm_colormap_clear(); }
};

bool tables_empty()
{
    for (int slot = 0; slot < COLMAP_CLASS_SLOTS; slot++)
        if (sm_colormap_class(slot))
            return false;
    return sm_colormap_names().empty() && sm_colormap_defaults().empty() && sm_colormap_styles().empty();
}

} // namespace

TEST_F(ColourMap, TheShippedMapReadsBackWhole)
{
    ASSERT_EQ(load(compile(shipped_source())), 0);
    unsigned attr = 0;
    EXPECT_EQ(sm_colormap_colour("light_red", &attr), 0);
    EXPECT_EQ(attr, 0x84u);
    // another name of a colour leads to the name that holds it, which has no alias of its own
    for (const char *name : {"brown", "yellow"})
        EXPECT_STREQ(sm_color_name_followed(name), "yellow") << name;
    EXPECT_STREQ(sm_color_name_followed("gray"), "grey");
    EXPECT_EQ(sm_colormap_colour("purple", &attr), -1);
    ASSERT_NE(sm_colormap_default(3), nullptr);
    EXPECT_EQ(sm_colormap_default(3)->attr, 0x7u);
    EXPECT_EQ(sm_colormap_default(9), nullptr);
    EXPECT_EQ(sm_colormap_style("DOUBLE"), 2);
    EXPECT_EQ(sm_colormap_style("wavy"), -1);
    const DeviceClass *windows = sm_colormap_class(1);
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->default_face, "Courier");
    EXPECT_EQ(windows->default_size, 10);
    ASSERT_EQ(windows->fonts.size(), 3u);
    EXPECT_EQ(windows->fonts[1].face, "Helvetica");
    const DeviceClass *text = sm_colormap_class(3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fonts[0].flags, 0x2Au);
    // The PostScript class: the usual faces on the standard fonts, one entry per style.
    const DeviceClass *postscript = sm_colormap_class(2);
    ASSERT_NE(postscript, nullptr);
    EXPECT_EQ(postscript->default_face, "Courier");
    EXPECT_EQ(postscript->fonts.size(), 7u * 4);
    for (const ColourMapFont &font : postscript->fonts)
        EXPECT_EQ(font.device_face.find(' '), std::string::npos) << font.face << ": a PostScript name has no blank";
}

TEST_F(ColourMap, ItemsKeepTheirOptionalParts)
{
    ASSERT_EQ(load(compile("colour red = 4\ncolour yellow = 6 alias brown\ndefault 5 = 0x17\n"
                           "default 6 = 7 white unresolved\n")),
              0);
    ASSERT_EQ(sm_colormap_names().size(), 2u);
    EXPECT_EQ(sm_colormap_names()[0].alias, "");
    EXPECT_EQ(sm_colormap_names()[1].alias, "brown");
    EXPECT_EQ(sm_colormap_default(5)->name, "");
    EXPECT_EQ(sm_colormap_default(6)->name, "white");
    EXPECT_EQ(sm_colormap_default(6)->kind, 2);
}

TEST_F(ColourMap, DeviceClassesTakeFixedSlotsOrTheNextFreeOne)
{
    ASSERT_EQ(load(compile("class WINDOWS face A\nclass windows face B\nclass plotter face C\nclass pdf face D\n")), 0);
    EXPECT_EQ(sm_colormap_class(1)->default_face, "B") << "the second block replaces the first";
    EXPECT_EQ(sm_colormap_class(4)->name, "plotter");
    EXPECT_EQ(sm_colormap_class(5)->name, "pdf");
}

TEST_F(ColourMap, SizesOfferedAreWholePointsInTheList)
{
    const std::vector<unsigned char> sizes{8, 10, 12};
    EXPECT_TRUE(sm_colormap_size_ok(100, sizes));
    EXPECT_FALSE(sm_colormap_size_ok(105, sizes));
    EXPECT_FALSE(sm_colormap_size_ok(90, sizes));
    EXPECT_TRUE(sm_colormap_size_ok(105, {}));
}

TEST_F(ColourMap, BadFilesLeaveEveryTableEmpty)
{
    const std::string good = compile("colour red = 4\nstyle single = 0\nclass windows face Courier\n"
                                     "font Courier device Courier sizes 10 12\n");
    ASSERT_EQ(load(good), 0);
    // Offsets inside the good file: the 12-byte file header, then record 10.
    const size_t names_record = 12;
    ASSERT_EQ(good[names_record], '\x0a');
    ASSERT_NE(names_record, std::string::npos);
    struct Case {
        const char *what;
        std::string bytes;
    };
    std::string other_kind = good;
    other_kind[8] = 7; // the kind byte of the file header
    std::string item_too_long = good;
    item_too_long[names_record + 6] = '\x7f'; // the first item's length passes the record
    std::string unknown_record = good;
    unknown_record[names_record] = 14;
    const Case cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 12)},
        {"no end record", good.substr(0, good.size() - 6)},
        {"cut in a record", good.substr(0, names_record + 8)},
        {"another kind", other_kind},
        {"item longer than its record", item_too_long},
        {"unknown record type", unknown_record},
        {"garbage", std::string(64, '\xff')},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(load(good), 0);
        EXPECT_EQ(load(c.bytes), -1) << c.what;
        EXPECT_TRUE(tables_empty()) << c.what;
    }
}

TEST_F(ColourMap, FontBlocksWithoutTheirEndAreRefused)
{
    std::string good = compile("class windows face Courier\nfont Courier device Courier sizes 10 12\n");
    ASSERT_EQ(load(good), 0);
    // The end byte 255 of the font blocks is the byte before the end record.
    const size_t end_byte = good.size() - 7;
    ASSERT_EQ(static_cast<unsigned char>(good[end_byte]), 255);
    std::string missing = good;
    missing[end_byte] = 3; // a class name length where nothing follows
    EXPECT_EQ(load(missing), -1);
    EXPECT_TRUE(tables_empty());
}

TEST_F(ColourMap, SourceErrorsNameTheLine)
{
    KFILE *out = kw_mem_new();
    std::string error;
    EXPECT_EQ(sm_colormap_compile("colour red = 4\ncolour blue\n", out, error), -1);
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    EXPECT_EQ(sm_colormap_compile("font A device B\n", out, error), -1);
    kw_close(out, 0);
}

namespace {

std::vector<std::string> colour_names_of(const std::string &source)
{
    std::vector<std::string> names;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, name;
        if (words >> first >> name && first == "colour")
            names.push_back(name);
    }
    return names;
}

} // namespace

// The colours of the runtime's own windows by role: the same names in both of its maps; on a
// terminal white on black as ever, on the window system other names of its system colours (the
// system-command window read light grey on mid grey there without them).
TEST_F(ColourMap, TheRuntimesWindowsTakeTheTerminalsColoursOrTheSystemColours)
{
    const std::string terminal = shipped_source("colour/system-terminal.txt"),
                      windows = shipped_source("colour/system-windows.txt");
    std::vector<std::string> roles = colour_names_of(terminal), system_roles = colour_names_of(windows);
    ASSERT_EQ(roles.size(), 4u);
    for (const std::string &role : roles)
        EXPECT_NE(std::find(system_roles.begin(), system_roles.end(), role), system_roles.end()) << role;

    ASSERT_EQ(load(compile(shipped_source() + terminal)), 0);
    EXPECT_EQ(foreground_of("sm_window_text"), 0x0007u);
    unsigned body = 0x0007;
    sm_color_apply(0x8001, &body, "sm_window"); // a background part
    EXPECT_EQ(body, 0x0007u) << "white on black";

    ASSERT_EQ(load(compile(shipped_source() + windows)), 0);
    const struct {
        const char *role, *system;
    } ends[] = {{"sm_window", "ButtonFace"}, {"sm_window_text", "ButtonText"}, {"sm_entry", "WindowBackground"},
                {"sm_entry_text", "WindowText"}};
    for (const auto &end : ends)
        EXPECT_STREQ(sm_color_name_followed(end.role), end.system) << end.role;
}

// The sample's colours of forms by role: the same names in both of its maps; on a terminal the
// look forms always had, on the window system other names of its system colours. Each map is
// the runtime's with the sample's roles over it, as the build makes them.
TEST_F(ColourMap, TheRolesAreTheTerminalsColoursOrTheSystemColours)
{
    const std::string terminal = shipped_source("sample/colour/roles-terminal.txt"),
                      windows = shipped_source("sample/colour/roles-windows.txt");
    const std::string runtime_terminal = shipped_source() + shipped_source("colour/system-terminal.txt"),
                      runtime_windows = shipped_source() + shipped_source("colour/system-windows.txt");
    std::vector<std::string> roles = colour_names_of(terminal), system_roles = colour_names_of(windows);
    ASSERT_FALSE(roles.empty());
    for (const std::string &role : roles)
        EXPECT_NE(std::find(system_roles.begin(), system_roles.end(), role), system_roles.end()) << role;

    ASSERT_EQ(load(compile(runtime_terminal + terminal)), 0);
    EXPECT_EQ(foreground_of("form_text"), 0x0007u);
    EXPECT_EQ(foreground_of("entry_text_underlined"), 0x0027u) << "a marked entry keeps its underline";
    unsigned body = 0x0007;
    sm_color_apply(0x8001, &body, "form"); // a background part
    EXPECT_EQ(body, 0x0007u) << "white on black";
    EXPECT_STREQ(sm_color_name_followed("entry"), "entry");

    ASSERT_EQ(load(compile(runtime_windows + windows)), 0);
    const struct {
        const char *role, *system;
    } ends[] = {{"form", "ButtonFace"}, {"form_text", "ButtonText"}, {"entry", "WindowBackground"},
                {"entry_text", "WindowText"}, {"entry_text_underlined", "WindowText"}, {"frame", "ButtonShadow"}};
    for (const auto &end : ends)
        EXPECT_STREQ(sm_color_name_followed(end.role), end.system) << end.role;
    for (const std::string &role : roles) {
        unsigned attr = 0x0007;
        EXPECT_EQ(sm_color_apply(1, &attr, role.c_str()), 0) << role << " resolves for the character image";
    }
    EXPECT_STREQ(sm_color_name_followed("brown"), "yellow") << "the runtime's own names are there as well";
}
