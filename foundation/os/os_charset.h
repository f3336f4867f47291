// Text at the edge between the runtime and its host. Inside, every text is Windows-1252 (the
// stored screens, libraries and databases hold it); the host's file names, command lines,
// environment and the files written for a user are in the character set of the user's locale
// (LC_ALL, LC_CTYPE or LANG: UTF-8 on most systems). These convert at that edge, and only there.
//
// The locale is read once, at the first conversion (os_charset_reset reads it again). A locale
// whose set is plain ASCII (the C or POSIX locale) or Windows-1252 itself converts nothing: the
// bytes pass as the runtime holds them. On Windows the host's "ANSI" calls take the runtime's
// bytes as they are, and nothing is converted either.
#pragma once

#include <string>

// Runtime text (Windows-1252) as the host wants it. A character the host's set lacks becomes
// the nearest the set has, else "?".
std::string os_text_to_system(const char *text);

// Host text (the locale's set) as the runtime holds it. A character Windows-1252 lacks, and a
// byte that is no character of the host's set, becomes "?".
std::string os_text_from_system(const char *text);

// True when the two sets are one (nothing is converted).
bool os_charset_is_runtime_set();

// The locale's character set as the host names it ("UTF-8", "ISO-8859-15", ...).
std::string os_charset_name();

// Reads the locale from the environment again (after a change of LC_ALL, LC_CTYPE or LANG).
void os_charset_reset();

// The Unicode code point of a Windows-1252 character; the five codes the set leaves undefined
// keep their own value (the C1 control characters, as Windows maps them).
unsigned os_cp1252_code_point(unsigned char c);

// The Windows-1252 character of a code point, or -1 when the set lacks it.
int os_cp1252_from_code_point(unsigned code);

// A value of the host's environment as the runtime holds it (null when unset). The text stays
// valid until the next call for the same name.
const char *os_getenv(const char *name);
