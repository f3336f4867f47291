// Dates and numbers meet as seconds of the local time (mktime and localtime): the zone is
// pinned for the test through the environment, as POSIX lets a process do.
#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/qdb/exec_fixture.h"

namespace exec_test {
namespace {

TEST(ExecConvert, DatesAndSecondsInAPinnedZone)
{
    const char *saved = std::getenv("TZ");
    std::string old = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    QdbValue text{};
    text.type = QDB_CHAR;
    text.text = const_cast<char *>("1970/01/02 00:00:00");
    QdbHeldValue date, seconds, back, words;
    ASSERT_EQ(qdb_convert_held(&text, QDB_DATE, &date), 0);
    ASSERT_EQ(qdb_convert_held(&date.value, QDB_INTEGER, &seconds), 0);
    EXPECT_EQ(seconds.value.integer, 86400);
    seconds.value.integer += 3661;
    ASSERT_EQ(qdb_convert_held(&seconds.value, QDB_DATE, &back), 0);
    ASSERT_EQ(qdb_convert_held(&back.value, QDB_CHAR, &words), 0);
    EXPECT_EQ(words.text, "1970/01/02 01:01:01");
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace exec_test
