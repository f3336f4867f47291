// Texts the presentation layer hands to the driver: passed through the screen manager's
// display character tables, and the screen-file extension the file boxes offer.
#pragma once

// The text byte for byte through display character table 0 or 1; the text itself for another
// table number, a table that is not loaded, or a null text. Up to 254 characters the result
// lives in a scratch buffer (valid for ten further scratch requests); longer ones in one buffer
// kept here, valid until the next long text. Callers copy what they keep.
const char *pi_xlate_str(int table, const char *text);
// The screen-file extension setup option.
const char *pi_screen_file_extension();
