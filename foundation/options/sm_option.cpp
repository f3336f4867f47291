// The behaviour option table.
//
// Ninety-two integers with fixed defaults; scripts, setup files and native code change them
// through sm_option. The presentation layer is told when the toolbar and tooltip options change,
// and only when they really change.
#include "vnt/sm_options.h"

#include "foundation/options/option_store.h"
#include "foundation/hooks/pi_hooks.h"

namespace {

constexpr int kDefaults[SM_OPTION_COUNT] = {
    0, 0, 46, 0, 1, 2, 1, 0, 4, 6, 0, 6, 1, 0, 32, 0, 1, 32967, 7, 7, 0, 145, 7, 7, 147, 1,
    1, 1, 16, 15, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 145, 3, 166, 1, 16516, 50, 0, 0, 144, 0, 32832,
    7, 0, 0, 65535, 0, 128, 65535, 0, 131, 0, 2, 1, 0, 1, 1792, 1792, 1792, 0, 0, 1, 5, 0, 250,
    0, 16, 0, 0, 257, 0, 144, 0, 1, 1, 1, 1, 0, 135, 0, 1, 0, 0};

struct OptionTable {
    int values[SM_OPTION_COUNT];
    OptionTable()
    {
        for (int i = 0; i < SM_OPTION_COUNT; i++)
            values[i] = kDefaults[i];
    }
};

OptionTable &option_table()
{
    static OptionTable table;
    return table;
}

} // namespace

extern "C" int sm_option(int index, int value)
{
    if (value == SM_OPTION_QUERY)
        return index < 0 || index >= SM_OPTION_COUNT ? -1 : option_table().values[index];
    return sm_option_store(index, value);
}

int sm_option_store(int index, int value)
{
    if (index < 0 || index >= SM_OPTION_COUNT)
        return -1;
    int &slot = option_table().values[index];
    int previous = slot;
    slot = value;
    if (value != previous && (index == TOOLBAR_DISPLAY || index == TOOLTIP_DISPLAY))
        pi_control(index == TOOLBAR_DISPLAY ? PI_CTL_TOOLBAR_DISPLAY : PI_CTL_TOOLBAR_OPTIONS, value,
                   nullptr);
    return previous;
}

extern "C" void sm_option_reset_defaults(void)
{
    option_table() = OptionTable();
}
