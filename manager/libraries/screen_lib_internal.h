// manager/libraries/ owns where screens come from: the screen libraries (open, close, members,
// their reports), the files a screen names, the built-in screen images, and the fonts of screen
// files written before fonts (their old display texts are screen/screenfile/).
//
// Shared by the modules of the screen libraries: building their texts and reporting them.
#pragma once

#include <string>

#include "vnt/sm_libs.h"

// A message's text with its "%s" (the first one only) replaced by the argument and "%%" made
// one "%". Message texts come from files: any other "%" directive is kept as it stands and
// never read as a format, and the argument's own "%" signs are doubled so that the message
// display shows them as they are.
std::string screen_lib_format(int message, const char *argument);
// A text of the caller's for a message text: every "%" doubled.
std::string screen_lib_escaped(const char *text);
// The first line of a report: the message (33103 or 33104), a blank, the name, a line break.
std::string screen_lib_heading(int message, const char *name);
// The text of a library error.
std::string screen_lib_error_text(const LibError &error);
// The library's stored name, "???" when it has none.
std::string screen_lib_stored_name(KLIB *library);

// Whether reports go to message boxes: the screen manager's display is active.
bool screen_lib_display_active();
// Shows a text in a message box titled with the message; without an active display the
// message display prints it.
void screen_lib_box(int title, const std::string &text);
// The report of an open: a message box (titled 33110 for an error, 33111 for a warning) while
// the display is active; otherwise the three printed pieces "Error: library ", the name,
// " could not be opened." or "Warning: library ", the name, " opened read-only.".
void screen_lib_report(bool error, const char *name, const std::string &text);

// Whether every library opened from now on is checked at once (sm_l_check_all turned it on).
bool screen_lib_check_after_open();

// The stored name of the first open library holding a member of that name whose kind suits (the
// one a search by name opens), "" when none: a report of a damaged member names its library.
std::string screen_lib_holder_name(const char *member, int kind);
