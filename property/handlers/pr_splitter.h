// Splitter frames (kind 17) and their panes (kind 18): the records the splitter module builds
// and the property handlers it answers property requests with. The property classes of kinds
// 17 and 18 reach those handlers only through the splitter hook (requests 6 and 7).
#pragma once

#include "property/core/pr_request.h"
#include "screen/objects/sm_screen.h"
#include "screen/objects/split_model.h"

// Splitter hook requests of the property classes.
enum {
    SPLIT_HOOK_PROP_GET = 6,
    SPLIT_HOOK_PROP_SET = 7,
    SPLIT_HOOK_PANE_FORM = 8,
    SPLIT_HOOK_SIZES_UPDATE = 206,
    SPLIT_HOOK_SIZES_STORED = 207,
    SPLIT_HOOK_LAYOUT_DONE = 208,
    SPLIT_HOOK_LAYOUT_CHANGING = 209,
};

// The handlers the splitter module answers requests 6 and 7 with.
int pr_splitter_prop_get(PropRequest *request);
int pr_splitter_prop_set(PropRequest *request);
// The forwarders of the built-in set: ask the splitter hook; PR_E_PROP without one.
int pr_splitter_forward_get(PropRequest *request);
int pr_splitter_forward_set(PropRequest *request);
// The pane in row and column (0-based), null outside the table.
SplitPane *split_frame_pane(SplitFrame *frame, int row, int col);
