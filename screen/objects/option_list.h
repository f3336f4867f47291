// The item list of an option menu or combo box as the widget keeps it: where its items come
// from (the list-source edit, 87) and the list itself (extension 262). The screen manager builds
// and drops the list and handles its keys (manager/widgets/option_menu.h).
#pragma once

#include <string>

#include "screen/objects/sm_screen.h"

enum : int {
    OPT_SOURCE_AT_OPEN = 0,
    OPT_SOURCE_AT_POPUP = 1,
    OPT_SOURCE_FIXED = 2,
    OPT_SOURCE_OCCURRENCES = 3,
};

// The widget's list-source edit (87) as stored: {mode, visible lines, source screen name}, the
// name up to its first NUL; `present` is false when the widget has none.
struct OptListSource {
    bool present = false;
    int mode = 0;
    int lines = 0;
    std::string screen;
};
OptListSource sm_optmnu_list_source(const SmWidget *widget);

// Extension 262 of an option menu or combo box.
struct OptionList {
    ExtRecord ext;
    int count;    // items in use
    int source;   // OPT_SOURCE_*
    int lines;    // lines the list shows, 0 as many as items
    char **items; // count owned texts (sm_fmalloc), item n at n - 1
    int capacity; // slots of items
    bool stale;   // rebuild before the next use
};
