// ksl/modules/ owns KSL modules: reading them from text, binary modules and the pre-split form,
// writing binary modules, include statements spliced in, and the loaded, public and screen
// modules kept alive.
//
// KSL modules: reading a module from each of its stored forms (text, binary module, the
// pre-split form beside a screen's text), splicing included modules in, and the three kinds of
// long-lived modules (loaded, public, screen).
#pragma once

#include <cstddef>
#include <string>

#include "ksl/calls/ksl_call.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_kfile.h"

// Edit keys of KSL text and its pre-split form
#define KSL_EDIT_TEXT 40
#define KSL_EDIT_PROC 53
#define KSL_EDIT_STMTS 54

// Binary module record types
#define KSL_REC_PROC 10
#define KSL_REC_STMTS 20
#define KSL_REC_SOURCE 30

// Include nesting: the outermost module reads at level 1; an include at this level or deeper
// is refused.
#define KSL_INCLUDE_DEPTH 9

// Reads the module of that name (a binary object of kind 11, else a text file along the search
// path) with its includes: 0 and the procedures in out, or a message number (reported through
// ksl_report_error with the two flags).
int ksl_load_module(const std::string &name, bool no_show, bool plain_form, KslProc **out);
// A binary module from an open file (its file header not yet read): 0 or a message number,
// its own read errors reported through ksl_report_error with the two flags.
int ksl_read_lib_module(KFILE *file, KslProc **out, bool no_show, bool plain_form);
// The pre-split form of an edit list (edits, size bytes): 0, or -1 when it does not match its
// text; no message of its own.
int ksl_unpack_binary(const unsigned char *edits, std::size_t size, KslProc **out);
// Text through the compiler, with includes: 0, or SM_NOCOMPILE after showing the error.
int ksl_compile_source(const KslLineReader &reader, KslProc **out);
// Line readers over the KSLTEXT records of an edit list, over an open text file (SM_FILEIO on a
// read error; the file stays open while the reader is used) and over a text held in memory.
KslLineReader ksl_read_edit_line(const unsigned char *edits, std::size_t size);
KslLineReader ksl_read_file_line(KFILE *file);
KslLineReader ksl_text_line_reader(const std::string &text);
// True when the edit list carries the pre-split form.
bool ksl_edits_have_presplit(const unsigned char *edits, std::size_t size);

// Writes procedures as a binary module (file header, records 10 and 20, end record): 0 or -1.
int ksl_write_binary_module(KFILE *file, const KslProc *procs);

// Include handling of the module being read.
int ksl_push_include(KslProc *proc, KslStmt *stmt);
int ksl_scan_includes(KslProc *procs);
// Takes the newest pending include: false when none is left.
bool ksl_pop_include(KslProc **proc, KslStmt **stmt, std::string *name);
int ksl_process_includes(KslProc **procs);
// Brackets one module read: sets the pending includes aside and reads one level deeper.
class KslReadLevel {
public:
    KslReadLevel();
    ~KslReadLevel();
    KslReadLevel(const KslReadLevel &) = delete;
    KslReadLevel &operator=(const KslReadLevel &) = delete;

private:
    void *saved_;
};
bool ksl_including();

// Long-lived modules
KslModule *ksl_find_module(int list, const std::string &name);
KslModule *ksl_module_list(int list);
// Takes one use of an entry; gives it back, freeing the module when no frame and no hold remain.
void ksl_module_use(KslModule *entry);
void ksl_module_release(KslModule *entry);
// Gives up the explicit hold on a loaded or public module: freed now when no frame runs in it,
// else by the last frame that leaves it.
void ksl_unload_module(KslModule *entry);
// Detaches a screen's module from its slot the same way, and clears the slot.
void ksl_free_screen_module(KslModuleScope **slot);
// The screen-module entry of a scope record, or null.
KslModule *ksl_find_screen_module(const KslModuleScope *scope);
// Builds the scope record of a just-read screen or public module and runs its top-level
// statements (scope 3 with the slot, 9 without one). Takes the procedures.
int ksl_run_screen_module(KslProc *procs, KslModuleScope **slot, KslModule *entry,
                          const char *screen_name);
// Attaches the current screen's module from its edit list, or detaches it (null edits).
int ksl_screen_module(const unsigned char *edits, std::size_t size);
// The current screen's module scope record, or null.
KslModuleScope *ksl_current_screen_scope();

void ksl_free_vars(KslVar *vars);
