// Blob variables of an engine with blobs: tied to a text field by dm_blob_set_mlt, told to the
// engine (requests 76-79), and the services an engine library drives a transfer with.
#include <cstring>
#include <string>

#include "manager/arrays/array_scroll.h"
#include "screen/stores/scroll_store.h"
#include "tests/dbms/dm_field_screen.h"
#include "tests/dbms/dm_support.h"
#include "tests/manager/display_support.h"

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

    // The engine going releases the chunks and the variable.
    e.take_log();
    dm_reset("rec");
    EXPECT_EQ(e.take_log(), "rec:3 conn=default_conn cursor=default_cursor1|rec:79|rec:79|rec:78|rec:1");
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
    window_stack_reset();
    sm_display_set_size(24, 80);
    sm_display_image_reset();
    SmScreen *s = screen_new(nullptr, 24, 80);
    ASSERT_EQ(screen_elements_reserve(s, 10), 0);
    SmWidget *memo = widget_new(s, 1, 8, 2, 5, 1, 0, 60, WT_FIELD);
    ASSERT_NE(memo, nullptr);
    for (int i = 0; i < 8; i++)
        memo->first[i].bits[1] |= ATTR1_WRAP;
    ASSERT_EQ(edit_set_str(memo, 1, "memo"), 0);
    // A scrolling array: field 1, up to 20 occurrences of 60 characters.
    unsigned char lengths[8] = {0, 1, 0, 20, 1, 0, 60, 0};
    ASSERT_EQ(screen_read_lengths(s, lengths, sizeof lengths, 1), 0);
    std::string image = display_test::screen_image(s);
    screen_free(s);
    ASSERT_EQ(sm_formlist_add("memoform", image.data(), static_cast<long>(image.size())), 0);
    ASSERT_EQ(sm_r_form("memoform"), 0);
    std::string text;
    for (int i = 0; text.size() < 300; i++)
        text += "word" + std::to_string(i % 10) + " ";
    text.resize(299);
    text += "z";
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
    while (sm_top_window)
        sm_close_screen();
    window_stack_reset();
    sm_rmformlist();
    sm_display_image_reset();
}

} // namespace
} // namespace dm_test
