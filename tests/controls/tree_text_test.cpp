// The document tree's texts from database values, connect-text values and the batch message's
// words: tables of cases, the odd and short inputs among them.
#include <gtest/gtest.h>

#include "controls/common/fetch_signals.h"
#include "controls/common/odbc_connect.h"
#include "controls/common/odbc_recordset.h"
#include "controls/common/odbc_session.h"
#include "controls/tree/tree_records.h"
#include "controls/tree/tree_text.h"

namespace {

// Only the part before the first blank counts, and it is split at the hyphens. A missing day is
// left out, so 2005-1 gives 1/2005, while 2005- has nothing after its hyphen and stays.
TEST(TreeText, DatesBecomeMonthDayYearAndShortTextsStayAsTheyAre)
{
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"2004-12-30", "12/30/2004"},
        {"2005-01-02 10:11:12", "01/02/2005"},
        {"2005", "2005"},
        {"x", "x"},
        {"", ""},
        {"2005-", "2005-"},
        {"2005-1", "1/2005"},
        {" 2005-01-02", " 2005-01-02"}, // the text before the first blank is empty
    };
    for (const auto &c : cases)
        EXPECT_EQ(tree_format_date(c.given), c.shown) << c.given;
}

// The date must be eight digits that name a real day; otherwise the given text comes back
// unchanged, as for 29 February 1961. The # flag drops leading zeros or picks the long form, and
// time codes read as midnight. In %Q%%% the unknown %Q stays, %% gives one percent sign and the
// last one stays, so the result is %Q%%.
TEST(TreeText, BirthDatesTakeTheRunTimesFormatCodes)
{
    const struct {
        const char *date, *format, *shown;
    } cases[] = {
        {"19600131", "%d.%m.%Y", "31.01.1960"},
        {"19600131", "%m/%d/%Y", "01/31/1960"},
        {"19600131", "%#d %B %y (%a, day %j)", "31 January 60 (Sun, day 031)"},
        {"20000229", "%x %A", "02/29/00 Tuesday"},
        {"20000229", "%#x", "Tuesday, February 29, 2000"},
        {"19600131", "%Q%%%", "%Q%%"},          // an unknown code stays, a lone "%" too
        {"19600131", "%H:%M %p", "00:00 AM"},
        {"19610229", "%d.%m.%Y", "19610229"},   // no such day
        {"1973021", "%d.%m.%Y", "1973021"},     // too short
        {"1960013x", "%d.%m.%Y", "1960013x"},
        {"", "%d", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tree_format_birth_date(c.date, c.format), c.shown) << c.date << " " << c.format;
}

TEST(TreeText, ListsSplitAtCommasWithoutEmptyPieces)
{
    const struct {
        const char *text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"Page_Count,,doc_size", {"Page_Count", "doc_size"}},
        {"  a , b  ", {"a ", " b"}},
        {",,", {}},
        {"", {}},
        {"   ", {}},
        {"one", {"one"}},
    };
    for (const auto &c : cases) {
        // Starts with an old entry to show that the function clears the list before filling it.
        std::vector<std::string> pieces{"left over"};
        tree_split_list(c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

// The key is the four characters from the seventh on, followed by the first five: 12/30/2004 gives
// 2004 and 12/30. A text too short for a year keeps only its beginning.
TEST(TreeText, SortKeysPutTheYearFirstAndShortLabelsCompareShorter)
{
    EXPECT_EQ(tree_sort_key("12/30/2004 Referral letter"), "200412/30");
    EXPECT_EQ(tree_sort_key("01/02/2005"), "200501/02");
    EXPECT_EQ(tree_sort_key("2005"), "2005");
    EXPECT_EQ(tree_sort_key("01/02/20"), "2001/02");
    EXPECT_EQ(tree_sort_key(""), "");
    // As plain text 01/02/2005 would sort before 12/30/2004; the year in front puts the later date
    // higher.
    EXPECT_GT(tree_sort_key("01/02/2005 b"), tree_sort_key("12/30/2004 a"));
}

TEST(TreeText, DefaultExpandIgnoresBlanksAndMatchesWholeIds)
{
    EXPECT_TRUE(tree_in_default_expand(" 1, 3", 1));
    EXPECT_TRUE(tree_in_default_expand(" 1, 3", 3));
    EXPECT_FALSE(tree_in_default_expand(" 1, 3", 2));
    EXPECT_FALSE(tree_in_default_expand("13", 1));
    // Blanks are removed before the ids are compared, so "1 50" reads as 150.
    EXPECT_TRUE(tree_in_default_expand("1 50", 150));
    EXPECT_FALSE(tree_in_default_expand("", 1));
}

TEST(TreeText, CodeTypesOfCabinets)
{
    // Pairs of cabinet and code type. Cabinets 1 to 6 each have their own, the others tested below
    // 100 give 0, and from 100 on it is 7, hence 99 beside 100.
    const int expected[][2] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 5}, {6, 6}, {7, 0}, {99, 0}, {0, 0},
                               {-3, 0}, {100, 7}, {150, 7}};
    for (const auto &c : expected)
        EXPECT_EQ(tree_code_type(c[0]), c[1]) << c[0];
}

TEST(TreeText, ItemDataKeepsItsKindWhateverTheValue)
{
    EXPECT_EQ(tree_item_data(kTreeKindFolder, 5), 0x20000005u);
    // -1 has all its bits set and would overwrite the kind if the value were not cut to its own
    // bits first.
    EXPECT_EQ(tree_item_kind(tree_item_data(kTreeKindDocType, -1)), kTreeKindDocType);
    EXPECT_EQ(tree_item_value(tree_item_data(kTreeKindCabinet, 150)), 150);
}

// tree_integer takes the number at the start, ignores what follows and stops at the limits of int.
// tree_is_integer wants the whole text to be one number, with blanks around it allowed, so
// 99999999999 is cut to 2147483647 by the first and refused by the second.
TEST(TreeText, IntegersAsTheRunTimeReadsThem)
{
    EXPECT_EQ(tree_integer("-2147483648"), -2147483648LL);
    EXPECT_EQ(tree_integer(" 42abc"), 42);
    EXPECT_EQ(tree_integer("x"), 0);
    EXPECT_EQ(tree_integer("99999999999"), 2147483647);
    int value = 7;
    EXPECT_TRUE(tree_is_integer(" 12 ", &value));
    EXPECT_EQ(value, 12);
    for (const char *refused : {"", "1;DROP TABLE kvn_document", "1 2", "0x10", "99999999999", "-"})
        EXPECT_FALSE(tree_is_integer(refused, &value)) << refused;
}

TEST(OdbcConnectText, ValuesThatWouldEndTheirAttributeGoInBraces)
{
    // A semicolon or brace puts the value in braces, and each closing brace inside is doubled: a
    // single } becomes {, }} and }. An equals sign alone needs no braces.
    const struct {
        const char *value, *written;
    } cases[] = {
        {"secret", "secret"},
        {"a;b}c{d", "{a;b}}c{d}"},
        {"}", "{}}}"},
        {"{x}", "{{x}}}"},
        {"p=q", "p=q"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(odbc_connect_value(c.value), c.written) << c.value;
    // Windows-1252 letters are lowered too, \xC4 to \xE4 and \x8A to \x9A; \xD7 is the
    // multiplication sign and has no small form.
    EXPECT_EQ(odbc_lower_case("Practice.DSN \xC4\xD7\x8A"), "practice.dsn \xE4\xD7\x9A");
}

// The whole name must match, in any case: "SQL Server" with a year behind it does not count.
TEST(OdbcSessionRules, CatalogSwitchingByDbmsNameInAnyCase)
{
    for (const char *name : {"Microsoft SQL Server", "microsoft sql server", "SQL SERVER", "Sybase SQL Anywhere",
                             "Adaptive Server Anywhere"})
        EXPECT_TRUE(odbc_catalog_switching(name)) << name;
    for (const char *name : {"SQLite", "PostgreSQL", "SQL Server 2019", ""})
        EXPECT_FALSE(odbc_catalog_switching(name)) << name;
    EXPECT_EQ(odbc_use_statement(""), "use ");
    EXPECT_EQ(odbc_use_statement("practice_1"), "use practice_1");
    // A name with special characters goes in square brackets with its closing bracket doubled, so
    // the text after it stays part of the name.
    EXPECT_EQ(odbc_use_statement("x]; drop table t"), "use [x]]; drop table t]");
}

TEST(OdbcSessionRules, FirstReadBufferSizesByType)
{
    // Numeric and decimal columns get their precision plus 3, integers and short texts plus 1.
    // Long columns start with 1 whatever their precision: a LONGVARCHAR of 65536 must not claim a
    // buffer of that size.
    const struct {
        SQLSMALLINT type;
        SQLULEN precision;
        SQLLEN length;
    } cases[] = {
        {SQL_NUMERIC, 10, 13}, {SQL_DECIMAL, 5, 8}, {SQL_INTEGER, 10, 11}, {SQL_VARCHAR, 255, 256},
        {SQL_LONGVARCHAR, 65536, 1}, {SQL_LONGVARBINARY, 0, 1}, {SQL_WLONGVARCHAR, 100, 1},
    };
    for (const auto &c : cases) {
        OdbcColumnInfo column;
        column.type = c.type;
        column.precision = c.precision;
        EXPECT_EQ(odbc_text_buffer_length(column), c.length) << c.type;
    }
}

TEST(FetchMessages, TheWordsCarryFirstCountAndRun)
{
    FetchMessage m{7, 250, 100};
    const std::int64_t lparam = fetch_message_lparam(m);
    // The low half holds first in its lower 24 bits and count in the top byte. The cast drops the
    // upper half, where the run must lie, since it still comes back as 7 below.
    EXPECT_EQ(static_cast<std::uint32_t>(lparam), 250u | 100u << 24);
    const FetchMessage back = fetch_message_from_lparam(lparam);
    EXPECT_EQ(back.run, 7u);
    EXPECT_EQ(back.first, 250u);
    EXPECT_EQ(back.count, 100u);
    EXPECT_EQ(kFetchBatchWparam, 0xFFFFFFFFu);
}

} // namespace
