// Splitters: a screen divides its window into panes, each showing another form (opened as a
// sibling window) or a nested splitter. The module keeps a screen's splitter frames (extension
// 30, in file order), reads and writes them with the screen file, opens and reloads the pane
// forms, finds frames and panes by name and walks them. Everything is reached through the
// splitter hook, which a presentation layer may chain in front of its own handling.
#pragma once

#include "property/handlers/pr_splitter.h"

// The module's hook: codes 1-8 and 10-12 from the screen manager and the property layer, 105
// to free a nested splitter.
int sm_splitter_hook(int code, long argument, void *data);
// Installs sm_splitter_hook when no splitter hook is there; 1 when installed, else 0.
int sm_splitter_install();

// The screen's splitter list (extension 30), made when make is set; null when there is none
// or memory runs out.
SplitList *sm_splitter_list(SmScreen *screen, bool make);
// Frees a frame: its nested frames through the hook, its pane forms closed, its records.
void sm_splitter_free(SplitFrame *frame, long argument);
// Links nested frames to their panes and, with open, opens the pane forms. 0, or -1 when the
// screen's list is empty.
int sm_splitter_open_panes(int open, SmScreen *screen);
// Reopens the form a pane names (its shown form closed first).
int sm_splitter_reload_pane(SplitPane *pane);
