// Screen sources: a screen as diffable text, one object per line with its settings named by
// the property names of the property system where they exist, and its edit records, values,
// list items and card membership on indented lines below it. The compiler builds the screen
// with the same builders the screen file reader uses and writes it with the screen file
// writer; the dumper reads a screen file with the reader and prints it, so dumping a compiled
// source gives the source again.
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_kfile.h"

#include <map>
#include <string>
#include <vector>

// Builds a screen from source text; 0 with *out set, else -1 with a message naming the line.
int screen_source_build(const std::string &text, SmScreen **out, std::string *error);
// The same, going on past a bad line so that every error of the source is told, each naming its
// line; warnings (a field outside the screen, fields that overlap, numflds not matching the
// fields) are added whether or not the source builds, and do not make it fail.
int screen_source_build_all(const std::string &text, SmScreen **out, std::vector<std::string> *errors,
                            std::vector<std::string> *warnings);
// Warnings of a built screen's layout: a field that lies outside the screen, and fields that
// overlap (on the same tab card, or on none). `field_lines` gives the source line of each field.
void screen_source_layout_warnings(SmScreen *screen, const std::map<int, int> &field_lines,
                                   std::vector<std::string> &warnings);
// Prints a screen as source text.
std::string screen_source_print(SmScreen *screen);

// Source text to screen file bytes (through the writer); 0 or -1 with a message.
int screen_source_compile(const std::string &text, KFILE *file, std::string *error);
// The same with every error and the warnings, as screen_source_build_all.
int screen_source_compile_all(const std::string &text, KFILE *file, std::vector<std::string> *errors,
                              std::vector<std::string> *warnings);
// A screen file (read from its start through the reader) to source text; 0 or the reader's
// negative code.
int screen_source_dump(KFILE *file, std::string *text);

// The text without its comment lines: what the dumper prints for a source in printed form.
std::string screen_source_without_comments(const std::string &text);
// Whether a source is in printed form: the screen file compiled from it (read from its start)
// prints as the source without its comments. 0, or -1 with a message naming the first line of
// the source (counted with its comments) that does not read back, and what it reads back as.
int screen_source_check(const std::string &text, KFILE *file, std::string *message);

// Installs the record hooks that keep what the dumper must show: control strings and records
// of other modules. Answers nothing; the tools call it once at start.
void screen_source_hooks_install(void);

// One word of a source line: a bare word, a name=value setting, or a quoted text ("..." with
// \", \\, \n and \xHH escapes), as the report writer's lines use them too.
struct SourceToken {
    std::string key; // empty for a bare word or text
    std::string value;
    bool quoted = false;
};
// The words of a line; false for an unclosed or bad quoted text.
bool screen_source_tokenize(const std::string &line, std::vector<SourceToken> &tokens);
// A text in double quotes as sources write it: \xHH for bytes outside printable ASCII, \n for
// new-lines (raw: \x0a).
std::string screen_source_quote(const unsigned char *bytes, long length, bool raw = false);
// The edit record an `edit NAME "TEXT"` or `edit NAME raw "BYTES"` line's words give; false with
// a message for a line that gives none.
bool screen_source_edit_record(const std::vector<SourceToken> &tokens, bool on_screen, std::vector<unsigned char> &record,
                               std::string &error);
// An edit record printed as such a line, after the indent, with its new-line.
std::string screen_source_edit_line(const unsigned char *record, bool on_screen, const std::string &indent);

// The single table of names used for edit keys in sources: the property name where the
// property system has one for the key, else a name of this system. Null for unnamed keys.
// On a screen (on_screen) the names follow the screen's properties: "exit_function" is edit 7.
const char *screen_source_edit_name(int key, bool on_screen = false);
// The key of a name (also "edit<N>"); -1 when unknown.
int screen_source_edit_key(const std::string &name, bool on_screen = false);
// The names of the transaction-manager properties, kept as edit records of key 60 with their
// code as subkey: the name of a code (null when none) and the code of a name (-1 when none).
const char *screen_source_tm_tag_name(int code);
int screen_source_tm_tag_code(const std::string &name);
// The property id the property system's built-in name table gives a name; -1 for names of
// this system that name no property.
int screen_source_property_id(const char *name);
