// The character-mode menu driver: without a presentation driver the installed menu bar becomes
// a one-line window across the top of the display and pull-downs and popups boxed windows.
// Each is a screen generated in memory from the menu's items and run by the field input loop
// in menu mode, so that choosing an item runs its control string like any menu screen.
#pragma once

#include <string>
#include <vector>

#include "manager/menu/menu_records.h"

extern "C" {

// The driver (operation, argument, record); see the operations in charmenu.cpp.
int *sm_charmenu_driver(int operation, int argument, void *record);

} // extern "C"

// Whether a bar screen was made for the current installation.
bool sm_charmenu_has_bar();

// Opens the bar's window again after the bar changed, held off the stack on the lines kept for
// the bar so that it stays in view (the display's flush calls it; nothing while a menu runs).
void sm_charmenu_show_bar();

// The bar's window (held aside or running), null when none.
SmScreen *sm_charmenu_bar_window();

// Whether a window is one of the running menu's windows: the bar, a pull-down or the popup.
bool sm_charmenu_in_chain(const SmScreen *window);

// Frees the bar's window while it is held aside; it opens again at the next flush.
void sm_charmenu_drop_held_bar();

// A character that no item of the running bar takes: when an active item behind the bar's More
// item stands for it, More becomes current and opens and the character is read again in its
// menu, so that typing reaches the items that did not fit. True when it did so.
bool sm_charmenu_more_takes(int key);

// The colour of an inactive menu item made from its field attribute (the behaviour options
// FE_KEEPATTRS, FE_SETATTRS and FE_SWATTRS).
int sm_charmenu_inactive_attribute(int attribute);

// Forgets every cached screen and open level (start-up and tests).
void sm_charmenu_reset();

// The generated image of a menu screen by name for the window opener while a menu is active;
// null when there is none. *size receives its length.
const void *sm_charmenu_image(const char *name, long *size);

// The source text of a menu's screen: horizontal (the bar, `width` columns) or vertical. The
// items shown are appended to *shown (one per field, in field order).
std::string sm_charmenu_source(SmMenu *menu, const MenuInstall *install, bool bar, int width,
                               std::vector<SmMenuItem *> *shown);

// The items of a menu that character mode shows, in order (separators thinned, dead submenus
// and hidden items dropped, the window list in place of its item).
std::vector<SmMenuItem *> sm_charmenu_select(SmMenu *menu, const MenuInstall *install);
