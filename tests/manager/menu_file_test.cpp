// Menu files: scripts written by the runtime's own writer from menu sources and loaded by name
// through the menu manager, and damaged or unusual files made by hand from the record layout.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "manager/menu/menu_file.h"
#include "manager/windows/window_stack.h"
#include "tests/foundation/test_support.h"
#include "tests/manager/menu_support.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_menu.h"

namespace {

// file_menu is named as a submenu on the bar before its own menu line appears, so the source has
// to allow forward references. The menu without a title and the item with only a label leave their
// other properties to defaults.
const char kSource[] = R"(# a bar and its pull-down
menu bar title="Main" flags=0x1900
  item submenu name=file label="File" mnemonic=0 submenu=file_menu status="Files"
  item action name=help label="Help" mnemonic=0 control="^help" is_help=1 order=7
menu file_menu title="File"
  item action name=open label="Open" mnemonic=0 control="^open" accel=25089 tool_tip="Open one"
  item separator name=sep sep_style=1
  item toggle name=wrap label="Wrap" indicator=1
menu hidden external=1
  item action name=x label="X"
)";

std::string read_text(const std::string &path)
{
    // Binary mode keeps line ends as they are on disk. If the file can't be opened, nothing is
    // copied and the result is an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void script_clear(SmMenuScript *script)
{
    // The head moves on to next before the menu is freed, because the link lives in the menu
    // itself. The list ends up null, so clearing twice does no harm, but menu_count keeps its old
    // value.
    while (SmMenu *menu = script->menus) {
        script->menus = menu->next;
        mn_menu_free_plain(menu);
    }
}

// The bytes of a menu file written by the writer from a source.
std::string written(const std::string &source) { return menu_test::menu_file_bytes(source); }

// Hand-made files: a file header of a version, then records.
struct FileBytes {
    std::string bytes;
    // The header comes to 12 bytes: 4 + 2 + 2 for the version + 1 for the kind + 3. The version is
    // stored high byte first, so 1871 (0x074F) becomes 07 4F. The explicit length 4 is needed
    // because the literal has a zero byte inside, where a plain C string would stop.
    explicit FileBytes(int version = 1871, int kind = KW_KIND_MENU)
    {
        bytes = std::string("KW\x00\x0c", 4) + std::string(2, '\0');
        bytes += static_cast<char>(version >> 8);
        bytes += static_cast<char>(version & 0xFF);
        bytes += static_cast<char>(kind);
        bytes += std::string(3, '\0');
    }
    // The length field counts the 6 bytes of the record header as well as the body, so the 7 bytes
    // of kMenuBody give 13. The count is written as passed and not checked against the body, which
    // lets a test claim more items than it supplies. Returning the object lets records be chained.
    FileBytes &record(int type, int count, const std::string &body)
    {
        int length = static_cast<int>(body.size()) + 6;
        bytes += static_cast<char>(type);
        bytes += '\0';
        bytes += static_cast<char>(length >> 8);
        bytes += static_cast<char>(length & 0xFF);
        bytes += static_cast<char>(count >> 8);
        bytes += static_cast<char>(count & 0xFF);
        bytes += body;
        return *this;
    }
    // The end record has no body, so its bytes are FF 00 00 06 00 00.
    FileBytes &end() { return record(255, 0, ""); }
};

// The leading length byte counts itself, the code, the text and the closing zero, hence the 3.
// Code 1 with "m" gives 04 01 6D 00. One byte holds the length, so the text can be 252 characters
// at most.
std::string text_attribute(int code, const std::string &text)
{
    return std::string(1, static_cast<char>(text.size() + 3)) + static_cast<char>(code) + text + '\0';
}

// Four 16-bit values, high byte first, make 8 bytes. Masking each half lets a negative value
// through as its two's complement, so a mnemonic of -1 is stored as FF FF.
std::string item_fixed(int type, int mnemonic, int accelerator, int flags)
{
    std::string out;
    for (int value : {type, mnemonic, accelerator, flags}) {
        out += static_cast<char>((value >> 8) & 0xFF);
        out += static_cast<char>(value & 0xFF);
    }
    return out;
}

// The smallest named menu: a two-byte flag word, one name attribute and the zero byte that ends
// the attribute list, 2 + 4 + 1 = 7 bytes. The explicit 2 keeps the zero half of the flag word.
const std::string kMenuBody = std::string("\x19\x00", 2) + text_attribute(1, "m") + '\0';

// The file is read straight from the caller's bytes, so they must outlive the call. Menus read
// before a failure stay in the script, so the caller has to clear it whatever the result.
int read_bytes(const std::string &bytes, SmMenuScript *script)
{
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    int result = mn_file_read(file, script);
    kw_close(file, 0);
    return result;
}

struct MenuFiles : ::testing::Test {
    test_support::TempDir dir;
    // The manager's scripts and the hook live outside the fixture object, so they are reset for
    // each test, while the temporary directory is new with each fixture anyway.
    void SetUp() override
    {
        window_stack_reset();
        mn_manager_reset();
        sm_menu_hook_set(sm_menu_manager);
    }
    void TearDown() override
    {
        mn_manager_reset();
        sm_menu_hook_set(nullptr);
    }
    // Returns the full path, which the tests then use as the script's name, since a script is
    // loaded and found again under the same string.
    std::string save(const std::string &name, const std::string &bytes)
    {
        std::string path = dir.file(name);
        test_support::write_file(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(MenuFiles, AWrittenScriptLoadsWithEveryPropertyItWasGiven)
{
    std::string path = save("main.mnu", written(kSource));
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, path.c_str()), MNERR_OK);
    // This points into path, so path must stay unchanged while script is in use.
    const char *script = path.c_str();
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, script, "bar", MN_TITLE), "Main");
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, script, "bar", MN_NUM_ITEMS), 2);
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, script, "bar", "file", MNI_SUBMENU), "file_menu");
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, script, "bar", "file", MNI_STAT_TEXT), "Files");
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, "bar", "help", MNI_IS_HELP), 1);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, "bar", "help", MNI_ORDER), 7);
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, script, "bar", "help", MNI_CONTROL), "^help");
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, "file_menu", "open", MNI_ACCEL), 25089);
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, script, "file_menu", "open", MNI_TOOL_TIP), "Open one");
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, "file_menu", "sep", MNI_SEP_STYLE), 1);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, "file_menu", "wrap", MNI_INDICATOR), 1);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, script, "file_menu", "wrap", MNI_TYPE), MI_TOGGLE_BTTN);
    // An external menu can still be read here because the call names its script.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, script, "hidden", MN_EXTERNAL), 1);
    // Loading again under the same name replaces the script.
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, script, "bar", "help"), MNERR_OK);
    // Deleting help left the bar with one item, so a count of 2 after this load has to come from
    // the file and not from the old script.
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, path.c_str()), MNERR_OK);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, script, "bar", MN_NUM_ITEMS), 2);
    ASSERT_EQ(sm_mnscript_unload(MNL_APPLIC, script), MNERR_OK);
    // With no script name the whole location is searched, so -1 shows that no other loaded script
    // offers a menu called bar.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, nullptr, "bar", MN_NUM_ITEMS), -1);
}

TEST_F(MenuFiles, TheSystemMenuScriptsCompileAndKeepTheItemsTheRuntimeSwitches)
{
    // Both scripts stay loaded together, which lets the checks below look up menus without saying
    // which script holds them.
    for (const char *name : {"smsysmen", "smoptmen"}) {
        std::string source = read_text(std::string(VNT_SOURCE_DIR) + "/data/menus/" + name + ".txt");
        std::string path = save(std::string(name) + ".mnu", written(source));
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, path.c_str()), MNERR_OK) << name;
    }
    struct Case {
        const char *menu, *item;
    } cases[] = {{"sm_main_menu", "sm_options"},      {"sm_main_menu", "sm_transaction"},
                 {"sm_main_menu", "sm_database"},     {"sm_viewport_menu", "sm_vp_resize"},
                 {"sm_win_size_menu", "sm_wsz_next"}, {"sm_win_size_menu", "sm_wsz_move"},
                 {"sm_dbi_menu", "sm_db_connect"},    {"sm_options_menu", "sm_opt_sys"}};
    // Setting a property succeeds only when both menu and item are found, so MNERR_OK doubles as a
    // check that the names still exist. Renaming one of these items in the menu sources fails
    // here.
    for (const Case &c : cases)
        EXPECT_EQ(sm_n_mnitem_change(MNL_APPLIC, nullptr, c.menu, c.item, MNI_ACTIVE, 1, nullptr), MNERR_OK)
            << c.menu << " " << c.item;
}

TEST_F(MenuFiles, AMissingFileIsNoScriptAndAnUnreadableOneIsBadData)
{
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, dir.file("none.mnu").c_str()), MNERR_SCRIPT);
    // Version 1536 is one below the lowest version the reader test accepts, so the file exists and
    // opens but its content is refused.
    std::string path = save("bad.mnu", FileBytes(1536).record(1, 0, kMenuBody).end().bytes);
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, path.c_str()), MNERR_DATA);
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, nullptr), MNERR_SCRIPT);
    // The file at this path is also unreadable, so getting MNERR_LOCATION shows that a wrong
    // location is reported ahead of bad content.
    EXPECT_EQ(sm_mnscript_load(MNL_ANY, path.c_str()), MNERR_LOCATION);
}

TEST(MenuFileReader, ReadsWhatItCanAndRefusesDamage)
{
    const std::string item = item_fixed(MI_ACTION_BTTN, -1, 0, 0x0100) + text_attribute(1, "i") + '\0';
    // Here menus is the count after the read, even a failed one. A menu is counted before its
    // attributes are read, so damage inside its body gives -6 with one menu, while items with no
    // menu before them give -6 with none. The last case keeps 18 bytes, the 12-byte file header
    // and the 6-byte record header, so the 13 bytes the record claims aren't there. Two menus with
    // the same name are accepted.
    struct Case {
        const char *what;
        std::string bytes;
        int result;
        int menus;
    } cases[] = {
        {"version 1537", FileBytes(1537).record(1, 0, kMenuBody).end().bytes, 0, 1},
        {"version 1536", FileBytes(1536).record(1, 0, kMenuBody).end().bytes, 32843, 0},
        {"not a menu file", FileBytes(1871, KW_KIND_SCREEN).record(1, 0, kMenuBody).end().bytes, -1, 0},
        {"no header", std::string("xx\x00\x06\x00\x00", 6), -1, 0},
        {"unknown record skipped", FileBytes().record(1, 0, kMenuBody).record(77, 3, "junk").record(1, 0, kMenuBody).end().bytes, 0, 2},
        {"body longer than its attributes", FileBytes().record(1, 0, kMenuBody + "tail").end().bytes, 0, 1},
        {"no end record", FileBytes().record(1, 0, kMenuBody).bytes, 0, 1},
        {"items before any menu", FileBytes().record(2, 1, item).end().bytes, -6, 0},
        {"more items than the body holds", FileBytes().record(1, 0, kMenuBody).record(2, 3, item).end().bytes, -6, 1},
        {"attribute length 1", FileBytes().record(1, 0, std::string("\x01\x00\x01\x01\x00", 5)).end().bytes, -6, 1},
        {"attribute past the body", FileBytes().record(1, 0, std::string("\x01\x00\x20\x01m\x00", 6)).end().bytes, -6, 1},
        {"list without its end", FileBytes().record(1, 0, std::string("\x01\x00\x04\x01m\x00", 6)).end().bytes, -6, 1},
        {"flag word cut short", FileBytes().record(1, 0, std::string("\x01", 1)).end().bytes, -6, 1},
        {"record longer than the file", FileBytes().record(1, 0, kMenuBody).bytes.substr(0, 18), -6, 0},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty script, so menus kept from a damaged file can't add to
        // the next count.
        SmMenuScript script{};
        EXPECT_EQ(read_bytes(c.bytes, &script), c.result) << c.what;
        EXPECT_EQ(script.menu_count, c.menus) << c.what;
        script_clear(&script);
    }
}

TEST(MenuFileReader, ItemFieldsComeFromTheFixedPartAndTheAttributes)
{
    // An empty attribute list leaves every text empty; order 0xFFFF is -1; flags 0xC000 put the
    // item on the toolbar and out of the menu.
    std::string items = item_fixed(MI_ACTION_BTTN, 2, 25089, 0xC000) + std::string("\x04\x0f\xff\xff", 4) + '\0' +
                        item_fixed(MI_SUBMENU, -1, 0, 0x0100) + '\0';
    // The menu body is a flag word followed at once by the list's end. The items take 8 + 4 + 1
    // and 8 + 1 bytes, 22 in all, and the count of 2 tells the reader how many to expect.
    std::string bytes = FileBytes().record(1, 0, std::string("\x19\x00\x00", 3)).record(2, 2, items).end().bytes;
    SmMenuScript script{};
    ASSERT_EQ(read_bytes(bytes, &script), 0);
    ASSERT_NE(script.menus, nullptr);
    // A text without an attribute is a null pointer, not an empty string.
    EXPECT_EQ(script.menus->name, nullptr);
    EXPECT_EQ(script.menus->flags, 0x1900);
    SmMenuItem *first = script.menus->items;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->order, -1);
    EXPECT_EQ(first->mnemonic, 2);
    EXPECT_EQ(first->accelerator, 25089);
    EXPECT_EQ(first->flags & 0xC000, DISPLAY_TOOL);
    ASSERT_NE(first->next, nullptr);
    // The second item has no order attribute, so it gets the default of 100.
    EXPECT_EQ(first->next->order, 100);
    EXPECT_EQ(first->next->label, nullptr);
    EXPECT_EQ(script.menus->item_count, 2);
    script_clear(&script);
}

TEST(MenuFileReader, SubmenusAreLinkedInsideTheScriptButNotToExternalMenus)
{
    SmMenuScript script{};
    std::string error;
    ASSERT_EQ(mn_source_build("menu a\n  item submenu name=to_b submenu=b\n  item submenu name=to_c submenu=c\n"
                              "menu b\nmenu c external=1\n",
                              &script, &error),
              0)
        << error;
    std::string bytes = test_support::written_bytes([&](KFILE *out) { return mn_file_write(out, &script); });
    // The built script is freed before the bytes are read back, so the links checked below were
    // made by the reader from names in the file.
    script_clear(&script);
    SmMenuScript read{};
    ASSERT_EQ(read_bytes(bytes, &read), 0);
    // The first menu in the list is a, the first in the source. Its item links to b although b
    // comes later in the file, so linking can't be finished while a is being read.
    SmMenuItem *to_b = read.menus->items;
    ASSERT_NE(to_b->submenu, nullptr);
    EXPECT_STREQ(to_b->submenu->name, "b");
    EXPECT_EQ(to_b->next->submenu, nullptr);
    script_clear(&read);
}

TEST(MenuSource, ErrorsNameTheLine)
{
    struct Case {
        const char *source;
        const char *message;
    } cases[] = {
        {"item action name=x", "line 1: item before any menu"},
        {"menu m\n  item gadget", "line 2: unknown item type gadget"},
        {"menu m\n  item action label=\"open", "line 2: unclosed quote"},
        {"menu m colour=red", "line 1: bad value of colour"},
        {"\nwidget w", "line 2: unknown line widget"},
    };
    for (const Case &c : cases) {
        SmMenuScript script{};
        std::string error;
        EXPECT_EQ(mn_source_build(c.source, &script, &error), -1) << c.source;
        EXPECT_EQ(error, c.message) << c.source;
        // A source can fail after its first menu line was accepted, so the script is cleared on
        // failure too.
        script_clear(&script);
    }
}

TEST(MenuFileText, ErrorTextsNameTheScript)
{
    char buffer[128] = "unchanged";
    // Code 0 means there is nothing to report: the result is 0 and the buffer is left alone.
    EXPECT_EQ(mn_file_error_text(buffer, sizeof buffer, 0, "x"), 0);
    EXPECT_STREQ(buffer, "unchanged");
    // The results are menu error numbers and don't follow the reader's codes one to one: -1 and
    // 32843 both become -4.
    struct Case {
        int code, result;
    } cases[] = {{-6, -5}, {-5, -1}, {-3, -2}, {-1, -4}, {32843, -4}};
    for (const Case &c : cases) {
        EXPECT_EQ(mn_file_error_text(buffer, sizeof buffer, c.code, "menus"), c.result) << c.code;
        EXPECT_NE(std::string(buffer).find("(menus)"), std::string::npos) << c.code;
    }
}
