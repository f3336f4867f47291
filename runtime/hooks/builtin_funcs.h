// The runtime's own script-callable functions (function list 20, installed by start-up): the
// table with its row count, and forgetting that it was installed (sm_install_forget_all tells
// it through the base's forget slot, so the next start-up installs it again).
#pragma once

#include "vnt/sm_install.h"

const FuncEntry *hooks_lib_function_table(int *count);
void hooks_lib_functions_forget();
