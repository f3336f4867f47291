// Calls into the presentation interface from the runtime base. Both hooks are optional:
// without one nothing is sent and the caller gets `absent`.
#pragma once

#include "vnt/pi_hooks.h"
#include "vnt/pi_io.h" // the I/O hook's codes and terminal requests

enum PiRequest : int {
    PI_REQ_SHUTDOWN = 512,
    PI_REQ_STARTUP = 513,
    PI_REQ_UNITS = 515,
    PI_REQ_KEYS_SETUP = 518,
    PI_REQ_TOOLBAR_OPTION = 1292,
    PI_REQ_TOOLTIP_OPTION = 1293,
    PI_REQ_MESSAGE_BOX = 1536,
    PI_REQ_MESSAGE_ACK = 1537,
    PI_REQ_MESSAGE_KEEP_BREAKS = 1538,
    PI_REQ_CLOSE_LAST_KEEPS_APP = 4612,
};

bool pi_control_installed();
int pi_control(int request, long argument, void *data, int absent = 0);
bool pi_io_installed();
int pi_io(int code, long argument, void *data, int absent = 0);
