// Conversions at the edge on Windows (os_charset.h): the host's "ANSI" calls take the runtime's
// Windows-1252 bytes as they are, so nothing is converted.
#include "foundation/os/os_charset.h"

bool os_charset_is_runtime_set() { return true; }

std::string os_charset_name() { return "CP1252"; }

void os_charset_reset() {}

std::string os_text_to_system(const char *text) { return text ? text : ""; }

std::string os_text_from_system(const char *text) { return text ? text : ""; }
