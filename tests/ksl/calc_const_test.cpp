// The script constant table: sorted for its binary search, every value a decimal integer (but
// four words), and every value the one the runtime's own headers give the name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "ksl/calc/calc.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_calc.h"

namespace {

// Walks neighbouring pairs, which is enough to prove the whole order the binary search depends on.
// A single misplaced name could make ksl_const_lookup miss entries that are present.
TEST(KslConstants, TheTableIsSortedByNameInByteOrder)
{
    int count = 0;
    const KslConstant *table = ksl_const_table(&count);
    // The exact size is pinned, so adding or removing a constant has to be matched here. A wrong
    // count stops the test before the loop runs.
    ASSERT_EQ(count, 3283);
    size_t longest = 0;
    for (int i = 0; i < count; i++) {
        longest = std::max(longest, std::strlen(table[i].name));
        if (i > 0) {
            // Strictly less, so a name entered twice fails as well as two in the wrong order.
            // strcmp orders by byte: digits come before capitals, and "_" comes after "Z".
            EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0)
                << table[i - 1].name << " before " << table[i].name;
        }
    }
    // The longest name has 40 characters, so the 100 and 102 character names tried in the lookup
    // test are longer than any entry.
    EXPECT_EQ(longest, 40u);
}

TEST(KslConstants, ValuesAreDecimalIntegersButFourWords)
{
    // The names whose value is text rather than a number. Three of them have their own name as
    // value; DEF_SEL_CRSR has a different word.
    const std::map<std::string, std::string> words = {
        {"DEF_SEL_CRSR", "default_cursor"},
        {"PV_QUERYENDSESSION_ASK", "PV_QUERYENDSESSION_ASK"},
        {"PV_QUERYENDSESSION_NO", "PV_QUERYENDSESSION_NO"},
        {"PV_QUERYENDSESSION_YES", "PV_QUERYENDSESSION_YES"},
    };
    // Accepts "0", "259" and "-10"; rejects an empty value, a plus sign, a hexadecimal number and
    // leading zeros such as "007".
    const std::regex decimal("-?(0|[1-9][0-9]*)");
    int count = 0;
    const KslConstant *table = ksl_const_table(&count);
    for (int i = 0; i < count; i++) {
        auto word = words.find(table[i].name);
        if (word != words.end())
            EXPECT_EQ(table[i].value, word->second);
        else
            EXPECT_TRUE(std::regex_match(table[i].value, decimal)) << table[i].name << " " << table[i].value;
    }
}

TEST(KslConstants, LookupFindsTheNumbersTheRuntimeUses)
{
    // Values are kept as text because the table stores them as text, so "12" must match character
    // for character and not merely as a number.
    const std::map<std::string, std::string> known = {
        {"PR_E_OBJID", "-3"},       {"PR_E_OBJECT", "-4"},      {"PR_NULL_OBJID", "0"},
        {"PR_MAX_OBJID", "2147483644"}, {"PV_DYNAMIC_LABEL", "1"}, {"PV_COMBO_BOX", "12"},
        {"QK_SHFT_2", "32"},        {"QK_CTRL_2", "64"},        {"QK_ALT_2", "128"},
        {"QK_SHFT_1", "512"},       {"QK_CTRL_1", "1024"},      {"QK_ALT_1", "2048"},
        {"QK_FKEY", "16384"},       {"CLWIN", "256"},           {"EXIT", "259"},
        {"XMIT", "260"},            {"TAB", "265"},             {"BACK", "267"},
        {"HOME", "268"},            {"ABORT", "4097"},          {"SFTN", "4098"},
        {"QCTL", "4101"},           {"PF1", "24833"},           {"SPF1", "16641"},
        {"SFT1", "24837"},          {"APP1", "24834"},          {"ALTA", "16643"},
        {"SM_MALLOC", "32769"},     {"SM_FNUM", "32776"},       {"SM_DZERO", "32777"},
        {"SM_EXPONENT", "32778"},   {"SM_INVDATE", "32779"},    {"SM_OUTRANGE", "32799"},
        {"SM_YES", "32838"},        {"SM_NO", "32839"},         {"SM_ILL_RIGHT", "32865"},
        {"SM_NOARGS", "32870"},     {"SM_EXCESS", "32872"},     {"SM_FILEIO", "32874"},
        {"SM_FORMAT", "32884"},     {"SM_DESTINATION", "32885"}, {"SM_ORAND", "32887"},
        {"SM_ORATOR", "32888"},     {"SM_MISSPARENS", "32890"}, {"SM_EQUALS", "32893"},
        {"SM_MISMATCH", "32894"},   {"SM_QUOTE", "32896"},      {"SM_SYNTAX", "32897"},
        {"SM_NOFUNC", "32906"},     {"SM_NOCOMPILE", "32909"},  {"SM_CALC_DATE", "32975"},
        {"SM_DECIMAL", "32981"},    {"SM_BADPROP", "33078"},    {"SM_PR_OBJID", "33083"},
        {"SM_PR_OBJECT", "33084"},  {"K_ENTRY", "128"},         {"K_EXIT", "16"},
        {"K_EXPOSE", "256"},        {"K_OTHER", "5"},           {"MNL_ANY", "7"},
        {"MNERR_OK", "0"},          {"MNERR_LOCATION", "-10"},  {"MNS_SCRN_POPUP", "5"},
        {"IN_WRAP", "4"},           {"SC_AFLDNO", "16655"},     {"I_INXFORM", "8"},
        // The transaction manager's state items as sm_tm_inquire and sm_tm_iset take them.
        {"TM_OCC", "16"},           {"TM_OCC_COUNT", "17"},     {"TM_CURRENT_MODE", "25"},
        {"PV_BI_CHANGED", "4"},
    };
    for (const auto &[name, value] : known) {
        const char *found = ksl_const_lookup(name.c_str());
        // Must be an ASSERT: the next line compares a std::string with this pointer, which is
        // undefined when it is null.
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found, value) << name;
    }
    EXPECT_EQ(ksl_const_lookup("NOT_A_CONSTANT"), nullptr);
    EXPECT_EQ(ksl_const_lookup("pv_combo_box"), nullptr) << "names are exact";
    EXPECT_EQ(ksl_const_lookup(""), nullptr);
    EXPECT_EQ(ksl_const_lookup(nullptr), nullptr);
    EXPECT_EQ(ksl_const_lookup(std::string(100, 'A').c_str()), nullptr);
    // A valid name followed by 90 blanks, 102 characters in all. It must not be found, so the
    // lookup may neither trim blanks nor compare only the leading part.
    const std::string padded = "PV_COMBO_BOX" + std::string(90, ' ');
    EXPECT_EQ(ksl_const_lookup(padded.c_str()), nullptr);
}

// Every numeric macro of the public headers that names a constant gives the table its value.
TEST(KslConstants, HeaderMacrosAndTheTableAgree)
{
    // Group 1 is the name, group 2 a decimal or hexadecimal number, optionally in parentheses and
    // followed by a C comment. Macros with arguments, expressions, suffixes such as 10L or a "//"
    // comment do not match and are left out of the comparison.
    const std::regex define(R"(^\s*#\s*define\s+([A-Z][A-Z0-9_]*)\s+\(?(-?(0x[0-9a-fA-F]+|[0-9]+))\)?\s*(/\*.*)?$)");
    int compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(VNT_SOURCE_DIR) + "/include/vnt")) {
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_match(line, match, define))
                continue;
            const char *value = ksl_const_lookup(match[1].str().c_str());
            // Headers also define numeric macros that scripts cannot name; those have nothing to
            // agree with.
            if (!value)
                continue;
            compared++;
            // Base 0 lets the header's spelling decide, so 0x10 there equals "16" in the table,
            // while the table's value is read as decimal.
            EXPECT_EQ(std::stoll(value), std::stoll(match[2].str(), nullptr, 0))
                << match[1].str() << " in " << entry.path().filename();
        }
    }
    // Without this floor the test would pass when the directory holds no headers or the pattern
    // matches nothing.
    EXPECT_GT(compared, 200);
}

// A resolver that reads names as constants, as the variable lookup does for names in no scope.
int fetch_constant(RefSpec *ref, int, int, KslValue *out)
{
    const char *value = ksl_const_lookup(ref->name);
    if (!value)
        return SM_FNUM;
    // Handed out as KSL_TEXT, as a field's content would be, so "12" can be compared with the
    // number 12. A KSL_STRING against a number would be a mismatch.
    return calc_value_set_string(out, value, static_cast<int>(std::strlen(value)), KSL_TEXT);
}

TEST(KslConstants, AConstantInAnExpressionReadsAsItsNumber)
{
    // Only the fetch hook is filled in: the expressions below use plain names, with no calls,
    // amount fields or window numbers.
    const CalcResolver resolver = {fetch_constant, nullptr, nullptr, nullptr, nullptr, nullptr};
    const CalcResolver *previous = calc_set_reference_resolver(&resolver);
    struct Case {
        const char *text;
        int answer;
    } cases[] = {
        {"PV_COMBO_BOX = 12", 1},
        {"PV_COMBO_BOX = \"12\"", 1}, // a text against a string compares as strings
        {"XMIT > EXIT", 1},
        {"PR_E_OBJECT < 0", 1},
        {"PR_GUI_HEIGHT = 3085", 1}, // the presentation property set's own id
        {"PV_TRIM_RIGHT = 131", 1},
        {"UNKNOWN_NAME = 1", SM_FNUM},
    };
    for (const auto &c : cases) {
        const char *text = c.text;
        KslValue value{};
        // One return value carries both the truth of the comparison, 1 here, and an error number
        // such as SM_FNUM for the name fetch_constant cannot find.
        EXPECT_EQ(calc_eval(&value, 0, 0, &text, 0, nullptr), c.answer) << c.text;
        ksl_value_free(&value);
    }
    // The resolver is a local variable, so the earlier one has to be back in place before this
    // function returns.
    calc_set_reference_resolver(previous);
}

} // namespace

TEST(CalcConst, MenuConstantsAreTheValuesTheMenuManagerUses)
{
// "#name" takes the macro's spelling before expansion while the second "name" expands, so each row
// pairs a constant's name with the value this program was compiled with.
#define ROW(name) {#name, name}
    const std::pair<const char *, long> rows[] = {
        ROW(MNERR_OK), ROW(MNERR_SCRIPT), ROW(MNERR_EMPTY_SCOPE), ROW(MNERR_NOT_SUPPORTED), ROW(MNERR_MENU),
        ROW(MNERR_ITEM), ROW(MNERR_DATA), ROW(MNERR_MALLOC), ROW(MNERR_NULL), ROW(MNERR_READ_ONLY),
        ROW(MNERR_LOCATION), ROW(MNL_APPLIC), ROW(MNL_SCREEN), ROW(MNL_FIELD), ROW(MNL_ANY),
        ROW(MNS_APPLIC), ROW(MNS_SCREEN), ROW(MNS_SYSTEM), ROW(MNS_FIELD), ROW(MNS_OVERRIDE),
        ROW(MNS_SCRN_POPUP), ROW(MNS_SCOPES), ROW(MN_NAME), ROW(MN_TITLE), ROW(MN_TEAR), ROW(MN_EXTERNAL),
        ROW(MN_NUM_ITEMS), ROW(MN_ENTRY_FNC), ROW(MN_EXIT_FNC), ROW(MNI_NAME), ROW(MNI_LABEL),
        ROW(MNI_CONTROL), ROW(MNI_ACCEL), ROW(MNI_SHOW_ACCEL), ROW(MNI_SEP_STYLE), ROW(MNI_SUBMENU),
        ROW(MNI_INDICATOR), ROW(MNI_ACTIVE), ROW(MNI_STAT_TEXT), ROW(MNI_HELP_SCREEN), ROW(MNI_HELP_TAG),
        ROW(MNI_QEL_HELP), ROW(MNI_IS_HELP), ROW(MNI_MEMO), ROW(MNI_TM_CLASS), ROW(MNI_MNEMONIC),
        ROW(MNI_TYPE), ROW(MNI_ACCEL_ACTIVE), ROW(MNI_RIGHT_2_LEFT), ROW(MNI_DISPLAY_ON), ROW(MNI_ORDER),
        ROW(MNI_ACT_PIXMAP), ROW(MNI_INACT_PIXMAP), ROW(MNI_ARM_PIXMAP), ROW(MNI_TOOL_TIP),
        ROW(MNI_EXT_HELP_TAG), ROW(MNI_HOT_PIXMAP), ROW(MNI_BUTTON_LABEL), ROW(MNI_TOOLBAR_NAME),
        ROW(MI_SEPARATOR), ROW(MI_SUBMENU), ROW(MI_ACTION_BTTN), ROW(MI_TOGGLE_BTTN), ROW(MT_WINDOWS_OPT),
        ROW(MT_WINDOWS_LIST), ROW(MT_EDIT_CUT), ROW(MT_EDIT_DELETE), ROW(MT_EDIT_PASTE), ROW(MT_EDIT_SELECT),
        ROW(MT_EDIT_COPY), ROW(MT_EDIT_CLEAR), ROW(MT_EDIT_SPECIAL), ROW(DISPLAY_MENU), ROW(DISPLAY_NEITHER),
        ROW(DISPLAY_BOTH), ROW(DISPLAY_TOOL),
    };
#undef ROW
    for (const auto &[name, value] : rows) {
        const char *found = ksl_const_lookup(name);
        ASSERT_NE(found, nullptr) << name;
        // The header's number is turned into decimal text, because the table holds text. Any
        // difference in sign or digits shows up in the failure message.
        EXPECT_EQ(std::string(found), std::to_string(value)) << name;
    }
}
