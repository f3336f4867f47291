// The MS-Windows layer's ini file: which file the arguments name, values of any length, alias
// sections handed to the presentation layer, and the settings the layer reads from its sections.
// Ini files are made with the layer's own writer in a fresh directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mswin/core/paint/wc_color.h"
#include "mswin/core/paint/wc_color_resolve.h"
#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_ini.h"
#include "present/core/pi_alias.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_startup.h"

namespace fs = std::filesystem;

namespace {

// Global because the print hook is a plain function without a context argument. SetUp empties it
// for each test.
std::string errors;
// Collects what would have been printed. A null text counts as empty, and a newline is added only
// where the caller ends the line.
int keep_error(const char *text, int end_of_line)
{
    errors += text ? text : "";
    if (end_of_line)
        errors += "\n";
    return 0;
}

class IniTest : public ::testing::Test {
protected:
    // The layer keeps its state in globals, so they are reset and the ini name is cleared before
    // each test. The former print hook is kept for TearDown.
    void SetUp() override
    {
        // One folder a test: ctest runs the tests of this suite in parallel processes.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string("vnt_wc_ini_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        wc_globals_reset();
        wc_driver_routines_reset();
        sm_set_ini_file_name(nullptr);
        errors.clear();
        previous_hook_ = sm_err_print_hook(keep_error);
    }
    void TearDown() override
    {
        // The hook goes back first, so messages during the rest of the clean-up no longer land in
        // errors.
        sm_err_print_hook(previous_hook_);
        sm_set_ini_file_name(nullptr);
        wc_globals_reset();
        pi_set_driver(nullptr);
        std::error_code ignored;
        // The overload with an error code does not throw when a file cannot be removed, so the
        // clean-up cannot fail the test.
        fs::remove_all(dir_, ignored);
    }
    // Makes the layer use an ini file of this directory.
    std::string use_ini(const char *name = "site.ini")
    {
        const std::string path = (dir_ / name).string();
        // The globals get a copy of their own, because path is local to this function. Nothing is
        // created here: the file appears with the first put().
        wc_globals()->ini_path = sm_strdup(path.c_str());
        return path;
    }
    // A failed ASSERT_EQ leaves only this helper, not the test that called it. The failure is
    // still recorded.
    void put(const char *section, const char *key, const std::string &value)
    {
        ASSERT_EQ(mw_ini_write_string(section, key, value.c_str()), 0);
    }
    fs::path dir_;
    SmErrPrintHook previous_hook_ = nullptr;
};

TEST_F(IniTest, ValuesOfEveryLengthAreReadWhole)
{
    use_ini();
    // The lengths lie around 255 and its double 510, where a value read into a fixed or growing
    // buffer could lose a byte. Length 0 shows that a key with an empty value is not replaced by
    // the default.
    for (size_t length : {0u, 1u, 253u, 254u, 255u, 256u, 509u, 510u, 600u}) {
        std::string value;
        // The alphabet repeats every 26 characters, so a lost or doubled piece shows in the
        // content as well as in the length.
        for (size_t i = 0; i < length; i++)
            value += static_cast<char>('a' + i % 26);
        put(WC_SECTION_OPTIONS, "Long", value.empty() ? "" : value);
        EXPECT_EQ(std::string(wc_ini_get_string(WC_SECTION_OPTIONS, "Long", "none")), value)
            << length << " characters";
    }
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "Missing", "fallback"), "fallback");
    // A null default reads as an empty string, so callers need not check for null.
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "Missing", nullptr), "");
}

TEST_F(IniTest, ALongValueStaysUntilTheNextLongValue)
{
    use_ini();
    const std::string first(300, 'f'), second(400, 's');
    put(WC_SECTION_OPTIONS, "First", first);
    put(WC_SECTION_OPTIONS, "Second", second);
    // The result points into storage of the layer. It is compared before "Second" is read, because
    // that long value may take its place.
    const char *kept = wc_ini_get_string(WC_SECTION_OPTIONS, "First", "");
    for (int i = 0; i < 12; i++) // short values do not touch it
        wc_ini_get_string(WC_SECTION_OPTIONS, "Nothing", "short");
    EXPECT_EQ(std::string(kept), first);
    EXPECT_EQ(std::string(wc_ini_get_string(WC_SECTION_OPTIONS, "Second", "")), second);
}

TEST_F(IniTest, SectionKeysListGrowsPastItsFirstBuffer)
{
    use_ini();
    std::vector<std::string> keys;
    // "Key0" to "Key39" take 10 x 5 + 30 x 6 = 230 bytes with their NULs, and one more byte ends
    // the list.
    for (int i = 0; i < 40; i++) {
        keys.push_back("Key" + std::to_string(i));
        put(WC_SECTION_FONT_TABLE, keys.back().c_str(), "Arial-10");
    }
    char *list = wc_ini_section_keys(WC_SECTION_FONT_TABLE);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> read;
    // The names stand one behind the other, each with its NUL, and an empty name ends the list.
    for (const char *p = list; *p; p += std::strlen(p) + 1)
        read.push_back(p);
    sm_ffree(list);
    EXPECT_EQ(read, keys);

    // A section that does not exist gives an empty list and not null, and this list has to be
    // freed too.
    list = wc_ini_section_keys("Vantorell Nothing");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], '\0');
    sm_ffree(list);
}

// ---- Which ini file ----

struct LocateCase {
    // What a command line should lead to: the arguments that stay, the ini file, the program name
    // and whether a problem is reported.
    std::vector<const char *> args;
    std::vector<const char *> left; // the arguments the runtime then sees
    std::string ini;                // "@" stands for the test directory
    std::string app;
    bool reported;
};

TEST_F(IniTest, LocatingTheIniFileFromTheArguments)
{
    const fs::path windows = dir_ / "windows";
    fs::create_directories(windows);
    // Two files lie in the Windows directory and one outside it. No file is made for "gone",
    // "elsewhere" or "clinic.v2", which supply the cases of a missing file.
    std::ofstream(windows / "custom.ini") << "[Vantorell Options]\n";
    std::ofstream(windows / "vntrun32.ini") << "[Vantorell Options]\n";
    std::ofstream(dir_ / "site.ini") << "[Vantorell Options]\n";
    const std::string site = (dir_ / "site.ini").string();
    const std::string gone = (dir_ / "gone.ini").string();

    // Without an ini argument the program's own name is tried in the Windows directory, and the
    // default name is used where no such file exists. A plain name that is missing falls back to
    // the default with a report, but a name with a drive or a leading backslash is kept and
    // reported. A word that begins with "-" is not taken as the file name.
    std::vector<LocateCase> cases = {
        {{"C:\\apps\\vntrun32.exe"}, {"C:\\apps\\vntrun32.exe"}, "vntrun32.ini", "vntrun32", false},
        {{"/opt/bin/vntrun32"}, {"/opt/bin/vntrun32"}, "vntrun32.ini", "vntrun32", false},
        {{"C:/apps/clinic.v2.exe"}, {"C:/apps/clinic.v2.exe"}, "vanr4w32.ini", "vanr4w32", false},
        {{"prog", "-ini"}, {"prog"}, "vanr4w32.ini", "vanr4w32", false},
        {{"prog", "-ini", "-x"}, {"prog", "-x"}, "vanr4w32.ini", "vanr4w32", false},
        {{"prog", "a", "/ini", "custom", "b"}, {"prog", "a", "b"}, "custom.ini", "custom", false},
        {{"prog", "/inifile", "custom"}, {"prog"}, "custom.ini", "custom", false},
        {{"prog", "-ini", "custom.ini"}, {"prog"}, "custom.ini", "custom", false},
        {{"prog", "-ini", "elsewhere"}, {"prog"}, "vanr4w32.ini", "vanr4w32", true},
        {{"prog", "-ini", "C:/x.ini"}, {"prog"}, "C:/x.ini", "C:/x", true},
        {{"prog", "-ini", "\\nowhere\\x"}, {"prog"}, "\\nowhere\\x.ini", "\\nowhere\\x", true},
    };
    // A name after -ini may not begin with "/": absolute names of this host only where they
    // begin with a drive.
    if (site[0] != '/') {
        // The program name is the path without its last four characters, ".ini".
        cases.push_back({{"prog", "-ini", site.c_str(), "-q"}, {"prog", "-q"}, site,
                         site.substr(0, site.size() - 4), false});
        cases.push_back({{"prog", "-ini", gone.c_str()}, {"prog"}, gone, gone.substr(0, gone.size() - 4), true});
    }
    const std::string windows_dir = windows.string();
    for (const LocateCase &c : cases) {
        wc_globals_reset();
        std::vector<std::string> reports;
        // The callback is a plain function pointer, so the lambda cannot capture the local vector.
        // It reaches it through this static pointer, which is set anew for each case.
        static std::vector<std::string> *sink;
        sink = &reports;
        WcIniLocateEnv env{windows_dir.c_str(), [](const char *text) { sink->push_back(text); }};
        std::vector<char *> argv;
        for (const char *a : c.args)
            argv.push_back(const_cast<char *>(a));
        // As in main, a null pointer follows the last argument. It must also follow the shortened
        // list, which is checked below.
        argv.push_back(nullptr);
        // Passed by address, because the ini option and its value are taken out and the count
        // shrinks with them.
        int argc = static_cast<int>(c.args.size());
        ASSERT_EQ(wc_locate_ini(&argc, argv.data(), &env), 0);
        std::vector<std::string> left(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end())) << c.args.back();
        EXPECT_EQ(argv[argc], nullptr) << c.args.back();
        EXPECT_EQ(std::string(wc_globals()->ini_path), c.ini) << c.args.back();
        EXPECT_EQ(std::string(wc_globals()->app_name), c.app) << c.args.back();
        // The runtime must be told the same name that the layer keeps in its globals.
        EXPECT_STREQ(sm_ini_file_name(), c.ini.c_str()) << c.args.back();
        EXPECT_EQ(!reports.empty(), c.reported) << c.args.back();
        sm_set_ini_file_name(nullptr);
    }
}

TEST_F(IniTest, WithoutAnIniFileTheMessageSaysWhereItWasLookedFor)
{
    // No ini file of the program's name in the Windows directory: the runtime's default name,
    // looked for there too; the frame's title is the program's name.
    wc_globals_reset();
    // This folder is not created here, so no ini file can be found in it.
    const std::string windows_dir = (dir_ / "windows").string();
    WcIniLocateEnv env{windows_dir.c_str(), nullptr};
    char *argv[] = {const_cast<char *>("C:\\apps\\vntrun32.exe"), nullptr};
    int argc = 1;
    ASSERT_EQ(wc_locate_ini(&argc, argv, &env), 0);
    EXPECT_STREQ(wc_program_name(), "vntrun32");
    const std::string looked_for = wc_ini_looked_for();
    EXPECT_EQ(looked_for.substr(0, windows_dir.size()), windows_dir);
    // The 13 characters are the backslash, the eight of the name and the four of ".ini".
    EXPECT_EQ(looked_for.substr(looked_for.size() - 13), "\\vanr4w32.ini");
    PiOptions options{};
    // Cleared just before the call, so the text compared below comes from reading the options
    // alone.
    errors.clear();
    EXPECT_EQ(wc_driver(PI_OP_OPTIONS, 0, &options), 0);
    EXPECT_EQ(errors, "Problem opening or reading initialization file \"" + looked_for + "\"\n");
    sm_set_ini_file_name(nullptr);
}

TEST_F(IniTest, ARelativeIniPathCountsFromTheCurrentDirectory)
{
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "sub" / "x.ini") << "[Vantorell Options]\nMoveThreshold=3\n";
    const fs::path previous = fs::current_path();
    // The current directory belongs to the whole process. It is set back at the end, before
    // TearDown removes the folder.
    fs::current_path(dir_);
    // Both kinds of slash must lead to the same file.
    for (const char *name : {"sub/x.ini", "sub\\x.ini"}) {
        wc_globals_reset();
        std::vector<std::string> reports;
        static std::vector<std::string> *sink;
        sink = &reports;
        // No Windows directory is given, so the file can only be found from the current directory.
        WcIniLocateEnv env{nullptr, [](const char *text) { sink->push_back(text); }};
        char *argv[] = {const_cast<char *>("prog"), const_cast<char *>("-ini"), const_cast<char *>(name),
                        nullptr};
        int argc = 3;
        ASSERT_EQ(wc_locate_ini(&argc, argv, &env), 0);
        EXPECT_EQ(argc, 1);
        EXPECT_TRUE(reports.empty()) << name;
        // Stored as a full path, the name stays good when the program changes its directory later.
        EXPECT_TRUE(fs::path(wc_globals()->ini_path).is_absolute()) << wc_globals()->ini_path;
        // The value 3 stands in the file and 10 is the default, so the right file was really read.
        EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "MoveThreshold", "10"), "3") << name;
        sm_set_ini_file_name(nullptr);
    }
    fs::current_path(previous);
}

// ---- Alias sections ----

TEST_F(IniTest, AliasWalkEndsAtTheFirstEmptyValue)
{
    // "Body" has an empty value and ends the walk, so "Foot" is never handed out although it is in
    // the section.
    use_ini();
    put(WC_SECTION_FONT_TABLE, "Title", "Arial-14-bold");
    put(WC_SECTION_FONT_TABLE, "Body", "");
    put(WC_SECTION_FONT_TABLE, "Foot", "Times-8");

    void *handle = nullptr;
    ASSERT_EQ(wc_driver(PI_OP_ALIAS_OPEN, PI_ALIAS_FONTS, &handle), 0);
    ASSERT_NE(handle, nullptr);
    PiAliasEntry entry{};
    // The caller passes the open section in the entry, and each step fills in the name and the
    // value.
    entry.section = handle;
    ASSERT_EQ(wc_driver(PI_OP_ALIAS_NEXT, PI_ALIAS_FONTS, &entry), 0);
    EXPECT_STREQ(entry.name, "Title");
    EXPECT_STREQ(entry.value, "Arial-14-bold");
    // Frees the value and sets it to null. The section stays in the entry, so the same entry
    // serves for the next step.
    EXPECT_EQ(wc_driver(PI_OP_ALIAS_FREE, 0, &entry), 0);
    EXPECT_EQ(entry.value, nullptr);
    EXPECT_EQ(wc_driver(PI_OP_ALIAS_NEXT, PI_ALIAS_FONTS, &entry), -1);
    EXPECT_EQ(wc_driver(PI_OP_ALIAS_NEXT, PI_ALIAS_FONTS, &entry), -1); // stays at the end
    EXPECT_EQ(wc_driver(PI_OP_ALIAS_CLOSE, PI_ALIAS_FONTS, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(wc_driver(PI_OP_ALIAS_CLOSE, PI_ALIAS_FONTS, &handle), 0); // closing twice is harmless
}

TEST_F(IniTest, AliasValuesAreCutAndSectionsChosenByType)
{
    use_ini();
    put(WC_SECTION_COLOR_TABLE, "Alarm", "255/0/0");
    // The value is longer than an alias may be: of its 100 characters 63 arrive, as the expected
    // entries below show.
    put(WC_SECTION_DDE, "Link", std::string(100, 'L'));
    put(WC_SECTION_DDE, "Second", "app|topic!item");

    struct Case {
        int type;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {PI_ALIAS_COLOURS, {{"Alarm", "255/0/0"}}},
        {PI_ALIAS_FONTS, {}},
        {PI_ALIAS_DDE, {{"Link", std::string(63, 'L')}, {"Second", "app|topic!item"}}},
    };
    for (const Case &c : cases) {
        void *handle = nullptr;
        ASSERT_EQ(wc_alias_section_open(c.type, &handle), 0);
        std::vector<std::pair<std::string, std::string>> got;
        PiAliasEntry entry{};
        entry.section = handle;
        // Each entry is freed before the next step fills it again, otherwise its value would be
        // lost.
        while (wc_alias_section_next(c.type, &entry) == 0) {
            got.emplace_back(entry.name, entry.value);
            wc_alias_entry_free(&entry);
        }
        wc_alias_section_close(&handle);
        // Pairs are compared in order, so the entries must arrive in the order in which they were
        // written.
        EXPECT_EQ(got, c.entries) << "type " << c.type;
    }
    void *handle = nullptr;
    // An unknown type fails and leaves the handle null, so there is nothing to close.
    EXPECT_EQ(wc_alias_section_open(3, &handle), -1);
    EXPECT_EQ(wc_alias_section_open(-1, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    // An entry without an open section is refused.
    PiAliasEntry orphan{};
    EXPECT_EQ(wc_alias_section_next(PI_ALIAS_FONTS, &orphan), -1);
}

TEST_F(IniTest, ThePresentationLayerBuildsItsFontAliasesThroughTheDriver)
{
    use_ini();
    put(WC_SECTION_FONT_TABLE, "Title", "Arial-14");
    put(WC_SECTION_FONT_TABLE, "Body", "Times-10");
    // The presentation layer reaches the ini file only through this driver: building the table
    // opens, walks and closes the section. TearDown takes the driver out again.
    pi_set_driver(wc_driver);
    PiAliasTable *table = pi_alias_build(PI_ALIAS_FONTS);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 2);
    EXPECT_STREQ(pi_alias_lookup("Title", table), "Arial-14");
    EXPECT_STREQ(pi_alias_lookup("Body", table), "Times-10");
    // A name without an alias comes back as itself, so the caller can use the result as a font
    // name directly.
    EXPECT_STREQ(pi_alias_lookup("Other", table), "Other");
    pi_alias_free(table);
}

// ---- Settings ----

TEST_F(IniTest, WindowOptionsWithoutAFileTakeTheDefaultsAndSaySo)
{
    // Nothing is written to this file, so it does not exist when the options are read.
    const std::string path = use_ini("missing.ini");
    PiOptions options{};
    EXPECT_EQ(wc_driver(PI_OP_OPTIONS, 0, &options), 0);
    EXPECT_EQ(errors, "Problem opening or reading initialization file \"" + path + "\"\n");
    EXPECT_EQ(options.flags, static_cast<uint32_t>(PI_OPT_STACKED_DIALOGS | PI_OPT_HIDE_HIDDEN));
    EXPECT_EQ(options.move_threshold, 10);
    // The threshold is stored twice, in the caller's options and in the globals of the layer.
    EXPECT_EQ(wc_globals()->move_threshold, 10);
    EXPECT_STREQ(options.editor_help_path, "");
}

TEST_F(IniTest, WindowOptionsFromTheFile)
{
    use_ini();
    // Only "MDI", in either case, turns stacked dialogs off; an empty value leaves them on. A
    // threshold of "x" reads as 0 and not as the default 10, because the key is there.
    struct Case {
        const char *stacked, *hide, *threshold;
        uint32_t flags;
        int move;
    } cases[] = {
        {"MDI", "No", "4", 0, 4},
        {"mdi", "true", "12", PI_OPT_HIDE_HIDDEN, 12},
        {"Dialog", "Yes", "0", PI_OPT_STACKED_DIALOGS | PI_OPT_HIDE_HIDDEN, 0},
        {"", "0", "x", PI_OPT_STACKED_DIALOGS, 0},
    };
    put(WC_SECTION_HELP, "EditorHelpPath", "c:\\help\\editor\\");
    for (const Case &c : cases) {
        put(WC_SECTION_OPTIONS, "StackedWindowType", c.stacked);
        put(WC_SECTION_OPTIONS, "HideHiddenWindows", c.hide);
        put(WC_SECTION_OPTIONS, "MoveThreshold", c.threshold);
        PiOptions options{};
        // Bits that were set before the call must survive, as the settings are added to the flags.
        options.flags = 0xF0;
        wc_read_window_options(&options);
        EXPECT_EQ(options.flags, 0xF0 | c.flags) << c.stacked << " " << c.hide;
        EXPECT_EQ(options.move_threshold, c.move);
        // Backslashes in the path come back as forward slashes.
        EXPECT_STREQ(options.editor_help_path, "c:/help/editor/");
    }
    // With a file in place no message may be printed.
    EXPECT_EQ(errors, "");
}

TEST_F(IniTest, FrameOptions)
{
    use_ini();
    EXPECT_EQ(wc_read_frame_options(), 1); // PaletteUse defaults to Enable
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_3D, WC_FLAG_3D);
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_KEEP_IN_MDI, 0u);
    // Without a FrameTitle the caption stays null, which differs from an empty title.
    EXPECT_EQ(wc_globals()->frame_caption, nullptr);

    put(WC_SECTION_OPTIONS, "FrameTitle", "Ward Records");
    put(WC_SECTION_OPTIONS, "3D", "no");
    put(WC_SECTION_OPTIONS, "KeepInMDI", "Yes");
    // The word is compared whole and without regard to case, so "Enabled" does not count as
    // "Enable". An empty value counts as no palette, while a missing key above means Enable.
    struct Case {
        const char *palette;
        int wanted;
    } cases[] = {{"enable", 1}, {"FRIENDLY", 1}, {"Full", 1}, {"None", 0}, {"Enabled", 0}, {"", 0}};
    for (const Case &c : cases) {
        put(WC_SECTION_OPTIONS, "PaletteUse", c.palette);
        EXPECT_EQ(wc_read_frame_options(), c.wanted) << c.palette;
    }
    // One key sets both the program name and the caption of the frame.
    EXPECT_STREQ(wc_globals()->app_name, "Ward Records");
    EXPECT_STREQ(wc_globals()->frame_caption, "Ward Records");
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_3D, 0u);
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_KEEP_IN_MDI, WC_FLAG_KEEP_IN_MDI);
}

TEST_F(IniTest, BasicColoursFromTheSectionThatFitsThePalette)
{
    use_ini();
    // The same colour stands in both sections with different values, so the result shows which
    // section was read.
    put(WC_SECTION_NO_PALETTE_COLORS, "blue", "1/2/3");
    put(WC_SECTION_PALETTE_COLORS, "blue", "4/5/6");

    // The driver puts an allocated text into each slot it fills, and the caller frees it.
    char *texts[20] = {};
    EXPECT_EQ(wc_driver(PI_OP_BASIC_COLORS, 20, texts), 0);
    EXPECT_STREQ(texts[0], "128/128/128");
    EXPECT_STREQ(texts[1], "1/2/3");
    EXPECT_STREQ(texts[7], "192/192/192");
    EXPECT_STREQ(texts[11], "000/255/255");
    EXPECT_STREQ(texts[15], "255/255/255");
    // Twenty were asked for, but there are sixteen basic colours, so the remaining slots stay
    // null.
    EXPECT_EQ(texts[16], nullptr);
    // The slots are set to null as well as freed. The next call fills only three, and an old
    // pointer in the fourth would spoil the check and be freed twice.
    for (char *&text : texts) {
        sm_ffree(text);
        text = nullptr;
    }
    // From here on the other section is read, and the built-in values change with it: colour 2 is
    // now 0/191/0.
    wc_globals()->palette_in_use = 1;
    EXPECT_EQ(wc_driver(PI_OP_BASIC_COLORS, 3, texts), 0);
    EXPECT_STREQ(texts[1], "4/5/6");
    EXPECT_STREQ(texts[2], "0/191/0");
    EXPECT_EQ(texts[3], nullptr);
    for (char *&text : texts) {
        sm_ffree(text);
        text = nullptr;
    }

    // With the window system's colours at hand each basic colour is resolved with its shade
    // and without, so that it holds its palette entries.
    static std::vector<int> shades;
    shades.clear();
    WcColorSource colours{};
    // Records the shade argument of each request and gives back the plain colour. The vector is
    // static because the lambda has to convert to a function pointer and cannot capture.
    colours.triple_color = [](void *, uint8_t r, uint8_t g, uint8_t b, int32_t shade) {
        shades.push_back(shade);
        return WC_RGB(r, g, b);
    };
    wc_globals()->color_source = &colours;
    EXPECT_EQ(wc_driver(PI_OP_BASIC_COLORS, 2, texts), 0);
    // Two colours with two requests each, first with the shade and then without.
    EXPECT_EQ(shades, (std::vector<int>{1, 0, 1, 0}));
    // The source is a local variable, so the globals must let go of it before the test ends.
    wc_globals()->color_source = nullptr;
    for (char *text : texts)
        sm_ffree(text);

    WcRgb16 rgb[16];
    // A value that no basic colour gives, so entries the driver does not touch can be recognised.
    for (WcRgb16 &entry : rgb)
        entry = {1, 1, 1};
    EXPECT_EQ(wc_driver(PI_OP_BASIC_RGB16, 4, rgb), 0);
    // Each 8-bit part goes into the high byte of a 16-bit one: 4 becomes 4 << 8 = 1024. The
    // palette is still in use, so blue is 4/5/6.
    EXPECT_EQ(rgb[1].red, 4 << 8);
    EXPECT_EQ(rgb[1].blue, 6 << 8);
    EXPECT_EQ(rgb[3].green, 191 << 8);
    EXPECT_EQ(rgb[4].red, 1); // beyond the count: untouched
}

// The name is chosen in steps: the default for the system version, then the SystemFont key over
// it, and the ApplicationFont key over both.
TEST_F(IniTest, ApplicationFontName)
{
    use_ini();
    EXPECT_STREQ(wc_system_font_default(3), "SYSTEM_FONT");
    EXPECT_STREQ(wc_system_font_default(0x0A04), "DEFAULT_GUI_FONT");
    EXPECT_STREQ(wc_application_font_name(wc_system_font_default(3)), "SYSTEM_FONT");
    EXPECT_STREQ(wc_application_font_name(wc_system_font_default(4)), "DEFAULT_GUI_FONT");
    put(WC_SECTION_FONTS, "SystemFont", "ansi_var_font");
    EXPECT_STREQ(wc_application_font_name("SYSTEM_FONT"), "ansi_var_font");
    put(WC_SECTION_FONTS, "ApplicationFont", "Courier New-9");
    EXPECT_STREQ(wc_application_font_name("SYSTEM_FONT"), "Courier New-9");
}

TEST_F(IniTest, SplashPictureName)
{
    use_ini();
    // Starts with a text of its own, so the check shows that the driver really sets an empty name
    // when the key is missing.
    const char *name = "unset";
    EXPECT_EQ(wc_driver(PI_NOTE_SPLASH_NAME, 0, &name), 0);
    EXPECT_STREQ(name, "");
    put(WC_SECTION_OPTIONS, "IntroPixmap", "logo.bmp");
    EXPECT_EQ(wc_driver(PI_NOTE_SPLASH_NAME, 0, &name), 0);
    EXPECT_STREQ(name, "logo.bmp");
}

TEST_F(IniTest, StartupPlacement)
{
    use_ini();
    // StartupState wins over StartupSize, as "Normal" with "Maximized" shows. An unknown state
    // such as "x" gives the normal window, and 5 is the command the program was started with.
    struct Case {
        const char *state, *size;
        uint32_t show;
    } cases[] = {
        {"", "", 5},                               // neither key: as the program was started
        {"", nullptr, WC_SW_SHOWNORMAL},           // StartupSize defaults to Normal
        {"maximized", nullptr, WC_SW_SHOWMAXIMIZED},
        {"Minimum", nullptr, WC_SW_SHOWMINNOACTIVE},
        {"Normal", "Maximized", WC_SW_SHOWNORMAL},
        {"", "MAXIMIZED", WC_SW_SHOWMAXIMIZED},
        {"x", nullptr, WC_SW_SHOWNORMAL},
    };
    for (const Case &c : cases) {
        mw_ini_write_string(WC_SECTION_OPTIONS, "StartupState", c.state);
        // Written without put(), whose std::string cannot be null. A null size takes the key out
        // and its default applies, while an empty one leaves the key there without a value.
        mw_ini_write_string(WC_SECTION_OPTIONS, "StartupSize", c.size);
        WcPlacement placement{};
        wc_startup_placement(&placement, 5);
        EXPECT_EQ(placement.show_command, c.show) << c.state << "/" << (c.size ? c.size : "-");
    }

    put(WC_SECTION_OPTIONS, "NormalPosition", "30 40");
    WcPlacement placement{};
    placement.normal = {10, 20, 110, 220};
    // A position alone moves the window and keeps its size: 100 x 200 at (30, 40) ends at (130,
    // 240).
    wc_startup_placement(&placement, 1);
    EXPECT_EQ(placement.normal.left, 30);
    EXPECT_EQ(placement.normal.top, 40);
    EXPECT_EQ(placement.normal.right, 130);
    EXPECT_EQ(placement.normal.bottom, 240);
    // Without an IconPosition the flag for the minimized position stays off.
    EXPECT_EQ(placement.flags, 0u);

    put(WC_SECTION_OPTIONS, "NormalSize", "300 200");
    put(WC_SECTION_OPTIONS, "IconPosition", "5 6");
    placement = {};
    placement.normal = {10, 20, 110, 220};
    // The position from the step before is still in the file, so 300 x 200 at (30, 40) ends at
    // (330, 240).
    wc_startup_placement(&placement, 1);
    EXPECT_EQ(placement.normal.left, 30);
    EXPECT_EQ(placement.normal.right, 330);
    EXPECT_EQ(placement.normal.bottom, 240);
    EXPECT_EQ(placement.min_position.x, 5);
    EXPECT_EQ(placement.min_position.y, 6);
    EXPECT_EQ(placement.flags, static_cast<uint32_t>(WC_WPF_SETMINPOSITION));
}

TEST_F(IniTest, SavingThePlacementWritesOnlyTheKeysTheFileHas)
{
    use_ini();
    WcPlacement placement{};
    // The rectangle is 400 wide and 300 high, the numbers NormalSize must hold later.
    placement.normal = {15, 25, 415, 325};
    placement.min_position = {-1, 2};
    put(WC_SECTION_OPTIONS, "StartupState", "Normal");
    put(WC_SECTION_OPTIONS, "NormalPosition", "0 0");
    EXPECT_EQ(wc_save_placement(&placement, WC_FRAME_MAXIMIZED), 0); // SaveStateOnExit not set
    put(WC_SECTION_OPTIONS, "SaveStateOnExit", "true");                // only y or Y counts
    EXPECT_EQ(wc_save_placement(&placement, WC_FRAME_MAXIMIZED), 0);

    put(WC_SECTION_OPTIONS, "SaveStateOnExit", "Yes");
    // The result counts the keys written. Only StartupState and NormalPosition are in the file, so
    // 2 are written and the other two are not added.
    EXPECT_EQ(wc_save_placement(&placement, WC_FRAME_MAXIMIZED), 2);
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "StartupState", ""), "Maximized");
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "NormalPosition", ""), "15 25");
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "NormalSize", "absent"), "absent");
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "IconPosition", "absent"), "absent");

    put(WC_SECTION_OPTIONS, "NormalSize", "1 1");
    put(WC_SECTION_OPTIONS, "IconPosition", "1 1");
    // Now all four keys exist. The state follows the argument, and the size is 415 - 15 by 325 -
    // 25.
    EXPECT_EQ(wc_save_placement(&placement, WC_FRAME_MINIMIZED), 4);
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "StartupState", ""), "Minimized");
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "NormalSize", ""), "400 300");
    // A negative coordinate is written with its sign.
    EXPECT_STREQ(wc_ini_get_string(WC_SECTION_OPTIONS, "IconPosition", ""), "-1 2");
}

} // namespace

namespace {

TEST_F(IniTest, WallpaperOptions)
{
    use_ini();
    // Set beforehand, so the check shows that reading clears the flag and does not only add it.
    wc_globals()->flags = WC_FLAG_WALLPAPER_CENTRED;
    EXPECT_STREQ(wc_read_wallpaper_options(), "");
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_WALLPAPER_CENTRED, 0u);
    put(WC_SECTION_OPTIONS, "MDIWallpaperPixmap", "marble.bmp");
    for (const char *style : {"Center", "CENTER", "center"}) {
        put(WC_SECTION_OPTIONS, "MDIWallpaperStyle", style);
        EXPECT_STREQ(wc_read_wallpaper_options(), "marble.bmp");
        EXPECT_EQ(wc_globals()->flags & WC_FLAG_WALLPAPER_CENTRED, WC_FLAG_WALLPAPER_CENTRED) << style;
    }
    // Any other word than "Center" clears the flag, also "Centered", and also after an earlier
    // style has set it.
    for (const char *style : {"Tile", "Centered", ""}) {
        put(WC_SECTION_OPTIONS, "MDIWallpaperStyle", style);
        wc_read_wallpaper_options();
        EXPECT_EQ(wc_globals()->flags & WC_FLAG_WALLPAPER_CENTRED, 0u) << style;
    }
}

// A display with one face, Tahoma.
int32_t tahoma_only(void *, const char *face, uint8_t *sets, int32_t max)
{
    // A result of 0 says that the face does not exist. The choice then falls back to a stock font,
    // as the cases with "Nowhere" show.
    if (std::strcmp(face, "Tahoma") != 0)
        return 0;
    // With a max of 0 the count is still returned and sets is not touched.
    if (max > 0)
        sets[0] = 0;
    return 1;
}

TEST_F(IniTest, DefaultFontChoice)
{
    use_ini();
    // At 96 dots an inch 9 points are 9 x 96 / 72 = 12 pixels. The height is negative because it
    // measures the characters and not the line.
    const WcFontDisplay display{tahoma_only, nullptr, 0, 96};
    struct Case {
        const char *application, *system;
        int version;
        int32_t kind, stock;
        const char *face;
        int32_t height;
    } cases[] = {
        {"", nullptr, 3, WC_DEFAULT_FONT_STOCK, 13, "", 0},           // SYSTEM_FONT
        {"", nullptr, 0x0A04, WC_DEFAULT_FONT_STOCK, 17, "", 0},      // DEFAULT_GUI_FONT
        {"", "ansi_fixed_font", 4, WC_DEFAULT_FONT_STOCK, 11, "", 0},
        {"Tahoma-9-bold", "ANSI_VAR_FONT", 4, WC_DEFAULT_FONT_LOGFONT, 0, "Tahoma", -12},
        {"Nowhere-12", nullptr, 4, WC_DEFAULT_FONT_STOCK, 17, "", 0}, // an unknown face: the stock
        {"Nowhere-12", nullptr, 3, WC_DEFAULT_FONT_STOCK, 13, "", 0},
    };
    for (const Case &c : cases) {
        put(WC_SECTION_FONTS, "ApplicationFont", c.application);
        // A null value removes the SystemFont of the case before, which would otherwise stand in
        // for the default.
        mw_ini_write_string(WC_SECTION_FONTS, "SystemFont", c.system);
        WcDefaultFont chosen;
        wc_default_font_choose(c.version, &display, &chosen);
        EXPECT_EQ(chosen.kind, c.kind) << c.application;
        // A stock font is given by its number alone. The face and the height are meaningful only
        // for a described font.
        if (c.kind == WC_DEFAULT_FONT_STOCK) {
            EXPECT_EQ(chosen.stock_object, c.stock) << c.application;
        } else {
            EXPECT_STREQ(chosen.font.face_name, c.face);
            EXPECT_EQ(chosen.font.height, c.height);
            // The one described font in the table is the bold one, and bold is weight 700.
            EXPECT_EQ(chosen.font.weight, 700);
        }
    }
}

} // namespace
