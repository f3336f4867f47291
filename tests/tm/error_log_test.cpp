// The error log: reports written and read back by entry number, the suppress threshold, reads
// outside the log, a new log file, and a log that cannot be written.
#include <fstream>
#include <sstream>

#include "tests/tm/tm_support.h"

namespace tm_test {
namespace {

class TmErrorLog : public TmTest {
protected:
    std::string log_path() { return dir_.file("tm.log"); }
    std::string log_text()
    {
        std::ifstream in(log_path()); // text: a Windows log ends its lines with CR LF
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

TEST_F(TmErrorLog, ReportsAreWrittenAndReadBack)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    EXPECT_EQ(sm_tm_error_next(), 1);
    sm_tm_error("", "first text", nullptr, TM_WARNING);
    sm_tm_error("tm: do_images", "", "user\nline", TM_ERROR);
    EXPECT_EQ(log_text(), "1 200 0 10 0\n\nfirst text\n\n\n"
                          "2 300 13 0 9\ntm: do_images\n\nuser\nline\n\n");
    EXPECT_EQ(sm_tm_error_next(), 3);
    EXPECT_EQ(sm_tm_error_severity(2), TM_ERROR);
    EXPECT_STREQ(sm_tm_error_caller(2), "tm: do_images");
    EXPECT_STREQ(sm_tm_error_text(2), "");
    EXPECT_STREQ(sm_tm_error_user_use(2), "user\nline");
    // Back to an earlier entry: the reader starts again from the top.
    EXPECT_EQ(sm_tm_error_severity(1), TM_WARNING);
    EXPECT_STREQ(sm_tm_error_text(1), "first text");
    // A write after reading appends to the same file.
    sm_tm_error("c", "third", "u", TM_EMSG);
    EXPECT_STREQ(sm_tm_error_text(3), "third");
    EXPECT_STREQ(sm_tm_error_caller(2), "tm: do_images");
}

TEST_F(TmErrorLog, SuppressKeepsWarningsOutButNotErrors)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_SUPPRESS, TM_WARNING, nullptr), 0);
    sm_tm_error("a", "warning", nullptr, TM_WARNING);
    sm_tm_error("a", "comment", nullptr, TM_COMMENT);
    sm_tm_error("a", "error", nullptr, TM_ERROR);
    EXPECT_EQ(sm_tm_error_next(), 2);
    EXPECT_STREQ(sm_tm_error_text(1), "error");
    // The already-started message of a command is never written.
    sm_tm_msg_error("a", DM_TM_ALREADY);
    EXPECT_EQ(sm_tm_error_next(), 2);
}

TEST_F(TmErrorLog, ReadingOutsideTheLogShowsStatusTwo)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    sm_tm_error("a", "only", nullptr, TM_ERROR);
    ksl_test::shown().clear();
    EXPECT_EQ(sm_tm_error_text(0), nullptr);
    EXPECT_EQ(sm_tm_error_text(sm_tm_error_next()), nullptr);
    EXPECT_EQ(sm_tm_error_severity(5), -1);
    EXPECT_EQ(messages(), "sm_tm_error_position 2|sm_tm_error_position 2|sm_tm_error_position 2");
    // Without a log nothing is read and nothing shown.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, ""), 0);
    ksl_test::shown().clear();
    EXPECT_EQ(sm_tm_error_severity(1), -1);
    EXPECT_EQ(messages(), "");
}

TEST_F(TmErrorLog, ANewLogFileNumbersFromOne)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    sm_tm_error("a", "one", nullptr, TM_ERROR);
    sm_tm_error("a", "two", nullptr, TM_ERROR);
    std::string second = dir_.file("second.log");
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, second.c_str()), 0);
    EXPECT_EQ(sm_tm_error_next(), 1);
    sm_tm_error("b", "fresh", nullptr, TM_ERROR);
    EXPECT_STREQ(sm_tm_error_text(1), "fresh");
    // A new command removes the log unless it is kept; numbering starts again.
    EXPECT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr), 0);
    EXPECT_FALSE(std::ifstream(second).good());
    EXPECT_EQ(sm_tm_error_next(), 1);
    sm_tm_error("b", "after", nullptr, TM_ERROR);
    EXPECT_STREQ(sm_tm_error_text(1), "after");
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_KEEP, 1, nullptr), 0);
    EXPECT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr), 0);
    EXPECT_STREQ(sm_tm_error_text(1), "after");
    EXPECT_EQ(sm_tm_errorlog(9, 0, nullptr), -1);
}

TEST_F(TmErrorLog, ALogThatCannotBeWrittenIsReported)
{
    // A folder is no log file: the report goes on, the failure shows on the message line.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, dir_.path().c_str()), 0);
    ksl_test::shown().clear();
    EXPECT_EQ(sm_tm_error("a", "lost", nullptr, TM_ERROR), 0);
    EXPECT_EQ(messages(), "sm_tm_error 7");
    EXPECT_EQ(sm_tm_error_next(), 1);
}

TEST_F(TmErrorLog, CodesAndMessagesTurnIntoTexts)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    EXPECT_STREQ(tm_error_text(DM_TM_ERR_BAD_MEMBER), sm_msg_get(DM_TM_BAD_MEMBER));
    EXPECT_EQ(tm_error_text(-27), nullptr);
    EXPECT_EQ(tm_error_text(5), nullptr);
    // A code without text is reported as bad arguments, with the code and the caller.
    ksl_test::shown().clear();
    EXPECT_EQ(sm_tm_command_errset("tm: caller", -27), 0);
    EXPECT_EQ(sm_tm_error_severity(1), TM_EMSG);
    EXPECT_EQ(std::string(sm_tm_error_text(1)), std::string(sm_msg_get(DM_BAD_ARGS)) + " -27 tm: caller");
    EXPECT_STREQ(sm_tm_error_caller(1), "tmsubs: sm_tm_command_msgset");
    struct Case {
        int number, code;
    } cases[] = {{0, 0}, {SM_MALLOC, -3}, {DM_MAX_DEPTH, -14}, {-14, -14}, {DM_TM_INTERNAL, -1},
                 {DM_TM_OJ_ILLEGAL, -27}, {-23, -23}, {-1, -2}, {12345, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(sm_tm_sqlgen_check(c.number), c.code) << c.number;
    EXPECT_EQ(sm_tm_modalities_check(DM_MODALITY_NOT_FOUND), -11);
    EXPECT_EQ(sm_tm_modalities_check(DM_TM_BAD_MODE), -7);
    EXPECT_EQ(sm_tm_modalities_check(0), 0);
}

} // namespace
} // namespace tm_test
