// The screen fixture of the fetch and sub-command tests: the test screen tdbfetch (compiled
// from data/screens) opened headless over the database manager and a recording engine.
#pragma once

#include <cstdlib>
#include <string>

#include "screen/screenfile/screen_file.h"
#include "tests/dbms/dm_support.h"
#include "tests/manager/display_support.h"
#include "tests/support/recording_rows.h"
#include "vnt/sm_field.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"

namespace dm_test {

class DmScreenTest : public DmTest {
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        window_stack_reset();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        pi_set_io_hook(display_test::record_spans);
        library_ = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library_, 0);
        ASSERT_EQ(sm_l_form(library_, "tdbfetch"), 0);
    }

    void TearDown() override
    {
        while (sm_top_window)
            sm_close_screen();
        window_stack_reset();
        sm_rmformlist();
        sm_l_close_all();
        pi_set_io_hook(nullptr);
        sm_display_image_reset();
        dm_set_max_rows_per_fetch(1000);
        DmTest::TearDown();
    }

    static std::string field(const char *name, int occurrence = 1)
    {
        char buffer[512] = {};
        sm_i_getfield(buffer, name, occurrence);
        return buffer;
    }

    // Occurrences first..last of an array joined with ",".
    static std::string column(const char *name, int first = 1, int last = 10)
    {
        std::string out;
        for (int k = first; k <= last; k++)
            out += (k == first ? "" : ",") + field(name, k);
        return out;
    }

    static std::string range(int first, int last)
    {
        std::string out;
        for (int k = first; k <= last; k++)
            out += (k == first ? "" : ",") + std::to_string(k);
        return out;
    }

    // An engine that fetches many rows per request.
    static recording::Setup multi_row()
    {
        recording::Setup setup;
        setup.caps = DM_CAP_MULTI_ROW_FETCH;
        return setup;
    }

    // Runs a statement as the script statement does; its outcome as @dmretcode holds it.
    int dbms(const std::string &text)
    {
        dm_dbms(text.c_str());
        return std::atoi(at_var("@dmretcode").c_str());
    }

    // A declared and executed cursor over the set.
    int query(recording::Engine &e, recording::ResultSet &set, const char *cursor = "c1")
    {
        set.install(e);
        int status = dbms(std::string("DECLARE CURSOR ") + cursor + " FOR SELECT * FROM t");
        if (status)
            return status;
        return dbms(std::string("EXECUTE ") + cursor);
    }

    int library_ = 0;
};

} // namespace dm_test
