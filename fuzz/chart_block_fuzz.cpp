// Fuzz target for the chart block reader.
//
// The input is read as a chart block, the first byte choosing whether defaults are filled.
// Reading never reads outside the input and always leaves a record; every vector keeps at most
// one element per data set or axis; and the block written from the record reads back into a
// record that writes the same block again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "manager/widgets/chart_record.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<unsigned char> written(SmArea *area)
{
    int length = 0;
    unsigned char *bytes = sm_chart_serialize(area, &length);
    require(bytes != nullptr);
    std::vector<unsigned char> out(bytes, bytes + length);
    sm_ffree(bytes);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 70000)
        return 0;
    static SmScreen *screen = screen_new("fuzz", 24, 80);
    static SmArea *first = area_insert(screen, 1, 1, 10, 40, 7);
    static SmArea *second = area_insert(screen, 11, 1, 20, 40, 7);
    int fill = data[0] & 1;
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<unsigned char> block(data + 1, data + size);
    require(sm_chart_new(first, block.empty() ? nullptr : block.data(), static_cast<int>(block.size()), fill) == 0);
    const SmChart *chart = sm_chart_of(first);
    require(chart && chart->items);
    const ChartItem *table = chart_item_table();
    for (int row = 0; row < kChartItemCount; row++) {
        const ChartValue &value = chart->items->values[static_cast<std::size_t>(row)];
        std::size_t limit = (table[row].flags & CHART_F_DS) ? kChartMaxDataSets : kChartAxes;
        require(value.texts.size() <= limit && value.shorts.size() <= limit);
    }
    std::vector<unsigned char> out = written(first);
    require(sm_chart_new(second, out.data(), static_cast<int>(out.size()), 0) == 0);
    require(written(second) == out);
    return 0;
}
