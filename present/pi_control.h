// The presentation layer's two hooks and their helpers.
#pragma once

#include "vnt/pi_driver.h"

extern "C" {
int pi_control_hook(int request, long argument, void *data);
int pi_io_hook(int code, long argument, void *data);
}

// A measuring-unit name's unit (PI_UNIT_...); the default unit for unknown names.
int pi_unit_lookup(const char *name);
// The control requests' answer for a driver's toolbar-setting result.
int pi_toolbar_result(int driver_result);
// Registers the driver's key tables in front of the key sets; the number registered.
int pi_load_key_tables();

// A blocking event pump's answer when nothing can arrive any more (the I/O hook then answers
// PI_IO_INPUT_ENDED).
constexpr int PI_EVENTS_INPUT_ENDED = -1;
