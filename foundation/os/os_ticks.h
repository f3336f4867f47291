// The operating system's millisecond tick count.
//
// A free-running 32-bit count of milliseconds from an arbitrary origin, never set back by
// changes of the wall clock; it wraps past 2^32 - 1 (about every 49.7 days), so users compute
// elapsed times as unsigned differences. POSIX: CLOCK_MONOTONIC; Win32: the system tick count.
#pragma once

#include <cstdint>

uint32_t os_tick_ms();
