// Set-up of the ODBC engine's tests: the engine library loaded through the ini file, the
// driver manager's odbcinst.ini and odbc.ini private to the test (never the machine's), and the
// engine's requests sent as the database manager sends them, with result rows read back as
// text ("NULL" for a null value).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/dbms/dm_memo_form.h"
#include "tests/dbms/dm_support.h"
#include "tests/support/env_guard.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_startup.h"

namespace dm_test {

// The driver's file in the distribution's ODBC folder; empty when its package is missing.
inline std::string odbc_driver(const char *file)
{
    // The directories are tried in this order and the first that holds the file wins.
    for (const char *dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                            "/usr/lib/i386-linux-gnu/odbc", "/usr/lib/odbc", "/usr/lib64"}) {
        std::string path = std::string(dir) + "/" + file;
        if (std::filesystem::exists(path))
            return path;
    }
    return std::string();
}

// One result column with the buffers the engine fills. head.values and head.nulls point into the
// two vectors, so these must not be resized while the column is bound, and a copy's head would
// still point into the original.
struct FetchedColumn {
    DmColumnHead head{};
    std::vector<char> values;
    std::vector<short> nulls;
    std::string name;
};

// The helpers share the request fields of e_: each sets the fields its request reads, calls
// dm_callsup and takes the answer from the same fields. A query runs as prepare, bind where it has
// parameters, execute, describe, then fetch until the status is not 0. start loads the engine but
// declares no connection, so a test does that itself before it sends SQL; transactions expects the
// connection to be named c1.
class OdbcTest : public DmTest {
protected:
    // drivers: the lines of odbcinst.ini; sources: those of odbc.ini.
    void start(const std::string &drivers, const std::string &sources)
    {
        write(dir_.file("odbcinst.ini"), drivers);
        write(dir_.file("odbc.ini"), sources);
        // unixODBC takes the directory of odbcinst.ini from ODBCSYSINI but the full path of
        // odbc.ini from ODBCINI, hence a folder in one and a file in the other.
        env_.set("ODBCSYSINI", dir_.path().c_str());
        env_.set("ODBCINI", dir_.file("odbc.ini").c_str());
        const std::string lib = std::string(VNT_TEST_BINARY_DIR) + "/lib/";
        ini_ = dir_.file("vanr4w32.ini");
        // The engine is two libraries: vntodbc is given as the driver and vntodbm as the model,
        // both from the test build's lib folder.
        write(ini_, "[databases]\ninstalled=odbc\ndefault=odbc\n[dbms odbc]\ndriver=" + lib +
                        "vntodbc" + VNT_TEST_LIB_SUFFIX + "\nmodel=" + lib + "vntodbm" +
                        VNT_TEST_LIB_SUFFIX + "\n");
        sm_set_ini_file_name(ini_.c_str());
        ksl_test::shown().clear();
        // A failed ASSERT leaves only this helper, not the test that called it, and e_ is then
        // still null. A caller that goes on must check HasFatalFailure first.
        ASSERT_NE(dm_load_ini_engines(), nullptr) << messages();
        e_ = dm_find_engine("odbc");
    }
    void TearDown() override
    {
        // The engines are reset while the ini file name and the private ODBC settings are still in
        // force; the base class follows last.
        dm_reset(nullptr);
        sm_set_ini_file_name(nullptr);
        DmTest::TearDown();
    }
    static void write(const std::string &path, const std::string &text)
    {
        // Binary mode writes the line ends as given on every platform, and the stream closes the
        // file on return, before anything reads it.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static long run(const std::string &text)
    {
        dm_dbms_noexp(text.c_str());
        // The result is read from the status variable, as a script would see it, so 0 means
        // success.
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    }
    int exec(const char *sql)
    {
        // The SQL goes straight to the engine as a request, whereas run takes a DBMS statement
        // such as COMMIT. The cast is needed because the request field is not const.
        e_->req_arg = const_cast<char *>(sql);
        return dm_callsup(DM_REQ_EXEC_IMMEDIATE);
    }
    // The declared cursor becomes the one that bind, execute and describe work on, as none of them
    // takes a cursor name.
    int prepare(const char *cursor, const char *sql) { return dm_declare_cursor(cursor, sql); }
    // A bind-variable record of one value of the type.
    static DmBindVarHead bind_value(void *value, int length, int type)
    {
        DmBindVarHead v{};
        // The record holds only a pointer, so the caller's variable has to live until the
        // statement has been executed.
        v.value = value;
        v.length = length;
        v.type = type;
        return v;
    }

    // Parameters are numbered from 1, so callers looping from 0 pass i + 1.
    int bind(int number, DmBindVarHead *value)
    {
        e_->req_index = number;
        e_->req_arg = value;
        return dm_callsup(DM_REQ_BIND);
    }
    int execute() { return dm_callsup(DM_REQ_EXECUTE); }

    // Describes the current cursor's columns and binds them for `rows` rows a fetch; a type
    // in `declared` (by column, 0: as described) stands for a DESCRIBE entry.
    int describe(int rows, std::vector<int> declared = {})
    {
        columns_.clear();
        // Kept for fetch, which must not ask for more rows than the buffers made here can hold.
        rows_ = rows;
        // req_index works both ways: it goes in as the largest int and comes back as the number of
        // columns.
        e_->req_index = 0x7fffffff;
        if (int status = dm_callsup(DM_REQ_COLUMN_COUNT))
            return status;
        int count = e_->req_index;
        // Sized once, before any binding: growing the vector later would move the heads whose
        // addresses are handed to the engine.
        columns_.resize(static_cast<size_t>(count));
        for (int i = 1; i <= count; i++) {
            FetchedColumn &c = columns_[static_cast<size_t>(i - 1)];
            char name[32] = {};
            e_->req_index = i;
            e_->req_text = name;
            // One less than the buffer, so that the last byte stays zero and ends a name that
            // fills it.
            e_->req_length = 31;
            e_->req_arg = nullptr;
            e_->req_width = 0;
            int status = dm_callsup(DM_REQ_DESCRIBE);
            // Cleared before any return, because name is local to this pass of the loop and the
            // field would be left pointing at a dead buffer.
            e_->req_text = nullptr;
            if (status)
                return status;
            c.name = name;
            c.head.length = e_->req_index;
            c.head.type = e_->req_type;
            c.head.display_width = e_->req_width;
            // The declared type replaces the described one but keeps its 0x20 bit: declared 2 over
            // described 0x26 gives 0x22.
            if (static_cast<size_t>(i) <= declared.size() && declared[static_cast<size_t>(i - 1)])
                c.head.type = declared[static_cast<size_t>(i - 1)] | (c.head.type & 0x20);
            // DESCRIBE left the column's length in req_index, so the column number has to be set
            // again.
            e_->req_index = i;
            e_->req_arg = &c.head;
            if ((status = dm_callsup(DM_REQ_FETCH_LENGTH)))
                return status;
            // FETCH_LENGTH has put the size of one value into the head. Rows lie back to back at
            // that distance, so 10 rows of 8 bytes take 80.
            c.head.stride = c.head.value_length;
            // The fillers make a slot the engine never wrote stand out: 0x7f bytes instead of
            // zeros, and an indicator of 7, which value() does not take for null.
            c.values.assign(static_cast<size_t>(rows) * static_cast<size_t>(c.head.stride), '\x7f');
            c.nulls.assign(static_cast<size_t>(rows), 7);
            // The addresses are taken after both assigns, which may move the storage.
            c.head.values = c.values.data();
            c.head.nulls = c.nulls.data();
            e_->req_index = i;
            e_->req_arg = &c.head;
            if ((status = dm_callsup(DM_REQ_BIND_TARGET)))
                return status;
        }
        return 0;
    }
    // One fetch request: the rows delivered, each "v1,v2,..." .
    int fetch(std::vector<std::string> *rows)
    {
        e_->req_index = rows_;
        int status = dm_callsup(DM_REQ_FETCH);
        // row_count says how many rows arrived, and the bound of rows_ keeps the loop inside the
        // buffers. Rows are added before the status is returned, so any that come with a non-zero
        // status are kept too.
        for (long r = 0; r < e_->row_count && r < rows_; r++) {
            std::string line;
            for (size_t k = 0; k < columns_.size(); k++)
                line += (k ? "," : "") + value(columns_[k], r);
            rows->push_back(line);
        }
        return status;
    }
    // Every row, fetch after fetch: the rows, and the last status in *status.
    std::vector<std::string> fetch_all(int *status = nullptr)
    {
        std::vector<std::string> rows;
        int s;
        // Any status but 0 ends the loop, an error as well as DM_NO_MORE_ROWS, so a caller that
        // must tell them apart passes status.
        while ((s = fetch(&rows)) == 0) {
        }
        if (status)
            *status = s;
        return rows;
    }
    static std::string value(const FetchedColumn &c, long row)
    {
        const char *v = c.values.data() + row * c.head.stride;
        // A negative indicator marks a null, as in ODBC, and the value bytes are then not looked
        // at.
        if (c.nulls[static_cast<size_t>(row)] < 0)
            return "NULL";
        // The choice goes by the form the value has in the buffer, not by the column's described
        // type. Numbers and dates are copied out with memcpy because a char buffer promises no
        // alignment.
        switch (c.head.fetch_type) {
        case 6: {
            long long n;
            std::memcpy(&n, v, sizeof n);
            return std::to_string(n);
        }
        case 8: {
            double d;
            std::memcpy(&d, v, sizeof d);
            char text[32];
            std::snprintf(text, sizeof text, "%g", d);
            return text;
        }
        case 18: {
            SQL_TIMESTAMP_STRUCT_VIEW ts;
            std::memcpy(&ts, v, sizeof ts);
            char text[40];
            // The fraction of a second is left out of the text, so a difference there would not
            // show.
            std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month,
                          ts.day, ts.hour, ts.minute, ts.second);
            return text;
        }
        // Binary values may contain zero bytes, so the whole slot is returned, including what lies
        // beyond a shorter value; round_trip cuts it to 300 itself.
        case 20: return std::string(v, static_cast<size_t>(c.head.value_length));
        // Text ends at its first zero byte, or at the slot's width when it has none.
        default: return std::string(v, strnlen(v, static_cast<size_t>(c.head.value_length)));
        }
    }
    // Every kind of value bound and fetched back, then NULL in every column; `ddl` makes table
    // t (n integer, s text of 400, d date-time, b binary, x double) in the engine's words.
    void round_trip(const std::string &ddl)
    {
        ASSERT_EQ(exec(ddl.c_str()), 0);
        ASSERT_EQ(prepare("ins", "insert into t values (?, ?, ?, ?, ?)"), 0);
        std::string text(300, 'x');
        // A quote and a semicolon would upset the statement if the text were pasted into the SQL;
        // as a bound value they must come back unchanged.
        text[0] = '\'';
        text[150] = ';';
        std::string bytes(300, '\0');
        // As 7 is odd, the first 256 bytes take every byte value once, zero included: byte 1 is 7,
        // and byte 37 is 259, stored as 3.
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = static_cast<char>(i * 7);
        // The fields run from the second upwards: 03:04:05 on 28 February 2024.
        DmDllDate date{5, 4, 3, 28, 2, 2024, {}};
        char stamp[32] = {};
        e_->req_arg = &date;
        e_->req_text = stamp;
        ASSERT_EQ(dm_callsup(DM_REQ_DATE_TO_VALUE), 0);
        // Saved at once, since later requests use req_length as well.
        const int stamp_length = e_->req_length;
        // The same date as an SQL literal, and back from the value.
        char literal[32] = {};
        // req_arg still points at date from the request before; only the output buffer changes.
        e_->req_text = literal;
        ASSERT_EQ(dm_callsup(DM_REQ_DATE_TO_LITERAL), 0);
        EXPECT_STREQ(literal, "{ts '2024-02-28 03:04:05'}");
        // Starting from -2, which no date part can be, shows a field the engine failed to fill.
        DmDllDate back{-2, -2, -2, -2, -2, -2, {}};
        e_->req_arg = &back;
        e_->req_text = stamp;
        ASSERT_EQ(dm_callsup(DM_REQ_VALUE_TO_DATE), 0);
        EXPECT_EQ(back.year, 2024);
        EXPECT_EQ(back.second, 5);
        e_->req_text = nullptr;
        long n = 42;
        double x = 2.5;
        // The text's length counts its closing zero, 301 for 300 characters, while the binary
        // value is given as exactly 300. The types 6, 18, 20 and 8 are those value() switches on.
        DmBindVarHead values[5] = {
            bind_value(&n, sizeof n, 6),
            bind_value(text.data(), static_cast<int>(text.size()) + 1, 2),
            bind_value(stamp, stamp_length, 18),
            bind_value(bytes.data(), static_cast<int>(bytes.size()), 20),
            bind_value(&x, sizeof x, 8),
        };
        for (int i = 0; i < 5; i++)
            ASSERT_EQ(bind(i + 1, &values[i]), 0) << i;
        ASSERT_EQ(execute(), 0) << at_var("@dmengerrmsg");
        EXPECT_EQ(e_->row_count, 1);
        // The same statement again with every value NULL.
        for (DmBindVarHead &v : values) {
            // The bit marks the value as null and leaves the type readable, so 6 becomes 0x26.
            v.type |= 0x20;
            ASSERT_EQ(bind(static_cast<int>(&v - values) + 1, &v), 0);
        }
        ASSERT_EQ(execute(), 0) << at_var("@dmengerrmsg");
        ASSERT_EQ(run("COMMIT"), 0);

        // NULLS LAST fixes the order: the row of values is row 0 and the row of nulls row 1.
        ASSERT_EQ(prepare("sel", "select n, s, d, b, x from t order by n desc nulls last"), 0);
        ASSERT_EQ(execute(), 0);
        ASSERT_EQ(describe(5), 0);
        EXPECT_EQ(columns_[1].name, "s");
        int status = 0;
        std::vector<std::string> rows = fetch_all(&status);
        EXPECT_EQ(status, DM_NO_MORE_ROWS);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1], "NULL,NULL,NULL,NULL,NULL");
        // These checks read row 0 straight from the buffers. That works because both rows fit in
        // one fetch of five, so no later rows were written over them.
        EXPECT_EQ(value(columns_[0], 0), "42");
        EXPECT_EQ(value(columns_[1], 0), text);
        EXPECT_EQ(value(columns_[2], 0), "2024-02-28 03:04:05");
        EXPECT_EQ(value(columns_[3], 0).substr(0, 300), bytes);
        // The request takes the buffer and its full width, and answers in req_length with the
        // length the value really has.
        e_->req_arg = columns_[3].head.values;
        e_->req_length = columns_[3].head.value_length;
        ASSERT_EQ(dm_callsup(DM_REQ_BINARY_FETCHED), 0);
        EXPECT_EQ(e_->req_length, 300) << "the value's own length";
        EXPECT_EQ(value(columns_[4], 0), "2.5");
        EXPECT_EQ(exec("select count(*) from t where s like '''%'"), 0) << "the quote stayed a value";
    }

    // A blob variable tied to a word-wrapped field and a binary variable bound as values and
    // fetched back into the same variables by DBMS statements: 300 characters in chunks of
    // 128 and 300 bytes. `ddl` makes table bl (id integer, memo text, b binary).
    void blobs(const std::string &ddl)
    {
        // With this width the 300 characters travel as 128, 128 and 44.
        e_->blob_width = 128;
        open_memo_form();
        // An ASSERT that fails returns from the middle of the function; the destructor still
        // closes the form on that path.
        struct Closing {
            ~Closing()
            {
                dm_dbms_noexp("BINARY");
                close_memo_form();
            }
        } closing;
        // A fatal failure inside open_memo_form ends only that function, so it is checked here
        // before the form is used.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(exec(ddl.c_str()), 0);
        const std::string text = memo_text(300);
        ASSERT_EQ(sm_n_ww_write("memo", text.c_str(), 0), 300);
        ASSERT_EQ(dm_blob_set_mlt("memo", "pic"), 0);
        ASSERT_EQ(run("BINARY img(400)"), 0);
        std::string bytes(300, '\0');
        // At i = 73 the sum is 512, stored as 0, so the value has a zero byte inside and only an
        // explicit length can carry it whole.
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = static_cast<char>(i * 7 + 1);
        auto *data = static_cast<char *>(dm_bin_create_occur("img", 1));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        // The copy above says nothing about how much of the 400 bytes is in use, so the length is
        // set separately.
        dm_bin_set_dlength("img", 1, 300);
        ASSERT_EQ(run("DECLARE CURSOR ins FOR insert into bl values (1, :p, :q)"), 0)
            << at_var("@dmengerrmsg");
        // The names are matched by position: pic supplies :p and img supplies :q.
        ASSERT_EQ(run("EXECUTE ins USING pic, img"), 0) << at_var("@dmengerrmsg");
        ASSERT_EQ(run("COMMIT"), 0);
        // Both variables are emptied first, so what is found in them after the SELECT can only
        // have come from the table.
        sm_n_1clear_array("memo");
        dm_bin_delete_occur("img", 1);
        ASSERT_EQ(sm_n_ww_length("memo"), 0);
        // The aliases name the variables that receive the columns: memo goes to pic, and through
        // it to the field, and b to img.
        ASSERT_EQ(run("DECLARE CURSOR sel FOR select memo as pic, b as img, id from bl"), 0)
            << at_var("@dmengerrmsg");
        ASSERT_EQ(run("EXECUTE sel"), 0) << at_var("@dmengerrmsg");
        char back[512] = {};
        EXPECT_EQ(sm_n_ww_length("memo"), 300);
        ASSERT_GT(sm_n_gwrap(back, "memo", sizeof back), 0);
        EXPECT_EQ(std::string(back), text);
        ASSERT_EQ(dm_bin_get_dlength("img", 1), 300);
        EXPECT_EQ(std::string(static_cast<char *>(dm_bin_get_occur("img", 1)), 300), bytes);
        // NULL in both: the field is cleared, the occurrence has no value.
        ASSERT_EQ(exec("insert into bl values (2, NULL, NULL)"), 0);
        ASSERT_EQ(run("DECLARE CURSOR sel FOR select memo as pic, b as img from bl where id = 2"), 0);
        ASSERT_EQ(run("EXECUTE sel"), 0) << at_var("@dmengerrmsg");
        EXPECT_EQ(sm_n_ww_length("memo"), 0);
        EXPECT_EQ(dm_bin_get_occur("img", 1), nullptr);
    }

    // 25 rows in arrays of 10.
    void row_arrays()
    {
        ASSERT_EQ(exec("create table r (n integer)"), 0);
        ASSERT_EQ(prepare("ins", "insert into r values (?)"), 0);
        for (long i = 1; i <= 25; i++) {
            // The record lives for one pass of the loop, so each row binds its own before
            // executing.
            DmBindVarHead v = bind_value(&i, sizeof i, 6);
            ASSERT_EQ(bind(1, &v), 0);
            ASSERT_EQ(execute(), 0);
        }
        ASSERT_EQ(prepare("sel", "select n from r order by n"), 0);
        ASSERT_EQ(execute(), 0);
        ASSERT_EQ(describe(10), 0);
        std::vector<std::string> rows;
        // 25 rows come as 10, 10 and 5. The short third fetch still answers 0; the end is reported
        // only by a fourth.
        const long expected[] = {10, 10, 5};
        for (long count : expected) {
            ASSERT_EQ(fetch(&rows), 0);
            EXPECT_EQ(e_->row_count, count);
        }
        EXPECT_EQ(fetch(&rows), DM_NO_MORE_ROWS);
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_EQ(rows[24], "25");
    }

    // COMMIT, ROLLBACK, AUTOCOMMIT, and the changes pending at a disconnect rolled back;
    // `reconnect` declares connection c2 to the same database.
    void transactions(const std::string &reconnect)
    {
        ASSERT_EQ(exec("create table k (n integer)"), 0);
        // Some databases undo CREATE TABLE on a rollback, so the table is committed before the
        // first ROLLBACK below.
        ASSERT_EQ(run("COMMIT"), 0);
        auto count = [this]() {
            // EXPECT is used because a failing ASSERT returns without a value, which a lambda
            // returning rows cannot do.
            EXPECT_EQ(prepare("cnt", "select count(*) from k"), 0);
            EXPECT_EQ(execute(), 0);
            EXPECT_EQ(describe(1), 0);
            std::vector<std::string> rows = fetch_all();
            EXPECT_EQ(run("CLOSE CURSOR cnt"), 0);
            return rows;
        };
        ASSERT_EQ(exec("insert into k values (1)"), 0);
        ASSERT_EQ(run("ROLLBACK"), 0);
        EXPECT_EQ(count(), std::vector<std::string>{"0"});
        ASSERT_EQ(exec("insert into k values (1)"), 0);
        ASSERT_EQ(run("COMMIT"), 0);
        ASSERT_EQ(run("AUTOCOMMIT ON"), 0);
        ASSERT_EQ(exec("insert into k values (2)"), 0);
        ASSERT_EQ(run("ROLLBACK"), 0);
        // Row 1 was committed and row 2 was inserted with autocommit on, so the ROLLBACK had
        // nothing to undo and the count is 2.
        EXPECT_EQ(count(), std::vector<std::string>{"2"});
        // Changes pending at disconnect are rolled back.
        ASSERT_EQ(run("AUTOCOMMIT OFF"), 0);
        ASSERT_EQ(exec("insert into k values (3)"), 0);
        ASSERT_EQ(run("CLOSE CONNECTION c1"), 0);
        ASSERT_EQ(run(reconnect.c_str()), 0);
        // Row 3 was pending when c1 closed. Counted over the new connection, the table still has 2
        // rows.
        EXPECT_EQ(count(), std::vector<std::string>{"2"});
    }

    // Every row of a query, read 4 at a time.
    std::vector<std::string> query(const std::string &sql)
    {
        // The first step that fails stops the chain, so the text returned in place of rows is that
        // step's error and shows up in the caller's comparison.
        if (prepare("q", sql.c_str()) != 0 || execute() != 0 || describe(4) != 0)
            return {"<failed: " + at_var("@dmengerrmsg") + ">"};
        return fetch_all();
    }

    // The left outer join built from the engine's syntax gives the rows of one written by hand.
    void outer_join()
    {
        ASSERT_EQ(exec("create table oa (id integer, name varchar(10))"), 0);
        ASSERT_EQ(exec("create table ob (aid integer, v varchar(10))"), 0);
        ASSERT_EQ(exec("insert into oa values (1, 'one')"), 0);
        ASSERT_EQ(exec("insert into oa values (2, 'two')"), 0);
        ASSERT_EQ(exec("insert into oa values (3, 'three')"), 0);
        ASSERT_EQ(exec("insert into ob values (1, 'x')"), 0);
        // No row of ob has aid 2, so the join must give "2,NULL" for it; an inner join would drop
        // that row.
        ASSERT_EQ(exec("insert into ob values (3, 'y')"), 0);
        ASSERT_TRUE(e_->cur_conn->flags & DM_CONN_OJ_LEFT);
        auto *left = static_cast<const DmDllOjSyntax *>(e_->oj_syntax_left);
        ASSERT_NE(left, nullptr);
        // The fragments bring their own keywords and spaces, as nothing is put between them and
        // the table and column names here.
        const std::string built = std::string("select oa.id, ob.v from ") + left->prefix + "oa" +
                                  left->join + "ob" + left->after_table2 + "oa.id" +
                                  left->from_op + "ob.aid" + left->closing + " order by oa.id";
        const std::vector<std::string> expected = {"1,x", "2,NULL", "3,y"};
        EXPECT_EQ(query("select oa.id, ob.v from oa LEFT OUTER JOIN ob ON oa.id = ob.aid "
                        "order by oa.id"), expected);
        EXPECT_EQ(query(built), expected) << built;
    }

    // The layout of SQL_TIMESTAMP_STRUCT, without the ODBC headers.
    struct SQL_TIMESTAMP_STRUCT_VIEW {
        // value() copies sizeof this struct out of the buffer, so order and sizes must match
        // ODBC's: six 2-byte fields and a 4-byte fraction, 16 bytes in all.
        short year;
        unsigned short month, day, hour, minute, second;
        unsigned int fraction;
    };

    test_support::EnvGuard env_;
    std::string ini_;
    // Found by start and null until then; the fixture does not own it.
    DmEngine *e_ = nullptr;
    // The engine writes into these buffers on each fetch, so they stay until the next describe
    // replaces them.
    std::vector<FetchedColumn> columns_;
    int rows_ = 1;
};

} // namespace dm_test
