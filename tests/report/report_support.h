// Shared set-up of the report writer's tests: the runtime's messages with every message shown
// recorded together with the quiet-error prefix it was shown under, the property system with the
// built-in and report sets registered, screens built with the object API and opened through the
// real window opener (tests/manager/display_support.h), and everything the writer keeps
// forgotten after each test.
#pragma once

#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/messages/msg_state.h"
#include "property/core/pr_shared.h"
#include "runtime/startup/startup_internal.h"
#include "report/core/rw_core.h"
#include "report/errors/rw_errors.h"
#include "report/props/rw_props.h"
#include "report/run/rw_run.h"
#include "report/services/rw_services.h"
#include "report/wizard/rw_wizard.h"
#include "screen/objects/obj_ids.h"
#include "tests/manager/display_support.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_startup.h"

namespace rw_test {

struct Shown {
    std::string prefix;
    std::string text;
};

inline std::vector<Shown> &shown()
{
    static std::vector<Shown> list;
    return list;
}

inline int record_message(const char *text, int number)
{
    shown().push_back(Shown{msg_quiet_prefix(), text ? text : sm_msg_get(number)});
    return 1;
}

// The lines of a composed message ("%N" between them).
inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find("%N"); at != std::string::npos; at = text.find("%N", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

class ReportTest : public display_test::DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        const std::string path = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";
        ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME, path.c_str()), 0);
        previous_hook_ = sm_set_msg_hook(record_message);
        shown().clear();
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        ASSERT_EQ(rw_prop_register(), 0);
    }

    void TearDown() override
    {
        rw_errors_forget();
        rw_detail_names_reset();
        rw_handles_reset();
        rw_carry_reset();
        rw_wizard_reset();
        rw_app_props_reset();
        rw_library_number_set(-1);
        sm_rw_set_ctrl_hook(nullptr);
        sm_db_hook_forget();
        sm_set_msg_hook(previous_hook_);
        DisplayFixture::TearDown();
        pr_props_reset();
        sm_install_forget_all();
        sm_msg_del(8);
    }

    static int id_of(void *object) { return pr_obj_id(0, object); }

    SmMsgErrorHook previous_hook_ = nullptr;
};

} // namespace rw_test
