// Calls into the presentation interface from the runtime base. Both hooks are optional:
// without one nothing is sent and the caller gets `absent`.
#pragma once

#include "vnt/pi_driver.h" // the control requests, the I/O codes and terminal requests
#include "vnt/pi_hooks.h"

bool pi_control_installed();
int pi_control(int request, long argument, void *data, int absent = 0);
bool pi_io_installed();
int pi_io(int code, long argument, void *data, int absent = 0);
