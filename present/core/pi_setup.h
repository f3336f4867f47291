// Start-up of the presentation layer on the installed driver (sm_pi_setup in vnt/pi_driver.h).
#pragma once

// Records per block and record sizes of the menu state's three index tables.
constexpr int PI_MENU_TABLE_BLOCK = 25;
constexpr int PI_MENU_RECORD_SIZE = 6 * static_cast<int>(sizeof(void *));
constexpr int PI_MENU_ITEM_RECORD_SIZE = 4 * static_cast<int>(sizeof(void *));
constexpr int PI_MENU_LINK_RECORD_SIZE = 6 * static_cast<int>(sizeof(void *));

// Frees what start-up built (alias table, index tables, the input queue, the registry) and
// forgets the driver; the hooks are left to whoever installed them. Tests and shut-down.
void pi_setup_reset();

// Test seam: makes the next index-table creations fail (count of creations that succeed first,
// -1 none fails).
void pi_setup_fail_index_table_after(int successes);
