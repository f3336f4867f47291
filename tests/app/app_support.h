// Shared by the application-function tests: the script engine's set-up (messages, a search
// path for modules, the recording "emit(s)" function), a current screen with an array "names"
// and the fields the idle timers read, and the application's functions installed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/functions/app_functions.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_field.h"

namespace app_test {

class AppTest : public ksl_test::KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        screen_ = screen_new("appform", 24, 80);
        ASSERT_NE(screen_, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen_, 20), 0);
        add_field(1, 8, 0, 60, "names"); // fields 1-8
        // Names hold 31 characters: the message timer's interval is named with its first 31.
        const char *timer_fields[] = {"global_timeout_flag", "global_timeout_interval",
                                      "global_timeout_messages_flag", "global_timeout_messages_interva"};
        for (int i = 0; i < 4; i++)
            add_field(9 + i, 1, 9 + i, 10, timer_fields[i]);
        sm_cur_screen = screen_;
        app_install_forget();
        app_install_functions();
    }
    void TearDown() override
    {
        app_screen_services(nullptr);
        app_install_forget();
        sm_cur_screen = nullptr;
        screen_free(screen_);
        KslTest::TearDown();
    }

    void add_field(int field, int count, int row, int length, const char *name)
    {
        SmWidget *widget = widget_new(screen_, field, count, row, 1, 1, 0, length, 0);
        ASSERT_NE(widget, nullptr);
        ASSERT_EQ(edit_set_str(widget, 1, name), 0);
    }

    // An occurrence of "names"; the first n joined with "|".
    static std::string occurrence(int i)
    {
        char buffer[256] = {};
        sm_i_getfield(buffer, "names", i);
        return buffer;
    }
    static std::string names(int n)
    {
        std::string out;
        for (int i = 1; i <= n; i++)
            out += (i > 1 ? "|" : "") + occurrence(i);
        return out;
    }

    SmScreen *screen_ = nullptr;
};

} // namespace app_test
