// The texts scripts give the Java and enterprise-bean component systems, read without a Java
// virtual machine: the value of a class, object id or method (a quoted string, a number, or a
// field's or variable's value, at most 255 characters), the Java name at its start with the
// descriptor after it, and the descriptor's form.
//
// Every reader stays within its text (which comes from a script and may be of any length or
// left unclosed) and answers a failure, never a message: the layer above reports.
#pragma once

#include <string>

// Skips blanks (space, tab, line ends).
const char *java_text_skip(const char *p);
// The text behind a leading command name and its blanks (none when the text does not start
// with it), then an opening "(" (*parenthesised says whether there was one) and its blanks.
const char *java_text_open(const char *text, const char *name, bool *parenthesised);
// One value at *cursor into *out, the cursor moved behind it and its blanks: false when there
// is none or it is longer than 255 characters.
bool java_text_value(const char **cursor, std::string *out);
// An object id value: an optional sign, digits, a fraction that is skipped; false when the
// value does not start with a number or leaves the int range.
bool java_text_object_id(const std::string &value, int *id);
// A Java name (a letter, "_" or "$", then letters, digits, "_", "$", "." or "/", each "/" read
// as ".") and the descriptor: what follows the name and its blanks. False without a name.
bool java_text_name(const std::string &value, std::string *name, std::string *descriptor);
// A JNI method descriptor "(types)result" (the result may be left out; dotted class names
// are taken for slashed ones): true with the slashed form when it reads whole.
bool java_text_descriptor(const std::string &descriptor, std::string *normalised);
// The end of a create or call text at p: "" when it is right, else the message number
// (SM_MISSPARENS when the "(" was not closed, SM_EXCESS when more follows) and *rest at it.
int java_text_end(const char *p, bool parenthesised, const char **rest);
