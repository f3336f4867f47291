// Option menus and combo boxes on a window system: the driver shows them as native combo
// boxes. The open and selected state of each such widget lives in its PiArray's flags; the
// user's clicks on the drop-down become keys and packets for the screen manager, the driver
// asks for the item list here, and the exported sm_upd_select family rebuilds a widget's list.
#pragma once

#include <cstdint>

struct PiArray;
struct PiObject;
struct SmElement;
struct SmScreen;

// Option-menu bits of PiArray::flags.
enum : std::uint32_t {
    PI_OPTMENU_OPEN = 0x08,      // the drop-down list is open
    PI_OPTMENU_PENDING = 0x10,   // a selection is queued and not yet consumed
    PI_OPTMENU_LIST_SENT = 0x20, // the driver holds a valid item list
};

// The item list handed to the driver, which frees it (and not the texts, which stay the
// list's).
struct PiOptItemList {
    char **items;
    std::int32_t zero;
    std::int32_t count;
};

// Control requests 1802 (1 open, 0 close), 1803 (1-based item) and 1808.
int pi_optmenu_show_list(int open, SmElement *element);
int pi_optmenu_select(int item, SmElement *element);
void pi_optmenu_mark_selected(SmElement *element);

// For the driver: the drop-down button pressed (1) or released (0); an item chosen; the list.
int pi_optmenu_dropdown(PiObject *object, int pressed);
int pi_optmenu_selected(PiObject *object);
int pi_optmenu_exit_key(PiObject *object);
PiOptItemList *pi_optmenu_item_list(PiArray *array, int mode);
int pi_optmenu_selection_pending(PiObject *object);
// Packet 4138 for an option menu's element; -2 without a screen, -1 when the queue is full.
int pi_put_pkt_4138(PiObject *object);

// Fills the key filter's slot of packet 4138 and installs the script functions.
void pi_optmenu_install();

extern "C" {
int sm_upd_select(int field_no);
int sm_e_upd_select(const char *name, int element);
int sm_n_upd_select(const char *name);
}
