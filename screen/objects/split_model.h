// The records of splitter frames (kind 17) and their panes (kind 18) as a screen holds them:
// the splitter module builds them from the screen's records, the source printer lists them.
#pragma once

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
