// dbms/blob/ owns the holders of values that do not fit a field: binary variables (the BINARY
// statement and the dm_bin_ functions), one process-wide list of named byte buffers per
// occurrence; and the blob variables of an engine, whose chunks an engine library moves
// through a filter function (the built-in one reads and writes a multi-line text field), with
// the services the library drives the transfer by.
#pragma once

#include "vnt/dm.h"

// The most occurrences a binary or blob variable may be declared with, as many as a screen's
// array keeps: a count past it is a bad declaration (53254), refused before anything is
// allocated.
#define DM_MAX_VAR_OCCURRENCES 32767

// BINARY [name, ...]: declares binary variables; with no names frees them all.
int dm_binary_statement(const char *text);
bool dm_bin_exists(const char *name);
void dm_bin_free_all();

// Whether the current engine has a blob variable of the name.
bool dm_blob_exists(const char *name);
// Readies occurrence of a blob variable of the current engine for binding: the variable and
// occurrence become current (its chunk made); *value receives the variable. 0 or 53266.
int dm_blob_ready(const char *name, int occurrence, void **value);
// Declares a blob variable of the current engine with a filter function (kind 4).
int dm_blob_declare(const char *name, int occurrences, int kind, const char *option);
// Releases every blob variable of an engine.
void dm_blob_free_all(DmEngine *engine);
