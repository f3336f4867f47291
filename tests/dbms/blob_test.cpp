// Blob variables of an engine with blobs: tied to a text field by dm_blob_set_mlt, told to the
// engine (requests 76-79), and the services an engine library drives a transfer with.
#include <cstring>
#include <string>

#include "tests/dbms/dm_memo_form.h"
#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

class DmBlobTest : public DmTest {
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        dm_handler_statement(DM_H_RETVAR, "rc");
    }
    static long run_statement(const char *text)
    {
        dm_dbms_noexp(text);
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    }
};

TEST_F(DmBlobTest, BlobVariablesAndTheirServices)
{
    recording::Engine &e = connected("rec");
    EXPECT_EQ(dm_blob_set_mlt("memo", "pic"), -1) << "an engine without blobs";
    e.record->blob_width = 128;
    EXPECT_EQ(dm_blob_set_mlt("pic", "pic"), -1);
    EXPECT_EQ(dm_blob_set_mlt("", "pic"), -1);
    EXPECT_EQ(dm_blob_set_mlt("memo", "pic[x]"), DM_BAD_ARGS);
    EXPECT_EQ(dm_blob_set_mlt("memo", "pic[32768]"), DM_BAD_ARGS) << "past the occurrence limit";
    EXPECT_EQ(dm_blob_set_mlt("memo", "pic[10000000000000012]"), DM_BAD_ARGS) << "past an int";
    EXPECT_EQ(e.take_log(), "");
    ASSERT_EQ(dm_blob_set_mlt("memo", "pic[2]"), 0);
    EXPECT_EQ(e.take_log(), "rec:76 conn=default_conn");
    char name[40] = {};
    EXPECT_EQ(dm_blob_select(1, name), 3);
    EXPECT_STREQ(name, "pic");
    EXPECT_EQ(dm_blob_set_mlt("memo2", "pic"), 0) << "the same variable again";
    EXPECT_EQ(e.take_log(), "");

    // A chunk per occurrence, made once; the current occurrence only where one exists.
    EXPECT_EQ(dm_blob_occurrence(2, 1), 0) << "no chunk yet";
    EXPECT_EQ(dm_blob_make_chunk(3), DM_BAD_ARGS);
    EXPECT_EQ(dm_blob_make_chunk(1), 0);
    EXPECT_EQ(dm_blob_make_chunk(1), 0);
    EXPECT_EQ(e.take_log(), "rec:77 conn=default_conn");
    EXPECT_EQ(dm_blob_current_chunk(), nullptr);
    EXPECT_EQ(dm_blob_occurrence(2, 1), 1);
    DmBlobChunk *chunk = dm_blob_current_chunk();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(dm_blob_data_pointer(2, chunk->buffer), chunk->buffer);
    EXPECT_EQ(dm_blob_data_length(2, 17), 17);
    EXPECT_EQ(dm_blob_call_filter(99), -2);
    EXPECT_EQ(dm_blob_call_filter(3), 0);
    // Selecting by name: unknown names refused, an empty one clears the selection.
    EXPECT_EQ(dm_blob_select(2, const_cast<char *>("other")), -1);
    EXPECT_EQ(dm_blob_select(2, const_cast<char *>("")), 0);
    EXPECT_EQ(dm_blob_current(), nullptr);
    EXPECT_EQ(dm_blob_call_filter(3), -1);
    EXPECT_EQ(dm_blob_data_pointer(1, nullptr), nullptr);
    EXPECT_EQ(dm_blob_select(2, const_cast<char *>("pic")), 3);
    EXPECT_EQ(dm_blob_occurrence(1, 0), 1);

    // A blob variable binds through request 75; inside a "##" join it is refused.
    ASSERT_EQ(run_statement("DECLARE CURSOR k FOR insert into t values (:a)"), 0);
    e.take_log();
    EXPECT_EQ(run_statement("EXECUTE k USING pic[2]"), 0);
    EXPECT_EQ(e.take_log(), "rec:77 conn=default_conn cursor=k|rec:75 conn=default_conn cursor=k|"
                            "rec:26 conn=default_conn cursor=k|rec:27 conn=default_conn cursor=k");
    EXPECT_EQ(run_statement("EXECUTE k USING 'x' ## pic"), SM_MISMATCH);

    // The engine going releases the chunks and the variable, then closes its connection.
    e.take_log();
    dm_reset("rec");
    EXPECT_EQ(e.take_log(), "rec:79 conn=default_conn cursor=k|rec:79 conn=default_conn cursor=k|"
                            "rec:78 conn=default_conn cursor=k|rec:3 conn=default_conn cursor=|rec:1");
}

} // namespace
} // namespace dm_test

namespace dm_test {
namespace {

// The multi-line-text filter reads a word-wrapped array of an open form in chunks of the
// engine's blob width.
TEST_F(DmBlobTest, AWrappedFieldIsReadInChunks)
{
    recording::Engine &e = connected("rec");
    e.record->blob_width = 128;
    open_memo_form();
    if (HasFatalFailure())
        return;
    std::string text = memo_text(300);
    ASSERT_EQ(sm_n_ww_write("memo", text.c_str(), 0), 300);
    ASSERT_EQ(sm_n_ww_length("memo"), 300);

    ASSERT_EQ(dm_blob_set_mlt("memo", "pic"), 0);
    ASSERT_EQ(dm_blob_make_chunk(1), 0);
    ASSERT_EQ(dm_blob_occurrence(2, 1), 1);
    char *buffer = dm_blob_current_chunk()->buffer;
    dm_blob_data_pointer(2, buffer);
    EXPECT_EQ(dm_blob_call_filter(8), -5) << "the field has text";
    EXPECT_EQ(dm_blob_call_filter(5), 0);
    std::string read;
    for (int expected : {0, 0, -3}) {
        EXPECT_EQ(dm_blob_call_filter(6), expected);
        read.append(buffer, static_cast<size_t>(dm_blob_data_length(1, 0)));
    }
    EXPECT_EQ(dm_blob_data_length(1, 0), 44);
    EXPECT_EQ(read, text);
    EXPECT_EQ(dm_blob_call_filter(7), 0);
    EXPECT_EQ(dm_blob_call_filter(14), 0);
    EXPECT_EQ(dm_blob_data_length(1, 0), 300);
    // Writing: the field is cleared, then the chunks are appended.
    EXPECT_EQ(dm_blob_call_filter(1), 0);
    EXPECT_EQ(dm_blob_call_filter(8), -4) << "cleared";
    std::memcpy(buffer, "hello world", 11);
    dm_blob_data_length(2, 11);
    EXPECT_EQ(dm_blob_call_filter(2), 0);
    EXPECT_EQ(sm_n_ww_length("memo"), 11);
    close_memo_form();
}

} // namespace
} // namespace dm_test
