// Shared set-up of the transaction-manager tests: the database manager started as vntrun32
// starts it (with the DM messages), a fixture screen of data/screens opened headless from the
// test library, and everything the transaction manager keeps forgotten after each test.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "manager/control/qel_mode.h"
#include "manager/windows/window_stack.h"
#include "screen/screenfile/screen_file.h"
#include "tests/dbms/dm_support.h"
#include "tests/manager/display_support.h"
#include "tm/errors/tm_errors.h"
#include "tm/events/tm_events.h"
#include "tm/images/tm_images.h"
#include "tm/model/tm_model.h"
#include "tm/props/tm_props.h"
#include "tm/trans/tm_trans.h"
#include "tests/foundation/test_support.h"
#include "vnt/dm_bi.h"
#include "vnt/dm_qdb.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_tm.h"

namespace tm_test {

class TmTest : public dm_test::DmTest {
protected:
    void TearDown() override
    {
        // The hooks and models a test with a database may have started.
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        tm_images_reset();
        tm_model_reset();
        tm_qdb_model_reset();
        tm_transactions_reset();
        tm_events_reset();
        tm_errorlog_reset();
        sm_tm_set_debug_hook(nullptr);
        close_screens();
        DmTest::TearDown();
    }

    // Opens a screen of the test library as the current screen.
    void open(const char *name)
    {
        ASSERT_NO_FATAL_FAILURE(open_library());
        ASSERT_EQ(sm_l_form(library_, name), 0) << name;
        ASSERT_NE(sm_cur_screen, nullptr);
    }

    // The test library open on a headless display, no screen opened yet.
    void open_library()
    {
        window_stack_reset();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        pi_set_io_hook(display_test::record_spans);
        kw_lib_install();
        library_ = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library_, 0);
    }

    void close_screens()
    {
        if (!library_)
            return;
        while (sm_top_window)
            sm_close_screen();
        window_stack_reset();
        sm_rmformlist();
        sm_l_close_all();
        pi_set_io_hook(nullptr);
        sm_display_image_reset();
        library_ = 0;
    }

    // A statement's outcome as @dmretcode holds it.
    static int dbms(const std::string &text)
    {
        dm_dbms(text.c_str());
        return static_cast<int>(dm_stvar_lngval(DM_SV_RETCODE, 1));
    }

    // The built-in engine with an empty database "clinic" in the folder, connected as "c" and
    // current.
    void make_clinic_database(const std::string &folder)
    {
        setenv("QDBDIR", (folder + "/").c_str(), 1);
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        ASSERT_EQ(dm_register_engines(dm_engine_table()), 0);
        ASSERT_EQ(dbms("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
        ASSERT_EQ(dbms("WITH CONNECTION sys SQL CREATE DATABASE 'clinic'"), 0);
        ASSERT_EQ(dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dbms("DECLARE CONNECTION c WITH DATABASE = 'clinic'"), 0);
    }

    // That database with a table patient (num INT, family CHAR(20)) holding the rows given
    // ("1, 'Adams'").
    void make_clinic(const std::string &folder, std::initializer_list<const char *> rows)
    {
        ASSERT_NO_FATAL_FAILURE(make_clinic_database(folder));
        ASSERT_EQ(dbms("SQL CREATE TABLE patient (num INT, family CHAR(20))"), 0);
        for (const char *row : rows)
            ASSERT_EQ(dbms(std::string("SQL INSERT INTO patient VALUES (") + row + ")"), 0) << row;
        ASSERT_EQ(dbms("COMMIT"), 0);
    }

    // Starts a transaction on the current screen from "name [root]" and makes it current.
    TmTransaction *start(const char *text)
    {
        TmTransaction *t = sm_tm_get_transaction(text);
        tm_set_current_transaction(t);
        return t;
    }

    int library_ = 0;
};

} // namespace tm_test
