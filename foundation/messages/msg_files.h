// State shared by the message-file modules: the list of loaded classes, the files held open for
// classes kept on disk, the on-demand text cache and the settings cached from messages.
//
// Invariants: the class list is ordered by descending base with at most one node per base; a
// held file is closed exactly when the last on-disk class using it goes; a cache slot never
// outlives the class it was read for (unloading or replacing a class empties its slots).
#pragma once

#include <string>

#include "vnt/sm_kfile.h"
#include "vnt/sm_messages.h"

// A file kept open for classes read on demand, shared by every class read from it.
struct MsgHeldFile {
    KFILE *file;
    std::string name; // the name it was opened under; empty for images and streams
    int users;
};

// One loaded class. Loaded form: `texts` holds count pointers into `block` (null for a missing
// text). On-disk form: `held` and `record_start` locate the class's record.
struct MsgClass {
    MsgClass *next;
    unsigned char prefix[2];
    unsigned base; // class << 12
    unsigned count;
    bool on_disk;
    char *block;
    const char **texts;
    MsgHeldFile *held;
    long record_start;
};

// The head of the class list.
MsgClass *&msg_class_list();

// The class whose base is the greatest not above the number, or null.
MsgClass *msg_class_for(unsigned number);

// Texts of on-disk classes: the cached copy or a fresh read into the next cache slot; null for
// a missing text or a damaged record.
const char *msg_disk_text(MsgClass *cls, unsigned index);
// Empties the cache slots of one class base (all bases when base is ~0u).
void msg_cache_forget(unsigned base);

// Held files: releasing closes the file when no other on-disk class uses it.
void msg_held_release(MsgHeldFile *held);

// Frees a class node with its texts, releasing its held file.
void msg_class_free(MsgClass *cls);

// Refreshes the settings cached from messages (quiet prefix, yes and no letters, null-edit
// text, decimal point, the date module's names). `number` limits the refresh to the setting of
// that number; 0 refreshes all.
void msg_settings_refresh(unsigned number);

// Bounded reading of one class record from an open message file. The file is at its start.
// Loaded form fills cls->block, cls->texts and cls->count; on-disk form cls->record_start and
// cls->count. Answers 0 or the reader's negative code.
int msg_read_class_record(KFILE *file, MsgClass *cls);

// Reads the record of an on-disk class again and copies out text `index`: 0 with the text in
// `out`, 1 when the text is missing, -1 when the record is damaged or unreadable.
int msg_read_disk_text(KFILE *file, long record_start, unsigned index, std::string &out);
