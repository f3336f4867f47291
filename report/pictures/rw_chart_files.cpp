// Charts in reports travel as files: when the item is made the chart is saved in the chart
// library's own format ("daveveraR") into a temporary ".v" file, and each driver converts that
// dump into what it embeds (Encapsulated PostScript, a Windows metafile). A save or conversion
// that fails leaves a name pointing at a missing or empty file, which the drivers embed as
// nothing.
#include "report/pictures/rw_pictures.h"

#include <cstring>
#include <string>

#include "screen/objects/sm_screen.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr const char *kChartOwnDevice = "daveveraR";

// A new temporary file name with that suffix (".v"), or null.
char *temporary_name(const char *suffix)
{
    char buffer[1024];
    const char *name = sm_tmpnam_suffix(buffer, sizeof buffer, suffix);
    return name ? sm_strdup(name) : nullptr;
}

} // namespace

RwFileContent *rw_chart_dump(void *object)
{
    char *name = temporary_name(".v");
    if (!name)
        return nullptr;
    auto *content = static_cast<RwFileContent *>(sm_zalloc(sizeof(RwFileContent)));
    if (!content) {
        std::remove(name);
        sm_ffree(name);
        return nullptr;
    }
    // The name is kept whether or not the save worked: the drivers then find nothing to embed.
    sm_chart_dump(static_cast<SmArea *>(object), name, kChartOwnDevice);
    content->name = name;
    return content;
}

void rw_chart_convert(char **file_name, int target)
{
    if (!file_name)
        return;
    const char *device = target == RW_CHART_WMF ? "wmf" : "eps";
    const std::string suffix = std::string(".") + device;
    char *converted = temporary_name(suffix.c_str());
    // A failed conversion leaves the empty temporary file, which embeds as nothing.
    if (converted && *file_name)
        sm_chart_convert(*file_name, kChartOwnDevice, converted, device);
    if (*file_name) {
        std::remove(*file_name);
        sm_ffree(*file_name);
    }
    *file_name = converted;
}
