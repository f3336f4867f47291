// A clean presentation layer for each test: no driver, no hooks, empty queue and registry;
// the recording driver installed when a test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "present/input/pi_keys.h"
#include "present/core/pi_setup.h"
#include "present/record/pi_record.h"
#include "manager/windows/window_stack.h"
#include "present/objects/pi_form.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_hooks.h"

class PresentTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    static void clean()
    {
        pi_setup_reset(); // gives the alias values back to the driver first
        pi_record_uninstall();
        pi_set_control_hook(nullptr);
        pi_set_io_hook(nullptr);
        pi_mark_keys_set_up(0);
    }

    // The recording driver installed and the layer started on it.
    static void start_recording()
    {
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        pi_record_clear_log();
    }

    // The log lines that begin with a name.
    static std::vector<std::string> lines_of(const std::string &name)
    {
        std::vector<std::string> found;
        for (const std::string &line : pi_record_log())
            if (line.rfind(name + " ", 0) == 0)
                found.push_back(line);
        return found;
    }
};

// A screen made with the object model, freed with everything on it.
struct ScreenDeleter {
    void operator()(SmScreen *screen) const { screen_free(screen); }
};
using ScreenPtr = std::unique_ptr<SmScreen, ScreenDeleter>;

// A screen made current, with room for 30 fields and a form record of 8 by 16 pixel cells, on
// the recording driver.
class PresentFormTest : public PresentTest {
protected:
    ScreenPtr screen;
    PiForm *form = nullptr;
    SmScreen *saved_current = nullptr;

    explicit PresentFormTest(const char *name) : screen(screen_new(name, 20, 78)) {}

    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        saved_current = sm_cur_screen;
        sm_cur_screen = screen.get();
        ASSERT_EQ(screen_elements_reserve(screen.get(), 30), 0);
        form = pi_form_new(screen.get());
        ASSERT_NE(form, nullptr);
        form->cell_width = 8;
        form->cell_height = 16;
    }
    void TearDown() override
    {
        sm_cur_screen = saved_current;
        PresentTest::TearDown();
    }
};
