// The report viewer's tests: the report writer's own library opened (its screens and menu
// scripts), the menu manager installed, the viewer started as the report writer starts it in a
// terminal, and metafiles written by the metafile driver as fixtures.
#pragma once

#include <filesystem>

#include "manager/menu/menu_records.h"
#include "manager/windows/window_stack.h"
#include "report/viewer/rw_viewer.h"
#include "screen/objects/sm_screen.h"
#include "screen/screenfile/screen_file.h"
#include "tests/report/output_support.h"
#include "vnt/sm_field.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_rules.h"

namespace rw_test {

class RwViewerTest : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        kw_lib_install();
        // The control loop's start-up installs the reader of control strings.
        previous_reader_ = screen_read_hook_set(screen_ctrl_strings_hook, SCREEN_HOOK_CTRLSTR);
        library_ = sm_l_open((std::string(VNT_TEST_BINARY_DIR) + "/data/report/vntrw4.lib").c_str());
        ASSERT_GE(library_, 0);
        mn_manager_reset();
        previous_menu_hook_ = sm_menu_hook_set(sm_menu_manager);
        rw_view_startup();
        rw_viewer_functions_install();
    }
    void TearDown() override
    {
        while (sm_top_window)
            sm_close_screen();
        // The updates and page keys the viewer pushed back are no later test's input.
        while (sm_keyhit(0))
            sm_getkey();
        rw_view_shutdown();
        rw_print_settings() = RwPrintSettings{};
        rw_browser() = RwBrowser{};
        mn_manager_reset();
        sm_menu_hook_set(previous_menu_hook_);
        screen_read_hook_set(previous_reader_, SCREEN_HOOK_CTRLSTR);
        if (library_ >= 0)
            sm_l_close(library_);
        OutputTest::TearDown();
    }

    // A metafile of `pages` pages, each with its number as text, written by the metafile driver.
    std::string write_pages(const std::string &name, int pages)
    {
        const std::string path = dir_.file(name);
        const RwHandle device = open_device("rwmetafile", path);
        EXPECT_NE(device, 0u);
        RwLayout layout = session_layout(device);
        for (int page = 1; page <= pages; page++) {
            Line line({text_item(layout, 0, 10, "Page " + std::to_string(page))});
            put_lines(device, layout, {&line});
            if (page < pages)
                rw_device_eject(device);
        }
        rw_device_release(device);
        return path;
    }

    static int active(const char *menu, const char *item)
    {
        return sm_n_mnitem_get_int(MNL_APPLIC, kRwViewerMenus, menu, item, MNI_ACTIVE);
    }

    SmMenuHook previous_menu_hook_ = nullptr;
    ScreenRecordHook previous_reader_ = nullptr;
    int library_ = -1;
};

} // namespace rw_test
