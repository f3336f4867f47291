// The word-processor control's state and texts: the slot rules, the debug log's place, the
// container window, its registration, the connection strings (with values that would add
// attributes), select slots split into names, and the template dialog's listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "controls/wrdgate/wrd_connect.h"
#include "controls/wrdgate/wrd_ids.h"
#include "controls/wrdgate/wrd_module.h"
#include "platform/classlib/olectl/olectl_registry.h"
#include "tests/controls/wrdgate_support.h"

namespace controls_test {
namespace {

// The parts of the control that need no word processor are checked directly: its slot lists, log
// path, container window and registration keys, and the free functions that build connection
// strings, split select lists and list templates. State is set on a harness's control and read
// back, while the functions are run over tables of inputs and exact results. The log and folder
// tests work with real files in the harness's directory. Refused slot calls return 1 and must
// leave the lists unchanged.
TEST(WrdgateSlots, SettingExtendsAndAppendingNeedsTheSlotInThatSameList)
{
    WrdHarness h;
    WrdgateControlData &c = h.control;
    EXPECT_EQ(c.SqlInit(3, "x"), 0);
    // Setting slot 3 of an empty list creates slots 0 to 2 as empty texts, the gaps that are later
    // skipped when a document is made.
    EXPECT_EQ(c.statement_slots().texts(), (std::vector<std::string>{"", "", "", "x"}));
    EXPECT_EQ(c.SqlAdd(3, "y"), 0);
    // The list has four slots, so 4 is one past the end: appending is refused, where setting would
    // have extended the list.
    EXPECT_EQ(c.SqlAdd(4, "z"), 1);
    EXPECT_EQ(c.SqlInit(-1, "w"), 1);
    EXPECT_EQ(c.SqlAdd(-1, "w"), 1);
    EXPECT_EQ(c.statement_slots().texts(), (std::vector<std::string>{"", "", "", "xy"}));
    // Two statement slots, no select slot: the select list has no slot 1.
    EXPECT_EQ(c.SelectAdd(1, "a"), 1);
    // The refused append must not have created the slot as a side effect.
    EXPECT_EQ(c.select_slots().size(), 0u);
    EXPECT_EQ(c.SelectInit(1, "a"), 0);
    EXPECT_EQ(c.SelectAdd(1, ", b"), 0);
    EXPECT_EQ(c.select_slots().texts(), (std::vector<std::string>{"", "a, b"}));
    EXPECT_EQ(c.statement_slots().size(), 4u);
}

TEST(WrdgateDebugLog, LinesGoBesideTheModuleOnlyWhileDebugIsOn)
{
    WrdHarness h;
    // The path is put in lower case before its ending is changed. In the second row "hlp" in the
    // folder name becomes "log" as well, and in the third a path without an extension gets ".log"
    // appended.
    for (const auto &[module, log] : {std::pair{"C:\\App\\wrdgate.ocx", "c:\\app\\wrdgate.log"},
                                      {"c:\\hlpfiles\\WRDGATE.OCX", "c:\\logfiles\\wrdgate.log"},
                                      {"/opt/x/wrdgate", "/opt/x/wrdgate.log"}}) {
        h.control.set_module_path(module);
        EXPECT_EQ(h.control.log_path(), log) << module;
    }
    const std::string module = (h.dir / "wrdgate.ocx").string();
    h.control.set_module_path(module);
    // The switched-off case has to come first: once a line has been written the file exists, and
    // its absence could no longer be checked.
    h.control.SetDebugMode(false);
    h.control.wrd_debug_log("hidden");
    EXPECT_FALSE(std::filesystem::exists(h.dir / "wrdgate.log"));
    h.control.SetDebugMode(true);
    h.control.wrd_debug_log("first");
    h.control.wrd_debug_log("second");
    // Both lines must be in the file, so the second call appends instead of starting the log
    // again.
    const std::string text = read_text((h.dir / "wrdgate.log").string());
    // Text mode: Windows ends the lines with CR LF.
    EXPECT_TRUE(std::regex_match(text, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: first\r?\n"
                                                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: second\r?\n")))
        << text;
    // A log that cannot be opened drops the line.
    h.control.set_module_path((h.dir / "missing" / "wrdgate.ocx").string());
    h.control.wrd_debug_log("dropped");
    EXPECT_FALSE(std::filesystem::exists(h.dir / "missing"));
}

TEST(WrdgateClientSite, TheContainerWindowComesFromTheInPlaceSite)
{
    WrdHarness h;
    EXPECT_EQ(h.control.container_window(), 0u);
    h.control.wrd_on_set_client_site(true, 0x12345678u);
    EXPECT_EQ(h.control.container_window(), 0x12345678u);
    h.control.wrd_on_set_client_site(false, std::nullopt); // no site: kept
    EXPECT_EQ(h.control.container_window(), 0x12345678u);
    h.control.wrd_on_set_client_site(true, std::nullopt); // a site without in-place site
    EXPECT_EQ(h.control.container_window(), 0u);
}

TEST(WrdgateRegistration, TheControlIsInvisibleAtRunTimeUnderItsProgramId)
{
    const auto keys = olectl_control_keys(wrd_control_registration("C:\\t\\wrdgate.ocx", "Wrdgate Control"));
    const std::string clsid = std::string("CLSID\\") + WRD_CLSID_TEXT;
    const auto value = [&](const std::string &key) {
        for (const OleRegValue &v : keys)
            if (v.key == key && v.name.empty() && v.has_value)
                return v.text;
        return std::string("<none>");
    };
    EXPECT_EQ(value(clsid), "Wrdgate Control");
    EXPECT_EQ(value(clsid + "\\MiscStatus\\1"), "132241");
    EXPECT_EQ(value(std::string(WRD_PROGID) + "\\CLSID"), WRD_CLSID_TEXT);
    EXPECT_EQ(value(clsid + "\\ToolboxBitmap32"), "C:\\t\\wrdgate.ocx, 1");
    EXPECT_EQ(value(clsid + "\\TypeLib"), WRD_LIBID_TEXT);
    // An "Insertable" key would offer the control in the insert-object dialogs of other programs.
    for (const OleRegValue &v : keys)
        EXPECT_EQ(v.key.find("Insertable"), std::string::npos) << v.key;
    const auto page = olectl_class_keys(wrd_page_registration("m.ocx", "Wrdgate Property Page"));
    EXPECT_FALSE(page.empty());
    const std::vector<std::string> ids = {WRD_LIBID_TEXT, WRD_DISPATCH_IID_TEXT, WRD_EVENTS_IID_TEXT,
                                          WRD_CLSID_TEXT, WRD_PAGE_CLSID_TEXT};
    for (const std::string &id : ids)
        EXPECT_TRUE(olectl_is_guid_text(id)) << id;
    // A set drops duplicates, so equal sizes mean that no two of the five identifiers are the
    // same.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(WrdgateConnect, ConnectionStringsQuoteWhatWouldAddAnAttribute)
{
    // A name ending in ".DSN" in either case is a file source, but "x.dsnx" is not. ADO keeps
    // empty attributes and quotes with doubled quotation marks. ODBC lowers the source name,
    // leaves empty attributes out and uses braces with "}" doubled, so "a;b}" becomes {a;b}}}. A
    // leading "=" is quoted for ADO only.
    const struct {
        const char *dsn, *user, *password, *ado, *odbc;
    } cases[] = {
        {"Practice.DSN", "", "", "Provider=MSDASQL.1;Persist Security Info=False;FILEDSN=Practice.DSN;User ID=;Password=",
         "FILEDSN=practice.dsn;APP=Vellumcast;"},
        {"vndocs", "vnt", "secret", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=vnt;Password=secret",
         "DSN=vndocs;APP=Vellumcast;UID=vnt;PWD=secret;"},
        {"VnDocs", "", "a;b}", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=VnDocs;User ID=;Password=\"a;b}\"",
         "DSN=vndocs;APP=Vellumcast;PWD={a;b}}};"},
        {"x.dsnx", "o\"n;e", "=p", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=x.dsnx;User ID=\"o\"\"n;e\";Password=\"=p\"",
         "DSN=x.dsnx;APP=Vellumcast;UID={o\"n;e};PWD==p;"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wrd_ado_connection_string(c.dsn, c.user, c.password), c.ado) << c.password;
        EXPECT_EQ(wrd_odbc_connect_string(c.dsn, c.user, c.password), c.odbc) << c.password;
        const std::string debug = wrd_ado_debug_string(c.dsn, c.user);
        // "Password=" has nine characters, so the string must end right after the equals sign. The
        // function is not given the password at all.
        EXPECT_EQ(debug.substr(debug.size() - 9), "Password=");
    }
}

TEST(WrdgateConnect, SelectSlotsSplitIntoTrimmedNames)
{
    // An empty piece is dropped but a blank one is kept as an empty name: in "a,,b" the b is the
    // second name, in "a, ,c" the c is the third. The last row gives nothing because the whole
    // list is trimmed first, which leaves only the comma.
    const struct {
        const char *list;
        std::vector<std::string> names;
    } cases[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {"  a,,b  ", {"a", "b"}},
        {"a, ,c", {"a", "", "c"}},
        {"a,", {"a"}},
        {"", {}},
        {" , ", {}},
    };
    // Starts with an old entry and is reused for each row, so a split that added to its output
    // without clearing it would fail.
    std::vector<std::string> names{"stale"};
    for (const auto &c : cases) {
        wrd_split_columns(c.list, names);
        EXPECT_EQ(names, c.names) << "\"" << c.list << "\"";
    }
}

TEST(WrdgateTemplates, TheListingShowsDotFilesWithoutExtensionSortedAndPathsGetOneBackslash)
{
    // The extension is matched in any case and only at the end, so "x.dotx" is left out while
    // ".dot" gives an empty name. Sorting ignores case: by character code "LETTER" would come
    // before "b".
    EXPECT_EQ(wrd_template_items({"LETTER.DOT", "b.dot", "notes.txt", "x.dotx", ".dot"}),
              (std::vector<std::string>{"", "b", "LETTER"}));
    EXPECT_TRUE(wrd_template_items({}).empty());
    EXPECT_EQ(wrd_template_path("C:\\t\\", "letter"), "C:\\t\\letter.dot");
    EXPECT_EQ(wrd_template_path("C:\\t", "letter"), "C:\\t\\letter.dot");
    WrdHarness h;
    for (const char *name : {"LETTER.DOT", "b.dot", "c.txt"})
        std::ofstream((h.dir / name).string()) << "x";
    // A folder whose name ends in ".dot" must not be offered as a template.
    std::filesystem::create_directories(h.dir / "sub.dot");
    for (const std::string &folder : {h.dir.string(), h.dir.string() + "/"})
        EXPECT_EQ(wrd_template_items(wrd_folder_files(folder)), (std::vector<std::string>{"b", "LETTER"})) << folder;
    // A folder that does not exist gives an empty listing, not an exception.
    EXPECT_TRUE(wrd_folder_files((h.dir / "none").string()).empty());
}

} // namespace
} // namespace controls_test
