// Charts in the report writer's tests: the build's chart library started as the runtime starts
// it (its graph files in a folder of the test's, named by IPT), and a report whose format holds a
// chart box, its data as the sample's "Visits per month" chart stores it.
#pragma once

#include <fstream>
#include <string>

#include "foundation/os/chart_library.h"
#include "foundation/test_support.h"
#include "manager/widgets/chart_callbacks.h"
#include "manager/widgets/chart_render.h"
#include "platform/chartlib/chartlib.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_chart.h"

namespace rw_test {

class ChartLibraryOn {
public:
    ChartLibraryOn()
    {
        std::ofstream(graph_files_.file("grafcap")) << "txt\nppm\neps\ngif\n";
        env_.set("IPT", graph_files_.path().c_str());
        sm_chart_support_install();
        chartlib_install();
        sm_chart_lib_reset();
    }
    ~ChartLibraryOn()
    {
        sm_chart_lib_reset();
        chart_lib_loader_install(nullptr, nullptr);
        chart_starter_install(nullptr);
        sm_chart_callbacks_register(nullptr);
        chartlib_log_clear();
    }
    ChartLibraryOn(const ChartLibraryOn &) = delete;
    ChartLibraryOn &operator=(const ChartLibraryOn &) = delete;

private:
    test_support::TempDir graph_files_;
    test_support::EnvGuard env_;
};

// A report "charted" printing one area: a chart box from column 10 to 50 and line 2 to 9 of a
// 60-column screen, nothing else near it.
inline const char *charted_report()
{
    return "screen height=12 width=60\n"
           "  report \"charted\"\n"
           "    format\n"
           "      instance\n"
           "        print area=\"body\"\n"
           "box start_row=2 start_column=10 end_row=9 end_column=50 attrib=0x0007 flags=0x0080\n"
           "  data \"\\x00+\\x00\\x14\\x0aVisits per month\\x00\\x00\\x05\\x06\\x00\\x02\\x00\\x10\\x02=3 5 8 6 9 7\\x00\"\n"
           "box start_row=11 start_column=0 end_row=11 end_column=59 flags=0x0020\n"
           "  edit name \"body\"\n";
}

} // namespace rw_test
