// Key-label records of the message line (see msgline_keys.h).
#include "manager/messages/msgline_keys.h"
#include "manager/messages/sm_msgline.h"

#include <algorithm>
#include <vector>

namespace {

// Labels must be recorded left to right, since each new record drops those starting at or after
// its column; lookups then scan what remains.
struct KeySpot {
    int column;
    LogicalKey key;
    int first;
    int last;
};

bool g_installed = false;
std::vector<KeySpot> g_spots;

} // namespace

void sm_msgline_keys_install(int on)
{
    g_installed = on != 0;
    if (!g_installed)
        g_spots.clear();
}

void sm_msgline_key_spot(int column, LogicalKey key, int first, int last)
{
    // Runs before the installed check, so the region is passed on even when nothing is recorded
    // here.
    sm_msgline_label_region(column, key, last + 1);
    if (!g_installed)
        return;
    // With records at 0, 10 and 20, a new one at 10 leaves 0 and 10.
    std::erase_if(g_spots, [column](const KeySpot &spot) { return spot.column >= column; });
    g_spots.push_back({column, key, first, last});
}

LogicalKey sm_msgline_key_at(int column)
{
    auto it = std::find_if(g_spots.begin(), g_spots.end(), [column](const KeySpot &spot) {
        // Both ends count; if ranges overlap, the earliest record wins.
        return column >= spot.first && column <= spot.last;
    });
    return it == g_spots.end() ? -1 : it->key;
}

void sm_msgline_keys_clear()
{
    g_spots.clear();
}
