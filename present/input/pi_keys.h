// Whether the presentation layer has set up the keys itself (answering the key set-up request
// 518 of start-up), so that no key file is needed.
#pragma once

extern "C" {

int pi_keys_set_up(void);
// Marks (1) or clears (0) the keys as set up; answers the previous mark.
int pi_mark_keys_set_up(int on);

} // extern "C"
