// Shared set-up of the script-engine tests: a temporary directory on the search path for module
// files, the runtime's message texts, a native function "emit(s)" that records what KSL
// programs compute, and the messages the runtime shows.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "runtime/startup/startup_internal.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_engine.h"
#include "ksl/modules/ksl_module.h"
#include "ksl/source/ksl_script.h"
#include "tests/foundation/test_support.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace ksl_test {

inline std::vector<std::string> &emitted()
{
    static std::vector<std::string> values;
    return values;
}

inline std::vector<std::string> &shown()
{
    static std::vector<std::string> texts;
    return texts;
}

inline int emit(const char *text)
{
    emitted().push_back(text ? text : "(null)");
    return 0;
}

inline int record_message(const char *text, int number)
{
    shown().push_back(text ? text : sm_msg_get(number));
    return 1;
}

inline std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : "|") + item;
    return out;
}

class KslTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";
        ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME, path.c_str()), 0) << path;
        settings_.set(SM_OS_PATH, dir_.path());
        emitted().clear();
        shown().clear();
        previous_hook_ = sm_set_msg_hook(record_message);
        install({"emit(s)", SM_FUNC(emit), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0});
    }

    void TearDown() override
    {
        for (const std::string &name : kept_)
            sm_kslunload(name.c_str());
        EXPECT_EQ(ksl_current_frame(), nullptr);
        ksl_globals_clear(); // globals otherwise live on into the next test
        sm_db_hook_forget();
        sm_set_msg_hook(previous_hook_);
        sm_install_forget_all();
        sm_msg_del(8);
    }

    static void install(FuncEntry entry, int kind = SM_LIST_PROTO)
    {
        int count = 1;
        sm_install(kind, &entry, &count);
    }

    // A KSL text module along the search path.
    void module(const std::string &name, const std::string &text)
    {
        std::ofstream out(dir_.file(name + ".ksl"), std::ios::binary);
        out << text;
    }

    // Makes a module public for the test (unloaded afterwards).
    int make_public(const std::string &name)
    {
        kept_.push_back(name);
        return sm_kslpublic(name.c_str());
    }

    int load(const std::string &name)
    {
        kept_.push_back(name);
        return sm_kslload(name.c_str());
    }

    static std::string out() { return joined(emitted()); }
    static std::string messages() { return joined(shown()); }

    test_support::TempDir dir_;
    test_support::Settings settings_;
    std::vector<std::string> kept_;
    SmMsgErrorHook previous_hook_ = nullptr;
};

} // namespace ksl_test
