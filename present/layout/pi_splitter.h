// Splitters on the window system: each presented splitter frame gets a small record, and the
// driver is asked to create, build, lay out and destroy the splitter windows at the right
// moments. The layer answers the screen manager's splitter events by putting its own hook in
// front of the splitter module's; every other code goes on to the module.
#pragma once

#include "present/core/pi_ext.h"

struct SplitFrame;

// Splitter hook codes the layer answers.
enum PiSplitterCode : int {
    PI_SPLIT_FORM_OPENED = 200,   // a form's window exists with its widgets; data the form
    PI_SPLIT_HIT = 204,           // which pane lies at a position; data the hit record
    PI_SPLIT_FORM_PLACED = 205,   // a form's placement was applied; data the form
    PI_SPLIT_SIZES_UPDATE = 206,  // pane sizes are wanted; data the frame
    PI_SPLIT_SIZES_STORED = 207,  // stored sizes are to be applied; data the frame
    PI_SPLIT_CREATED = 208,       // a frame was made; data the frame
    PI_SPLIT_FREED = 209,         // a frame goes away; argument keep, data the frame
};

// The presentation record of a splitter frame (record class PI_REC_SPLIT in the frame's chain).
struct PiSplit {
    ExtRecord ext;
    void *driver_object; // the driver's splitter window object
    SplitFrame *splitter;
    void *form;          // the form of the frame's screen
};

// Puts pi_splitter_hook in front of the splitter module's hook (installing the module's first
// when there is none). A second call changes nothing.
void pi_splitter_install();
// Puts the kept hook back (shut-down, tests).
void pi_splitter_uninstall();
int pi_splitter_hook(int code, long argument, void *data);

// 0, or the failure of the first frame that could not be built (-1 out of memory or refused).
int pi_splitter_build(void *form, SplitFrame *splitter);
void pi_splitter_release(SplitFrame *splitter, int keep);
// The presentation record of a frame, or null.
PiSplit *pi_split_of(SplitFrame *splitter);
