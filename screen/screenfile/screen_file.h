// Screen files: a screen's records in the binary record container, written from and read into
// the object records of a screen.
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"

// Record types of a screen file
enum ScreenRecord {
    SCR_REC_SCREEN = 1,
    SCR_REC_SIZES = 10,
    SCR_REC_FIELDS = 11,
    SCR_REC_SCROLL = 13,
    SCR_REC_FIELDS_MORE = 14,
    SCR_REC_GROUPS = 16,
    SCR_REC_TABLE_VIEWS = 19,
    SCR_REC_LABELS = 20,
    SCR_REC_BOXES = 25,
    SCR_REC_OPROP_OLD = 26,
    SCR_REC_LABEL_EDITS = 27,
    SCR_REC_OPROP = 28,
    SCR_REC_EDITS = 30,
    SCR_REC_CTRL_STRINGS = 32,
    SCR_REC_SYNC_GROUPS = 35,
};

// Record-reader hooks: 0 the default hook for record types the reader does not know, 1 the
// control-string hook (operation 0 reads record 32 into the screen's control-string table;
// operation 5 frees the table when the screen goes). A hook reads the record's body from the
// file, which stands at the body's start; the reader then moves on to the next record.
typedef int (*ScreenRecordHook)(int operation, SmScreen *screen, KFILE *file,
                                BinRecordHeader *header);
enum { SCREEN_HOOK_DEFAULT = 0, SCREEN_HOOK_CTRLSTR = 1 };
// Installs a hook; answers the previous one (null for any other `which`, changing nothing).
ScreenRecordHook screen_read_hook_set(ScreenRecordHook hook, int which);
ScreenRecordHook screen_read_hook_get(int which);

// Option of screen_write: synchronised-array groups without members are written too.
#define SCREEN_WRITE_EMPTY_SYNC 0x2

// Writes the whole screen file; 0, or -1 when a write failed (the file is left as far as it
// was written).
int screen_write(SmScreen *screen, KFILE *file, int options);
// Writes an edit run with its terminating zero byte; 0 or -1.
int fmsave_put_edits(KFILE *file, const unsigned char *run);

// Reads a screen file from its file header to its end record into a new screen record
// (no window is opened). 0 with *out set; -1 for a read or format error or a record that
// names something outside the screen's tables; -5 when memory runs out; -6 for a kind flag
// of 2 ("KD" file) or an edit list that cannot be read.
int screen_file_load(KFILE *file, SmScreen **out);
