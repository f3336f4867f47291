// Splitter frames (kind 17) and their panes (kind 18): the records the splitter module builds
// and the property handlers it answers property requests with. The property classes of kinds
// 17 and 18 reach those handlers only through the splitter hook (requests 6 and 7).
#pragma once

#include "property/core/pr_request.h"
#include "screen/objects/sm_screen.h"

struct SplitPane;

struct SplitFrame {
    SmObjHead head; // kind 17, owner = the frameset screen
    int word;
    int rows;
    int cols;
    SplitPane *parent_pane; // the pane holding this frame when nested, else null
    SplitPane *panes;       // rows * cols panes, row after row
    SplitPane **row_starts; // rows pointers into panes
    SplitFrame *next;       // next frame of the screen's splitter list
};

struct SplitPane {
    SmObjHead head;       // kind 18, owner = the frame's owner
    SplitFrame *frame;
    void *content;        // the screen shown, or a nested frame; null when empty
};

// Extension 30 on a screen with splitters: its frames in file order.
constexpr int EXT_SPLIT_LIST = 30;
struct SplitList {
    ExtRecord ext;
    SplitFrame *first;
};

// Extension 31 on a screen shown in a pane.
constexpr int EXT_SPLIT_ATTACH = 31;
struct SplitAttachment {
    ExtRecord ext;
    SplitPane *pane;
};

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
