// The runtime's own message file holds a text for every message number the code shows, with the
// "%s" conversions the code fills in. A number without a text reaches the user as "<8-index>",
// and a text with a conversion the code does not fill shows a bare "%s"; both are caught here.
//
// The table lists the numbers by the module that shows them, one line per number with its
// constant name. A new message shown by the code gets a text in data/msg/vntmsg.txt and a line
// here; the header scan below fails for a message constant that has neither.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "vnt/sm_calc.h"
#include "vnt/sm_com.h"
#include "vnt/sm_bundle.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_date.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"

namespace {

// The conversions a text takes: the number of "%s" the code fills, or kNotChecked where "%s"
// means something else (the seconds of the date formats).
constexpr int kNotChecked = -1;

struct Message {
    int number;
    const char *name;
    int names_filled;
};

#define MSG(constant) {constant, #constant, 0}
#define MSG_NAMED(constant) {constant, #constant, 1}

const Message kMessages[] = {
    // Messages and their display (foundation/messages)
    MSG(SM_MALLOC),
    MSG(SM_ERROR),
    MSG(SM_SP1),
    MSG(SM_SP2),
    MSG(SM_YES),
    MSG(SM_NO),
    MSG(SM_DECIMAL),
    MSG(SM_MESSAGE_TITLE),

    // Screen files that cannot be opened (manager/windows/window_open.cpp)
    MSG(SM_FRMDATA),

    // Help screens (manager/messages/help_screens.cpp)
    MSG(SM_NOHELP),
    MSG(SM_MAXHELP),
    MSG(SM_FRMHELP),

    // Message box buttons (manager/messages/message_box.cpp)
    MSG(SM_MB_OKLABEL),
    MSG(SM_MB_YESLABEL),
    MSG(SM_MB_NOLABEL),
    MSG(SM_MB_CANCELLABEL),
    MSG(SM_MB_ABORTLABEL),
    MSG(SM_MB_RETRYLABEL),
    MSG(SM_MB_IGNORELABEL),
    MSG(SM_MB_HELPLABEL),
    MSG(SM_MB_YESALLLABEL),
    MSG(SM_MB_OKALLLABEL),
    MSG(SM_MB_NOALLLABEL),
    // and the captions of its icons
    MSG(SM_MB_STOP),
    MSG(SM_MB_QUESTION),
    MSG(SM_MB_WARNING),
    MSG(SM_MB_INFORMATION),

    // Asking for the terminal type (foundation/setup)
    MSG(SM_ENTERTERM),
    MSG(SM_BADTERM),
    MSG(SM_ENTERTERM1),

    // Initialisation errors of start-up (runtime/startup/init_error.cpp)
    {32843, "SM_FILVER", 0},
    {32849, "SM_FMODE", 0},
    MSG(SM_NOFILE),
    {32851, "SM_NOSECTN", 0},
    {32852, "SM_FFORMAT", 0},
    {32853, "SM_FREAD", 0},

    // The file box (manager/widgets/file_box.cpp)
    MSG_NAMED(SM_CHDIR),
    MSG(SM_GETCWD),
    MSG(SM_GETFILES),
    MSG_NAMED(SM_OPENDIR),

    // Operating-system services (foundation/os)
    {32848, "SM_LPRINT", 1},

    // A screen's own menus, loaded when it opens (manager/windows/window_open)
    {32829, "SM_MNSCR_LOAD", 0},
    {32830, "SM_MENU_INSTALL", 0},

    // Scroll drivers installed through sm_install (foundation/hooks)
    MSG_NAMED(SM_INSTDEFSCRL),
    MSG_NAMED(SM_INSTSCROLL),

    // Date and time (foundation/util)
    MSG(SM_SYSDATE),
    MSG(SM_DATFRM),
    MSG(SM_DATCLR),
    MSG(SM_DATINV),
    {SM_DAYA1, "SM_DAYA1", 0},
    {SM_DAYA1 + 1, "SM_DAYA2", 0},
    {SM_DAYA1 + 2, "SM_DAYA3", 0},
    {SM_DAYA1 + 3, "SM_DAYA4", 0},
    {SM_DAYA1 + 4, "SM_DAYA5", 0},
    {SM_DAYA1 + 5, "SM_DAYA6", 0},
    {SM_DAYA7, "SM_DAYA7", 0},
    {SM_DAYL1, "SM_DAYL1", 0},
    {SM_DAYL1 + 1, "SM_DAYL2", 0},
    {SM_DAYL1 + 2, "SM_DAYL3", 0},
    {SM_DAYL1 + 3, "SM_DAYL4", 0},
    {SM_DAYL1 + 4, "SM_DAYL5", 0},
    {SM_DAYL1 + 5, "SM_DAYL6", 0},
    {SM_DAYL7, "SM_DAYL7", 0},
    {SM_MONA1, "SM_MONA1", 0},
    {SM_MONA1 + 1, "SM_MONA2", 0},
    {SM_MONA1 + 2, "SM_MONA3", 0},
    {SM_MONA1 + 3, "SM_MONA4", 0},
    {SM_MONA1 + 4, "SM_MONA5", 0},
    {SM_MONA1 + 5, "SM_MONA6", 0},
    {SM_MONA1 + 6, "SM_MONA7", 0},
    {SM_MONA1 + 7, "SM_MONA8", 0},
    {SM_MONA1 + 8, "SM_MONA9", 0},
    {SM_MONA1 + 9, "SM_MONA10", 0},
    {SM_MONA1 + 10, "SM_MONA11", 0},
    {SM_MONA12, "SM_MONA12", 0},
    {SM_MONL1, "SM_MONL1", 0},
    {SM_MONL1 + 1, "SM_MONL2", 0},
    {SM_MONL1 + 2, "SM_MONL3", 0},
    {SM_MONL1 + 3, "SM_MONL4", 0},
    {SM_MONL1 + 4, "SM_MONL5", 0},
    {SM_MONL1 + 5, "SM_MONL6", 0},
    {SM_MONL1 + 6, "SM_MONL7", 0},
    {SM_MONL1 + 7, "SM_MONL8", 0},
    {SM_MONL1 + 8, "SM_MONL9", 0},
    {SM_MONL1 + 9, "SM_MONL10", 0},
    {SM_MONL1 + 10, "SM_MONL11", 0},
    {SM_MONL12, "SM_MONL12", 0},
    MSG(SM_AM),
    MSG(SM_PM),
    {SM_0DEF_DTIME, "SM_0DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 1, "SM_1DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 2, "SM_2DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 3, "SM_3DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 4, "SM_4DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 5, "SM_5DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 6, "SM_6DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 7, "SM_7DEF_DTIME", kNotChecked},
    {SM_0DEF_DTIME + 8, "SM_8DEF_DTIME", kNotChecked},
    {SM_9DEF_DTIME, "SM_9DEF_DTIME", kNotChecked},
    {FM_YR4, "FM_YR4", 0},
    {FM_YR4 + 1, "FM_YR2", 0},
    {FM_YR4 + 2, "FM_MON", 0},
    {FM_YR4 + 3, "FM_MON0", 0},
    {FM_YR4 + 4, "FM_DATE", 0},
    {FM_YR4 + 5, "FM_DATE0", 0},
    {FM_YR4 + 6, "FM_HOUR", 0},
    {FM_YR4 + 7, "FM_HOUR0", 0},
    {FM_YR4 + 8, "FM_MIN", 0},
    {FM_YR4 + 9, "FM_MIN0", 0},
    {FM_YR4 + 10, "FM_SEC", 0},
    {FM_YR4 + 11, "FM_SEC0", 0},
    {FM_YR4 + 12, "FM_YRDAY", 0},
    {FM_YR4 + 13, "FM_AMPM", 0},
    {FM_YR4 + 14, "FM_DAYA", 0},
    {FM_YR4 + 15, "FM_DAYL", 0},
    {FM_YR4 + 16, "FM_MONA", 0},
    {FM_YR4 + 17, "FM_MONL", 0},
    {FM_YR4 + 18, "FM_0DEF", 0},
    {FM_YR4 + 19, "FM_1DEF", 0},
    {FM_YR4 + 20, "FM_2DEF", 0},
    {FM_YR4 + 21, "FM_3DEF", 0},
    {FM_YR4 + 22, "FM_4DEF", 0},
    {FM_YR4 + 23, "FM_5DEF", 0},
    {FM_YR4 + 24, "FM_6DEF", 0},
    {FM_YR4 + 25, "FM_7DEF", 0},
    {FM_YR4 + 26, "FM_8DEF", 0},
    {FM_YR4 + 27, "FM_9DEF", 0},
    {FM_DAY, "FM_DAY", 0},

    // Field rules: validation, masks and typed characters (screen/rules)
    {32790, "SM_RENTRY", 0},
    MSG(SM_MUSTFILL),
    MSG(SM_AFOVRFLW),
    MSG(SM_TOO_FEW_DIGITS),
    MSG(SM_CKDIGIT),
    MSG(SM_RX1),
    MSG(SM_RX2),
    MSG(SM_RX3),
    MSG(SM_DIG_ERR),
    MSG(SM_YN_ERR),
    MSG(SM_LET_ERR),
    MSG(SM_NUM_ERR),
    MSG(SM_ANUM_ERR),
    MSG(SM_REXP_ERR),
    MSG(SM_POSN_ERR),
    MSG_NAMED(SM_TYPED_LEFT_OUT),
    MSG(SM_NO_ENTRY_ERR),
    MSG_NAMED(SM_NO_ROOM_FOR_ROW),
    MSG_NAMED(SM_WRAP_FULL),

    // Expressions (ksl/calc/)
    MSG(SM_FNUM),
    MSG(SM_DZERO),
    MSG(SM_INVDATE),
    MSG(SM_MISSPARENS),
    {SM_CALC_DATE, "SM_CALC_DATE", kNotChecked},
    MSG(SM_EXPONENT),
    MSG(SM_OUTRANGE),
    MSG(SM_ILL_RIGHT),
    MSG(SM_NOARGS),
    MSG(SM_ORAND),
    MSG(SM_ORATOR),
    MSG(SM_MISMATCH),
    MSG(SM_QUOTE),
    MSG(SM_SYNTAX),

    // Library files: the error text of kw_lib_error_text (foundation/library)
    MSG(SM_LIB_NO_ERR),
    MSG(SM_LIB_REC_ERR),
    MSG(SM_LIB_FATAL_ERR),
    MSG(SM_LIB_LERR_FILE),
    MSG(SM_LIB_LERR_NOTLIB),
    MSG(SM_LIB_LERR_BADVERS),
    MSG(SM_LIB_LERR_FORMAT),
    MSG(SM_LIB_LERR_BADCM),
    MSG(SM_LIB_LERR_LOCK),
    MSG(SM_LIB_LERR_RESERVED),
    MSG(SM_LIB_LERR_READONLY),
    MSG(SM_LIB_LERR_NOENTRY),
    MSG(SM_LIB_LERR_BUSY),
    MSG(SM_LIB_LERR_ROVERS),
    MSG(SM_LIB_LERR_DEFAULT),
    MSG(SM_LIB_LERR_NEW),
    MSG(SM_LIB_LERR_CANCEL),

    // Screen libraries: reports of sm_l_open and its family (manager/libraries/screen_lib_*.cpp)
    MSG_NAMED(SM_REOPEN_AS_SLIB),
    MSG_NAMED(SM_REOPEN_THE_SLIB),
    MSG(SM_ERRLIB),
    MSG(SM_WARNLIB),
    MSG_NAMED(SM_LIB_DOWNGRADE),
    MSG(SM_OLDER),
    MSG(SM_NEWER),
    MSG(SM_UPGRADE),
    MSG(SM_LIB_READONLY),
    MSG(SM_LOPEN_ERR),
    MSG(SM_LOPEN_WARN),
    MSG(SM_MLOPEN_CREAT),
    MSG(SM_MLOPEN_INIT),
    MSG(SM_LIB_ERR),
    MSG_NAMED(SM_LIB_ISOLATE),
    MSG_NAMED(SM_LIB_BADCM),
    MSG(SM_LIB_OPEN_READ),
    MSG(SM_LIB_OPEN_UNUSABLE),

    // The script engine: calls, compiler, modules and statements (ksl/)
    MSG(SM_FNUM),
    MSG(SM_ILLELSE),
    MSG(SM_NUMBER),
    MSG(SM_EOT),
    MSG(SM_BREAK),
    MSG(SM_NOARGS),
    MSG(SM_BIGVAR),
    MSG(SM_EXCESS),
    MSG(SM_EOL),
    MSG(SM_FILEIO),
    MSG(SM_FOR),
    MSG(SM_RCURLY),
    MSG(SM_NONAME),
    {SM_1KSL_ERR, "SM_1KSL_ERR", 3},
    {SM_2KSL_ERR, "SM_2KSL_ERR", 2},
    {SM_3KSL_ERR, "SM_3KSL_ERR", 4},
    MSG(SM_KSLATCH),
    MSG(SM_MISSPARENS),
    MSG(SM_ILLCLOSE_COMM),
    MSG(SM_EQUALS),
    MSG(SM_MISMATCH),
    MSG(SM_QUOTE),
    MSG(SM_SYNTAX),
    MSG(SM_NEXT),
    MSG(SM_VERB_UNKNOWN),
    MSG(SM_KSLFORM),
    MSG(SM_NOFUNC),
    MSG(SM_NOCOMPILE),
    MSG(SM_UNCLOSED_COMM),
    MSG(SM_SEND_SYNTAX),
    MSG(SM_SEND_INVALID_BUNDLE),
    MSG(SM_RECEIVE_SYNTAX),
    MSG(SM_RECEIVE_ITEM_NUMBER),
    MSG(SM_RECEIVE_OVERFLOW),
    MSG(SM_KSL_DEPTH),
    MSG(SM_FORMAT),
    MSG(SM_DESTINATION),
    MSG(SM_BADPROP),
    MSG(SM_DBI_NOT_INST),
    MSG(SM_TPI_NOT_INST),
    MSG(SM_RW_NOT_INST),
    MSG(QM_HITSPACE),
    {32777, "SM_DZERO", 0},

    // Engine and model libraries named in the ini file (dbms/libs)
    {SM_DLL_LOAD_ERR, "SM_DLL_LOAD_ERR", 1},
    {SM_DLL_UNRESOLVED, "SM_DLL_UNRESOLVED", 2},
    {SM_DLL_VERSION_ERR, "SM_DLL_VERSION_ERR", 1},
    {SM_DLL_OPTION_ERR, "SM_DLL_OPTION_ERR", 2},
    // Property requests: range messages and property errors (property/core), and the
    // session-end questions of the application properties (property/handlers/pr_app.cpp)
    MSG(SM_MUSTBE),
    MSG(SM_BETWEEN),
    MSG(SM_ATLEAST),
    MSG(SM_ATMOST),
    MSG(SM_PR_ERROR),
    MSG(SM_PR_OBJID),
    MSG(SM_PR_OBJECT),
    MSG(SM_PR_ITEM),
    MSG(SM_PR_PROP),
    MSG(SM_PR_PROP_ITEM),
    MSG(SM_PR_PROP_VAL),
    MSG(SM_PR_CONVERT),
    MSG(SM_PR_OBJ_TYPE),
    MSG(SM_PR_RANGE),
    MSG(SM_PR_NO_SET),
    MSG(SM_PR_BYND_SCRN),
    MSG(SM_PR_WW_SCROLL),
    MSG(SM_PR_NO_SYNC),
    MSG(SM_PR_TOO_BIG),
    MSG(SM_PR_BAD_MASK),
    MSG(SM_PR_NO_KEYSTRUCT),
    MSG(SM_PR_NO_SORT_FUNC),
    MSG(SM_PR_DATA_FORMAT),
    MSG(SM_QUERYENDSESSION),
    MSG(SM_NOENDSESSION),

    // The object bridges: COM statuses, call texts, the object interface (bridge/)
    MSG_NAMED(SM_COM_ERR_MESSAGE),
    MSG(SM_MISSARGS),
    MSG(SM_MISSCOMMA),
    MSG(SM_MISSOBJECT),
    MSG(SM_MISSMETHOD),
    MSG(SM_INVOBJECT),
    MSG(SM_INVMETHOD),
    MSG(SM_PR_CURRENT_COMPONENT),
};

#undef MSG
#undef MSG_NAMED

// Read only as settings, where a missing text has a meaning of its own: without 32910 the
// default null text of fields is empty, and 32911 only sets its repeat flag.
const std::set<std::string> kSettingsMayBeMissing = {"SM_NULLEDIT", "SM_RP_NULL"};

int count_of(const std::string &text, const std::string &what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        count++;
    return count;
}

std::string fallback_of(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "<%d-%d>", number >> 12, number & 4095);
    return text;
}

class MessageTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";
        ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME, path.c_str()), 0) << path;
    }
    void TearDown() override { sm_msg_del(8); }
};

TEST_F(MessageTexts, EveryMessageTheCodeShowsHasATextWithTheConversionsItFills)
{
    for (const Message &message : kMessages) {
        SCOPED_TRACE(std::string(message.name) + " " + std::to_string(message.number));
        const char *found = sm_msgfind(message.number);
        if (!found) { // every missing text is reported, not only the first
            ADD_FAILURE() << "no text";
            continue;
        }
        const std::string text = found;
        EXPECT_FALSE(text.empty());
        EXPECT_NE(sm_msg_get(message.number), fallback_of(message.number));
        if (message.names_filled != kNotChecked) {
            EXPECT_EQ(count_of(text, "%s"), message.names_filled) << text;
        }
    }
}

TEST_F(MessageTexts, LibraryErrorTextsReadAsOneSentence)
{
    // The code joins heading, " -> ", detail and "." itself and keeps at most 255 bytes.
    const int codes[] = {KLIB_ERR_NONE,     KLIB_ERR_FILE,     KLIB_ERR_NOTLIB,  KLIB_ERR_VERSION,
                         KLIB_ERR_FORMAT,   KLIB_ERR_MEMORY,   KLIB_ERR_LOCK,    KLIB_ERR_RESERVED,
                         KLIB_ERR_READONLY, KLIB_ERR_NOENTRY,  KLIB_ERR_BUSY,    KLIB_ERR_OLDVERSION,
                         KLIB_ERR_BADCM,    KLIB_ERR_NEW,      KLIB_ERR_CANCEL,  KLIB_ERR_BADNAME};
    for (int code : codes) {
        LibError error{code, "test", 1, code == KLIB_ERR_FILE || code == KLIB_ERR_VERSION ? 2147483647 : 0};
        char buffer[256];
        const std::string text = kw_lib_error_text(&error, buffer);
        SCOPED_TRACE(code);
        EXPECT_EQ(text.find("<8-"), std::string::npos) << text;
        EXPECT_LT(text.size(), sizeof buffer - 1) << text;
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.back(), '.') << text;
        EXPECT_NE(text[text.size() - 2], '.') << text;
        EXPECT_EQ(text.find(". ->"), std::string::npos) << text;
    }
}

// The public headers name every message constant of the class; each must be in the table
// above (with a text), or be one of the settings that may be missing.
TEST(MessageTextTable, CoversEveryMessageConstantOfThePublicHeaders)
{
    std::set<std::string> listed(kSettingsMayBeMissing);
    std::set<int> numbers;
    for (const Message &message : kMessages) {
        listed.insert(message.name);
        numbers.insert(message.number);
    }
    const std::regex define(R"(^\s*#\s*define\s+((SM|FM)_[A-Z0-9_]+)\s+(\d+)\b)");
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(VNT_SOURCE_DIR) + "/include/vnt")) {
        if (entry.path().extension() != ".h")
            continue;
        const std::string path = entry.path().string();
        const std::string header = entry.path().filename().string();
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, define))
                continue;
            const int value = std::stoi(match[3].str());
            if (value < 32768 || value > 36863)
                continue;
            seen++;
            EXPECT_TRUE(listed.count(match[1].str()) || numbers.count(value))
                << match[1].str() << " " << value << " (" << header
                << ") has no line in the table; give it a text in data/msg/vntmsg.txt and a line here";
        }
    }
    EXPECT_GT(seen, 50);
}

} // namespace
