// The measure of a script name at the start of a text, the same for object names on screens,
// property names and the script scanner.
#pragma once

extern "C" {

// The length of the script name at the start of a text: characters other than blanks and
// punctuation, "$", "." and "_" included; 0 when the text starts with a blank or punctuation.
int ksl_name_length(const char *text);

} // extern "C"
