// The numbered strings of the video file (terminal control sequences and display
// characters), slots 0 to SM_VIDEO_STRING_COUNT - 1.
#pragma once

#define SM_VIDEO_STRING_COUNT 82

// The stored pointer of slot n; null when unset or n is no slot.
const char *sm_video_string(int n);
// 1 when slot n holds a copy that this module owns, else 0.
int sm_video_string_owned(int n);
// Stores text in slot n: the pointer itself, or with copy non-zero a copy owned here. A copy
// owned here that the slot held before is freed. -1 for a bad slot or when the copy cannot
// be made (the slot is then left as it was), else 0.
int sm_video_string_set(int n, const char *text, int copy);
// Empties every slot, freeing the owned copies (shut-down, tests).
void sm_video_strings_reset(void);
