// present/core/ owns what the presentation layer is: its control and I/O hooks and start-up on
// the installed driver, the headless driver, the globals record it shares, the extension-chain
// records, index tables and pending-object lists, the accessors and queries by which it reads
// the screen manager's records and window stack, font aliases, texts for the driver, and the
// small services (help, measuring units).
//
// The presentation layer's two hooks and their helpers.
#pragma once

#include "vnt/pi_driver.h"

extern "C" {
int pi_control_hook(int request, long argument, void *data);
int pi_io_hook(int code, long argument, void *data);
}

// The I/O hook's waits. pi_get_key waits for ever and takes the next key or packet (raw 1
// keeps a paste's line break as its packet); PI_IO_INPUT_ENDED when nothing can come.
// pi_wait_key waits at most `tenths` (-1 for ever, 0 a poll): 1 when a word waits (or the
// input has ended), else 0. pi_delay pumps events for a while; input stays queued.
int pi_get_key(int raw);
int pi_wait_key(long tenths);
void pi_delay(int milliseconds);

// A measuring-unit name's unit (PI_UNIT_...); the default unit for unknown names.
int pi_unit_lookup(const char *name);
// The control requests' answer for a driver's toolbar-setting result.
int pi_toolbar_result(int driver_result);
// Registers the driver's key tables in front of the key sets; the number registered.
int pi_load_key_tables();

// A blocking event pump's answer when nothing can arrive any more (the I/O hook then answers
// PI_IO_INPUT_ENDED).
constexpr int PI_EVENTS_INPUT_ENDED = -1;
