// Connecting the MS-Windows layer: the driver entry and state are installed once, the
// error-print hook on every call, and a name given by the application settles the ini file.
#include <gtest/gtest.h>

#include <string>

#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_setup.h"
#include "present/core/pi_globals.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_mswin.h"
#include "vnt/sm_startup.h"

namespace {

class MwSetup : public ::testing::Test {
protected:
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }
    static void forget()
    {
        pi_set_driver(nullptr);
        pi_set_driver_state(nullptr);
        sm_err_print_hook(nullptr);
        sm_set_ini_file_name(nullptr);
        wc_globals_reset();
    }
};

TEST_F(MwSetup, FirstCallInstallsDriverStateAndIniName)
{
    sm_pi_mw_setup("apps/ward.cfg");
    EXPECT_EQ(pi_get_driver(), &wc_driver);
    EXPECT_EQ(pi_get_driver_state(), wc_globals());
    EXPECT_EQ(wc_globals()->pi_globals, pi_globals());
    ASSERT_NE(wc_globals()->app_name, nullptr);
    EXPECT_STREQ(wc_globals()->app_name, "apps/ward");
    EXPECT_STREQ(wc_globals()->ini_path, "apps/ward.cfg");
    EXPECT_STREQ(sm_ini_file_name(), "apps/ward.cfg");

    // A second call keeps the first state and ini file; only the error hook comes again.
    sm_err_print_hook(nullptr);
    sm_pi_mw_setup("other");
    EXPECT_STREQ(wc_globals()->ini_path, "apps/ward.cfg");
    EXPECT_EQ(sm_err_print_hook(nullptr), &wc_err_print_hook);
}

TEST_F(MwSetup, IniExtensionAddedOnlyWhenMissing)
{
    EXPECT_EQ(wc_set_ini_name("clinic"), 0);
    EXPECT_STREQ(wc_globals()->app_name, "clinic");
    EXPECT_STREQ(wc_globals()->ini_path, "clinic.ini");
    EXPECT_EQ(wc_set_ini_name(""), -1);
    EXPECT_STREQ(wc_globals()->ini_path, "clinic.ini");
}

TEST_F(MwSetup, EmptyNameLeavesTheIniFileUnset)
{
    sm_pi_mw_setup("");
    EXPECT_EQ(pi_get_driver(), &wc_driver);
    EXPECT_EQ(wc_globals()->app_name, nullptr);
    EXPECT_EQ(wc_globals()->ini_path, nullptr);
    EXPECT_STREQ(sm_ini_file_name(), "vanr4w32.ini");
}

TEST_F(MwSetup, ErrorTextsWaitForTheOutputWindow)
{
    sm_pi_mw_setup("");
    sm_err_print("Cannot open ", 0);
    sm_err_print("", 0);
    sm_err_print(nullptr, 0);
    sm_err_print("form.scr", 1);
    EXPECT_STREQ(wc_output_deferred(), "Cannot open form.scr\n");
}

} // namespace
