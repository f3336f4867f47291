// Screen files: a screen's records in the binary record container, written from and read into
// the object records of a screen.
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"

#include <string>
#include <vector>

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
    SCR_REC_INITIAL_DATA = 22,
    SCR_REC_SELECTIONS = 23,
    SCR_REC_CARD_MEMBERS = 37,
    SCR_REC_SPLITTER = 41,
};

// Subtypes of the tab-card membership record: what the entry's index counts.
enum { CARD_MEMBER_WIDGET = 1, CARD_MEMBER_LABEL = 2, CARD_MEMBER_BOX = 3 };

// A record of another module that the screen keeps (extension 19) and writes back unchanged:
// its header and body as they were read, in file order along the chain.
struct KeptRecord {
    ExtRecord ext;
    long length;            // bytes of header and body
    unsigned char bytes[1]; // sized for them
};
// Appends a record (header and body bytes) to the screen's kept records; 0, -1 on memory.
int screen_keep_record(SmScreen *screen, const unsigned char *bytes, long length);
// A default record hook (hook 0) that keeps each record it is given in the screen.
int screen_record_keep_hook(int operation, SmScreen *screen, KFILE *file, BinRecordHeader *header);

// The bytes a grid, tab deck or chart box carries after its flags in the screen file (grid
// columns, deck cards, chart data block), kept as read until the grid and chart code own them.
#define EXT_BOX_DATA 31
struct BoxData {
    ExtRecord ext;
    long length;
    unsigned char bytes[1];
};
int box_data_set(SmArea *area, const unsigned char *bytes, long length);
// Reads those bytes as the file holds them: the listed grid columns and deck cards must be
// widgets of the screen (-1 otherwise); they become the grid's columns and the deck's cards,
// and the bytes are kept. 0, -1, or -5 when memory runs out.
int screen_box_data_read(SmArea *area, const unsigned char *bytes, long length);

// Gives a widget a shift record of the buffer length (blank-filled element buffers of that
// length); 0 or -5 when memory runs out.
int widget_attach_shift(SmWidget *widget, int length, int increment, int flags);
// Group selections as the file keeps them (record 23): the occurrences of a member its
// selections are saved for (its elements; for a scrolling array, up to the last occurrence the
// initial data saves when that lies further), whether occurrence k (from 1) is selected, and
// selecting it as a screen is read, keeping the group member's selection bounds.
int screen_selection_occurrences(SmWidget *widget);
bool screen_occurrence_selected(SmWidget *widget, int k);
void screen_select_occurrence(SmWidget *widget, int k);
// Re-sorts the element table by position after objects moved (the card tabs of a deck layout)
// and renumbers what names fields by number: the default and cancel buttons and the grid-column
// and card lists of boxes follow their elements; true when the order changed.
bool screen_fields_follow_positions(SmScreen *screen);
// An occurrence holding its field's null text: the initial data leaves it out.
bool screen_occurrence_is_null(SmWidget *widget, int k);
const BoxData *box_data_of(const SmArea *area);

// A screen's control-string table (record 32): a leading owned slot, then entries ended by one
// whose key is 0. Each entry owns one allocation holding its control string and NUL, then its
// label and NUL when it has one.
struct ControlStringEntry {
    int key;
    char *label;
    char *control;
};
struct ControlStringTable {
    void *leading;
    ControlStringEntry entries[1];
};
// Replaces the screen's table by one of count entries (keys, controls and labels as given;
// labels may be null); 0, -1 on memory or a text pair over 254 bytes.
int screen_ctrl_strings_set(SmScreen *screen, int count, const int *keys,
                            const char *const *controls, const char *const *labels);
int screen_ctrl_strings_count(const SmScreen *screen);
void screen_ctrl_strings_free(SmScreen *screen);
// The control-string hook (hook 1): operation 0 reads record 32 into the screen's table,
// operation 5 frees the table.
int screen_ctrl_strings_hook(int operation, SmScreen *screen, KFILE *file,
                             BinRecordHeader *header);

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
// The occurrences of a widget that initial data covers: its elements, or for a scrolling array
// the occurrences its store holds when more.
int screen_occurrences_held(SmWidget *widget);
// The text of occurrence k (from 1) without its padding blanks (leading ones for a
// right-justified field), as the initial-data record keeps it; empty when it holds none.
std::string screen_occurrence_text(SmWidget *widget, int k);

// The column list of a grid that has its record (u16 count, then u16 field number minus one of
// each column's first element), as the writer stores it; false for other boxes.
bool screen_grid_columns(const SmArea *area, std::vector<unsigned char> &out);
// A tab deck's data as the writer writes it: its live card list, then the stored rest.
bool screen_deck_cards(const SmArea *area, std::vector<unsigned char> &out);

// Writes an edit run with its terminating zero byte; 0 or -1.
int fmsave_put_edits(KFILE *file, const unsigned char *run);

// Expands a screen name into its file name (out holds SCREEN_FILE_NAME_MAX + 1 bytes), adding
// the screen-file extension when the name has none. 0; -2 when the name cannot be expanded; -1
// when the file name would be longer than SCREEN_FILE_NAME_MAX.
#define SCREEN_FILE_NAME_MAX 256
int screen_file_name(const char *name, char *out);

// Reads a screen file from its file header to its end record into a new screen record
// (no window is opened). 0 with *out set; -1 for a read or format error or a record that
// names something outside the screen's tables; -5 when memory runs out; -6 for a kind flag
// of 2 ("KD" file) or an edit list that cannot be read. When given, *stage tells a failure's
// opener how far the reading came.
struct ScreenLoadStage {
    bool header_refused = false; // the file header could not be read or named another kind
    bool screen_read = false;    // the screen record was read
};
int screen_file_load(KFILE *file, SmScreen **out, ScreenLoadStage *stage = nullptr);

// The field start-up of a screen just loaded and opened as a window (current, not yet
// finished): empty occurrences of fields with a null text, an edit mask or a system date-time
// get their empty value written through the field layer, and fields with an update period
// start their field timer.
void screen_fields_start(SmScreen *screen);
