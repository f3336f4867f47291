// Shared by the modules of configuration management: the handle check, the module's message
// and title buffers, and the one place that calls the source-control routine.
#pragma once

#include "vnt/sm_cm.h"

// True for a live handle. A dead or foreign handle is a caller's mistake: the calls refuse it
// with their failure value instead of stopping the program.
bool cm_valid(const CM *cm);

// The message and title buffers shared by the status-form calls (CM_MESSAGE_SIZE and
// CM_TITLE_SIZE bytes), and their clearing before a call.
char *cm_module_message();
char *cm_module_title();
void cm_clear_module_texts();

// Calls the routine of the entry with the block; -1 when the entry has no routine that can be
// called. The message and title buffers of the block are terminated afterwards.
int cm_invoke(const FuncEntry *entry, int request, CmRequest *block);
