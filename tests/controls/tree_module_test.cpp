// The control base's registration key lists and version exchange, and the document-tree
// control's module data: what regsvr32 writes and removes, and where the debug log goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <tuple>

#include "controls/tree/tree_ids.h"
#include "controls/tree/tree_module.h"
#include "platform/classlib/olectl/olectl_persist.h"
#include "platform/classlib/olectl/olectl_registry.h"

namespace {

std::string value_of(const std::vector<OleRegValue> &keys, const std::string &key, const std::string &name = "")
{
    for (const OleRegValue &v : keys)
        if (v.key == key && v.name == name && v.has_value)
            return v.text;
    return "<none>";
}

// Goes from the registration data to the flat list of keys and checks single values in it, those
// under CLSID and the way back from the ProgID to the class id.
TEST(OlectlRegistry, AControlsKeysNameItsModuleThreadingStatusTypeLibraryAndVersion)
{
    const auto keys = tree_control_registration("C:\\t\\TOVRA_TreeView.dll", "TOVRA_TreeView Control");
    const auto written = olectl_control_keys(keys);
    const std::string clsid = std::string("CLSID\\") + TREE_CLSID_TEXT;
    const struct {
        std::string key, name, text;
    } cases[] = {
        {clsid, "", "TOVRA_TreeView Control"},
        {clsid + "\\InprocServer32", "", "C:\\t\\TOVRA_TreeView.dll"},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\ProgID", "", "VELLUMCASTTREEVIEW.VellumcastTreeViewCtrl.1"},
        {"VELLUMCASTTREEVIEW.VellumcastTreeViewCtrl.1\\CLSID", "", TREE_CLSID_TEXT},
        {clsid + "\\ToolboxBitmap32", "", "C:\\t\\TOVRA_TreeView.dll, 1"},
        {clsid + "\\MiscStatus\\1", "", "131473"},
        {clsid + "\\TypeLib", "", TREE_LIBID_TEXT},
        {clsid + "\\Version", "", "1.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(value_of(written, c.key, c.name), c.text) << c.key << " " << c.name;
    // The Control key is a bare marker without a value. value_of could not tell that from a
    // missing key, so the list is searched directly.
    EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                            [&](const OleRegValue &v) { return v.key == clsid + "\\Control" && !v.has_value; }));
}

TEST(OlectlRegistry, APageHasNoControlKeysAndEveryKeyLiesInATreeThatUnregisteringDeletes)
{
    const auto page = olectl_class_keys(tree_page_registration("m.dll", "TOVRA_TreeView Property Page"));
    EXPECT_EQ(value_of(page, std::string("CLSID\\") + TREE_PAGE_CLSID_TEXT + "\\ProgID"), TREE_PAGE_PROGID);
    // Looks for the word anywhere in the key's path, so it would also catch a subkey below one.
    for (const OleRegValue &v : page)
        EXPECT_EQ(v.key.find("Control"), std::string::npos) << v.key;

    // The control and the page go through the same check: what registering writes must lie in one
    // of the trees that unregistering deletes, or it would be left in the registry.
    for (const auto &[keys, clsid, progid] :
         {std::tuple{olectl_control_keys(tree_control_registration("m.dll", "t")), TREE_CLSID_TEXT, TREE_PROGID},
          std::tuple{page, TREE_PAGE_CLSID_TEXT, TREE_PAGE_PROGID}}) {
        const auto trees = olectl_class_trees(clsid, progid);
        for (const OleRegValue &v : keys)
            EXPECT_TRUE(std::any_of(trees.begin(), trees.end(), [&](const std::string &tree) {
                // Either the tree's own key or one below it. The backslash is part of the prefix
                // so that a key that merely begins with the same characters is not counted.
                return v.key == tree || v.key.rfind(tree + "\\", 0) == 0;
            })) << v.key << " would stay after unregistering";
    }
}

TEST(OlectlRegistry, TheControlsIdentifiersAreGuidsAndDistinct)
{
    const std::vector<std::string> ids = {TREE_LIBID_TEXT, TREE_DISPATCH_IID_TEXT, TREE_EVENTS_IID_TEXT,
                                          TREE_CLSID_TEXT, TREE_PAGE_CLSID_TEXT};
    for (const std::string &id : ids)
        EXPECT_TRUE(olectl_is_guid_text(id)) << id;
    // A set drops duplicates, so equal sizes mean that no two identifiers are the same.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    // In turn: empty, one digit short in the last group, without braces, and with a G, which is no
    // hex digit.
    for (const char *bad : {"", "{69FEF883-51EF-48EE-9F3B-86496704769}", "69FEF883-51EF-48EE-9F3B-86496704769A",
                            "{69FEF883-51EF-48EE-9F3B-86496704769G}"})
        EXPECT_FALSE(olectl_is_guid_text(bad)) << bad;
}

TEST(OlectlPersist, TheVersionRoundTripsThroughBothFormsAndShortOrOddInputIsRefused)
{
    const std::uint32_t version = olectl_version_word(TREE_VERSION_MAJOR, TREE_VERSION_MINOR);
    // The major number is the high word and the minor the low one, so 1.0 is 0x10000, or 65536 in
    // the text form.
    EXPECT_EQ(version, 0x10000u);
    const auto bytes = olectl_version_bytes(version);
    std::uint32_t read = 7;
    ASSERT_TRUE(olectl_version_read(bytes.data(), bytes.size(), &read));
    EXPECT_EQ(read, version);
    // Set to 7 again so that the check after the two refused reads can see that neither wrote to
    // it.
    read = 7;
    EXPECT_FALSE(olectl_version_read(bytes.data(), 3, &read));
    EXPECT_FALSE(olectl_version_read(nullptr, 4, &read));
    EXPECT_EQ(read, 7u);

    // The text form is a plain decimal number of 32 bits: 4294967295 is the largest taken, and one
    // more is refused instead of wrapping to 0. A sign, a point or an empty text is refused too.
    const struct {
        const char *text;
        bool ok;
        std::uint32_t version;
    } cases[] = {
        {"65536", true, 0x10000}, {"0", true, 0}, {"4294967295", true, 0xFFFFFFFF},
        {"4294967296", false, 0}, {"", false, 0}, {"-1", false, 0}, {"1.0", false, 0}, {"99999999999", false, 0},
    };
    for (const auto &c : cases) {
        std::uint32_t parsed = 0;
        EXPECT_EQ(olectl_version_parse(c.text, &parsed), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(parsed, c.version) << c.text;
        }
    }
}

TEST(TreeModule, TheDebugLogLiesBesideTheModuleInLowerCaseWithHlpMadeLog)
{
    // The extension is replaced by .log after the path is put in lower case, and hlp becomes log
    // in folder names as well: HLPfiles turns into logfiles. The dot in /opt/v.1/ctl belongs to a
    // folder, so there .log is simply added.
    const struct {
        const char *module, *log;
    } cases[] = {
        {"C:\\t\\TOVRA_TreeView.dll", "c:\\t\\tovra_treeview.log"},
        {"C:\\HLPfiles\\x.dll", "c:\\logfiles\\x.log"},
        {"/opt/v.1/ctl", "/opt/v.1/ctl.log"},
        {"noext", "noext.log"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tree_debug_log_path(c.module), c.log) << c.module;
}

TEST(TreeModule, DebugLinesAppendWithTheirLocalTimeAndAnUnopenableFileDropsThem)
{
    const std::string path = (std::filesystem::temp_directory_path() / "vnt_tree_module_test.log").string();
    // Lines are appended, so a file left by an earlier run would add its own to the two expected.
    std::remove(path.c_str());
    tree_debug_log_write(path, "first", 0);
    // The text has to reach the file as it is: its percent signs must not be read as a format.
    tree_debug_log_write(path, "100% %s done", 86400 * 365);
    std::ifstream in(path);
    std::string line;
    // Only the shape of the time is checked, since the local time for a given second depends on
    // the machine's zone.
    const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: (.*))");
    std::vector<std::string> texts;
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        texts.push_back(m[1]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "100% %s done"}));
    // Windows does not normally delete a file that is still open, so the stream is closed first.
    in.close();
    std::remove(path.c_str());
    tree_debug_log_write(path + ".missing/dir/x.log", "dropped", 0); // no crash, nothing made
    EXPECT_FALSE(std::filesystem::exists(path + ".missing"));
}

} // namespace
