// The numbered strings of the video file (terminal control sequences and display
// characters), slots 0 to SM_VIDEO_STRING_COUNT - 1. Every slot keeps its length beside its
// pointer: capabilities are bytes, not C strings (an attribute word may hold a zero byte), and
// a reader of a fixed byte position gets 0 past the end instead of reading beyond it.
#pragma once

#define SM_VIDEO_STRING_COUNT 82

// The stored pointer of slot n; null when unset or n is no slot.
const char *sm_video_string(int n);
// The length of slot n in bytes (0 when unset or no slot).
int sm_video_string_length(int n);
// Byte i of slot n, 0 past its end (or for a bad slot).
int sm_video_byte(int n, int i);
// The 16-bit big-endian word at byte i of slot n (bytes past the end count as 0).
int sm_video_word(int n, int i);
// 1 when slot n holds a copy that this module owns, else 0.
int sm_video_string_owned(int n);
// Stores text in slot n: the pointer itself, or with copy non-zero a copy owned here. A copy
// owned here that the slot held before is freed. -1 for a bad slot or when the copy cannot
// be made (the slot is then left as it was), else 0.
int sm_video_string_set(int n, const char *text, int copy);
// Stores `length` bytes at `bytes` in slot n without copying (the video file's block, which the
// caller keeps alive while the slot refers to it). -1 for a bad slot.
int sm_video_string_set_bytes(int n, const char *bytes, int length);
// Empties every slot, freeing the owned copies (shut-down, tests).
void sm_video_strings_reset(void);
