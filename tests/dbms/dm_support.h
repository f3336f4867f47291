// Shared set-up of the database-manager tests: the script-engine fixture (message capture, a
// module folder, "emit(s)"), the DM message class, the database manager started as vntrun32
// starts it, and recording engines to register.
#pragma once

#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_unique.h"
#include "dbms/status/dm_status.h"
#include "screen/field/field_ref.h"
#include "tests/ksl/ksl_support.h"
#include "tests/support/recording_engine.h"
#include "vnt/dm.h"
#include "vnt/sm_options.h"

namespace dm_test {

class DmTest : public ksl_test::KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        const std::string path = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";
        ASSERT_EQ(sm_msgread("DM", 13, MSG_FILENAME, path.c_str()), 0);
        ASSERT_EQ(dm_dbi_init(), 0);
        ASSERT_EQ(dm_dbi_init_2(), 0);
    }

    void TearDown() override
    {
        dm_reset(nullptr);
        recording::Engine::forget_all();
        dm_status_forget_all();
        dm_supreps_forget();
        sm_option(DBI4COMPATIBLE, 0);
        at_var_reset();
        sm_msg_del(13);
        KslTest::TearDown();
    }

    static recording::Engine &engine(int slot = 0) { return recording::Engine::slot(slot); }

    // Registers engine `slot` under the name with one connected connection.
    recording::Engine &connected(const char *name, int slot = 0,
                                 const recording::Setup &setup = recording::Setup())
    {
        recording::Engine &e = engine(slot);
        EXPECT_EQ(e.register_as(name, setup), 0);
        e.connect();
        e.take_log();
        return e;
    }

    // The text of a status variable as a script reads it.
    static std::string at_var(const char *name, int occurrence = 1)
    {
        FieldRef ref;
        fref_init(&ref);
        if (!at_var_ref(&ref, name, occurrence))
            return "<none>";
        return std::string(ref.data, strnlen(ref.data, ref.length));
    }
};

} // namespace dm_test
