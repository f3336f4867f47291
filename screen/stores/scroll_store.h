// screen/stores/ owns where the occurrences of arrays are kept: the scrolling stores (in memory
// blocks or a vector), the text store of word wrap and the lines wrapped from it (the line
// store, wrap_line_store.cpp), and the stores' client operations (scroll_client.cpp). Arrays on screens use them (screen/arrays/);
// the word-wrap keys are the screen manager's (manager/arrays/).
//
// Scrolling stores and their client operations.
//
// ScrollStoreRecord is the part of an array's scroll record that the stores and their clients
// keep: the store function and its data, the occurrence count, the last used occurrence, the
// maximum, the flag template of new occurrences and the synchronised ring. The array-scrolling
// code holds one in each scroll record and fills in what the widget knows (element count, data
// length, field number) and the view callbacks through which the stores reach the screen.
#pragma once

#include "vnt/sm_scroll.h"

// Longest element a store keeps (the vector store records it in one byte).
constexpr int kScrollMaxLength = 255;

// Flags of a scroll record
constexpr unsigned char SCROLL_LAST_USED_VALID = 0x04;
constexpr unsigned char SCROLL_CIRCULAR = 0x20;

// Attribute-byte bits the stores read (bytes 0-3 of the flag template)
constexpr unsigned char ATTR0_VALIDED = 0x20;
constexpr unsigned char ATTR0_MDT = 0x40;
constexpr unsigned char ATTR1_WRAP = 0x40;
constexpr unsigned char ATTR2_SELECTED = 0x10;
constexpr unsigned char ATTR2_OPROTECT = 0x80;
constexpr unsigned char ATTR3_PROTECTION = 0x0f;

struct ScrollStoreRecord;

// What the screen side does for the stores; any member may be null.
struct ScrollView {
    // The blank occurrence of the array for an occurrence: length bytes into buffer (the
    // field's null value, date edits, punctuation). Without it, blanks.
    void (*make_blank)(ScrollStoreRecord *record, int occurrence, char *buffer);
    // Line `line` of a word-wrapped text changed; `text` is length bytes. The element showing
    // it (if any) takes the text, marked modified when `modify` is set.
    void (*show_line)(ScrollStoreRecord *record, int line, const char *text, int modify);
    // The visible elements are to be loaded again from the store (after a deletion or a
    // change of the first displayed occurrence).
    void (*reload)(ScrollStoreRecord *record);
    // True when the array is never shown (it lies on a screen of the local data block): the
    // presentation side hears nothing of its store.
    bool (*hidden)(const ScrollStoreRecord *record);
    // The count or the first occurrence shown changed (the array's indicators follow).
    void (*moved)(ScrollStoreRecord *record);
};

struct ScrollStoreRecord {
    ScrollStoreRecord *ring;  // next array of the synchronised ring; itself when alone
    SmScrollFunc store;       // null while no store is attached
    void *store_private;
    int count;                // occurrences the store holds
    int last_used;            // last occurrence holding data (exact with SCROLL_LAST_USED_VALID)
    int first_displayed;      // occurrence shown by the first element, from 1
    int maximum;              // maximum occurrences
    unsigned char attributes[4]; // flag template of new occurrences; N_WRAP marks wrapped text
    unsigned char flags;
    // Of the widget
    int element_count;        // on-screen elements
    int length;               // data length of each element
    int field_number;         // field number of the first element, for the screen events
    const char *store_name;   // the scroll-function edit: a function of list 18, or null
    const char *wrap_store_name; // the word-wrap store edit: a function of list 20, or null
    void *widget;             // passed to the presentation side with the announcements
    const ScrollView *view;
    bool setting_count;       // sm_scroll_set_count is running
};

// An occurrence as the client operations move it: data, four attribute bytes, override.
struct ScrollOccurrence {
    int occurrence;
    char *data;               // length bytes; null: sm_scroll_get_occ makes a blank buffer
    bool owns_data;           // data was allocated with sm_fmalloc for this occurrence
    unsigned char attributes[4];
    int attribute;            // the display-attribute override
};

// The vector-based store, the default of the occurrence-property stores.
extern "C" int sm_vecscroll(ScrollRequest *request, int operation);

// Presentation requests of the stores, in the records of vnt/pi_changes.h: 0x700 (the
// occurrence, the first element) an occurrence's value changed; 0x702 (new count, the first
// element) the count changes; 0x704 (number inserted, or minus the number deleted, a reference
// to the first occurrence concerned).

// Client operations. Each answers 0 or a count as listed, -1 on failure.
// A record with ring == null is treated as alone.
void sm_scroll_record_init(ScrollStoreRecord *record, int element_count, int length, int maximum);
int sm_scroll_store_init(ScrollStoreRecord *record);
int sm_scroll_store_reinit(ScrollStoreRecord *record, const unsigned char attributes[4]);
int sm_scroll_get_occ(ScrollStoreRecord *record, ScrollOccurrence *occurrence);
int sm_scroll_put_occ(ScrollStoreRecord *record, const ScrollOccurrence *occurrence);
int sm_scroll_set_count(ScrollStoreRecord *record, int count);
// Sets the count of every array of the ring; when one falls short, all get the smallest count
// reached. 0, or -1 when some array refused.
int sm_sync_set_count(ScrollStoreRecord *record, int count);
int sm_scroll_insert(ScrollStoreRecord *record, int occurrence, int number);
int sm_scroll_delete(ScrollStoreRecord *record, int occurrence, int number);
void sm_scroll_store_release(ScrollStoreRecord *record);
// The blank occurrence of an occurrence into buffer (record->length bytes).
void sm_blank_occurrence(ScrollStoreRecord *record, int occurrence, char *buffer);
// A request for the record's store, zero-filled, with private data, counts and length set.
void sm_scroll_request(ScrollRequest *request, const ScrollStoreRecord *record);
// The last used occurrence, brought up to date from the store when not known exactly.
int sm_scroll_last_used(ScrollStoreRecord *record);
// Whether the presentation side must not hear of the record's changes (see ScrollView).
bool sm_scroll_hidden(const ScrollStoreRecord *record);
// Frees a buffer that sm_scroll_get_occ made.
void sm_scroll_occ_free(ScrollOccurrence *occurrence);
