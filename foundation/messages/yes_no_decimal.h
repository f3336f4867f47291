// The yes and no letters and the display decimal point.
#pragma once

#define SM_YES_NO_SIZE 3

// The live yes and no values, SM_YES_NO_SIZE bytes each: {letter, its upper case, NUL}.
char *sm_yes_letters(void);
char *sm_no_letters(void);
// The display decimal point.
int sm_decimal_point(void);
void sm_decimal_point_set(int c);

// Called by the message module with the texts of the yes, no and decimal-point messages
// whenever they are (re)loaded; null or empty texts give "y", "n" and the C library's
// decimal point.
void sm_yes_no_from_messages(const char *yes_text, const char *no_text);
void sm_decimal_from_message(const char *text);
