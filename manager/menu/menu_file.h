// Menu files: binary record files (kind 12) holding the menus and items of one menu script.
// Record 1 is a menu (flag word and attribute list), record 2 carries `count` items of the
// menu before it, record 255 ends the file. The reader takes every count, length and offset as
// outside input: nothing is read beyond a record's body, and a malformed list refuses the file.
#pragma once

#include <string>

#include "manager/menu/menu_records.h"
#include "vnt/sm_kfile.h"

// The oldest version word the reader refuses; files from 1537 on are read.
constexpr int kMenuFileOldVersion = 1536;

// Fills the script's menu list from an open file. 0; -1 no file header or not kind 12;
// SM_FILVER (32843) a version of 1536 or below; -6 a body that cannot be had or is malformed,
// or memory ran out. After a failure the caller frees the script with what was read.
int mn_file_read(KFILE *file, SmMenuScript *script);

// Writes the script as a menu file: 0, or -1 when the file cannot be written or a text is
// longer than an attribute holds (252 bytes).
int mn_file_write(KFILE *file, const SmMenuScript *script);

// Menu source text (see data/menus) into a script; 0, or -1 with a message naming the line.
int mn_source_build(const std::string &text, SmMenuScript *script, std::string *error);

// Puts the text of a menu file error into the buffer: SM_MALLOC for -6, SM_KSDATA for -5,
// SM_KSNONE for -3, SM_KSERR otherwise, with " (name)" when a name is given. Answers -5, -1, -2
// or -4 respectively; 0 for code 0, leaving the buffer alone.
int mn_file_error_text(char *buffer, int size, int code, const char *name);
