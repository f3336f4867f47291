// A clean presentation layer for each test: no driver, no hooks, empty queue and registry;
// the recording driver installed when a test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/pi_keys.h"
#include "present/pi_setup.h"
#include "present/record/pi_record.h"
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
