// tm/images/ owns the before-images of the table views: which occurrences came from the
// database, the values of an occurrence before its first change and of deleted rows, and the
// comparison that tells the save what each occurrence needs (images.cpp); the re-initialisers
// after commands and saves, the delta cursors and the occurrence status (image_state.cpp); the
// reading of single before-image values and the screen manager's notifications (bi_values.cpp).
#pragma once

#include <optional>
#include <string>

#include "tm/trans/tm_trans.h"

// Comparison codes.
enum {
    BI_UNDETERMINED = -1, BI_UNCHANGED = 0, BI_UPDATED = 1, BI_INSERTED = 2, BI_DELETED = 3,
    BI_KEY_CHANGED = 4, BI_KEY_NULLED = 5
};
// Occurrence status bits.
enum { PV_BI_FETCHED = 1, PV_BI_EMPTY = 2, PV_BI_CHANGED = 4 };

// The record tracked for a widget's changes, null when none (own: the record's own
// transaction rather than the current one decides the mode).
TmTableViewRec *tm_tracked_view_of_widget(SmWidget *widget, bool own);
// Before a field occurrence is written: 0 captured or marked, 1 not tracked or failed.
int dm_fld_changed(int field, int occurrence, int own);
// The comparison of an occurrence (live image) or of a deleted row (its image).
int tm_bi_status(TmTableViewRec *rec, TmBeforeImage *image, int occurrence);
TmBeforeImage *tm_live_image(TmTableViewRec *rec, int occurrence);
TmBeforeImage *tm_dead_image(TmTableViewRec *rec, int id);
bool tm_fetched(const TmTableViewRec *rec, int occurrence);
void tm_ranges_normalise(std::vector<TmFetchedRange> &ranges);
int set_status(TmTableViewRec *rec, int occurrence);
// Occurrences inserted (n > 0) before p or deleted (n < 0) from p; 0 ends the operation.
// The table views of every array scrolled with the field's move together.
int dm_insdel(int n, int field, int p);
int tm_view_insdel(int n, SmTableView *view, int p);
// Before a row of synchronised single arrays is deleted: the word-wrapped arrays of the widget's
// server view that take part in the synchronisation are cleared.
void tm_sync_clear_wrapped(SmWidget *widget);
// A row sort of a widget is about to write its rows back (screen-event code 14): the images
// and fetched ranges of its table view follow the rows; 0, or -1 without memory.
struct SmSortEvent;
int tm_bi_reorder(SmWidget *widget, int size, int direction, int count, const SmSortEvent *sort);
// The capture switch: on unless occurrences move or the transaction manager writes fields.
bool tm_capture_on();
void tm_set_capture(bool on);
// Makes the next n captures fail as when memory runs out (tests).
void tm_bi_fail_captures(int n);

// Brings the version columns of the saved rows to the values the save wrote (version_refresh.cpp).
int tm_refresh_version_columns(TmTableViewRec *rec);

int tm_bi_view_init();
int tm_bi_copy_init();
int tm_bi_stop();
int tm_bi_forget();
int tm_bi_deleted_count();
int tm_occupied_count();
std::string tm_delta_open();
int tm_delta_next(const std::string &name);
void tm_delta_close(const std::string &name);
int tm_bi_occ_status(SmTableView *view, TmTableViewRec *rec, int occurrence);
int tm_bi_occ_status_by_name(const std::string &view, int occurrence);
int tm_view_occ_count(SmTableView *view, int kind);
// Forgets the delta cursors and switches (tests).
void tm_images_reset();

// A field's before-image value at an occurrence (negative: a deleted row) for a table view
// (empty name: the field's own), whole; none when the field's table view keeps no value.
std::optional<std::string> tm_bi_lookup(const std::string &field, int occurrence, const std::string &view);
// The value the save binds for @bi(field)[occurrence]: the image's, else the field's text
// (nothing for an occurrence below 1); and for @bi(field)[-n] the value of deleted row n.
std::string tm_bi_value(const std::string &field, int occurrence);
std::string tm_bi_deleted_value(const std::string &field, int occurrence);
// The same by field number (the field's name, or "#n"), as the database manager's slots take
// them: a text valid until the next call.
const char *tm_bi_value_by_number(int field, int occurrence);
const char *tm_bi_deleted_value_by_number(int field, int occurrence);
// A field's value at an occurrence as the before images of a record see it (the record current
// and no select in progress for the lookup), else its current text: what a capture takes.
std::string tm_bi_value_in_view(int field, int occurrence, TmTableViewRec *rec);
// The screen manager's notifications (the screen-event slot).
int tm_notify_hook(int code, int a2, int a3, int a4, void *a5);
// Fills the screen-event slot and the database manager's before-image slot.
void tm_install_hooks();
// Fills the screen-event slot and the screen layer's validation and entry slot (notify_hook.cpp).
void tm_install_notify_hooks();

extern "C" {
int sm_bi_initialize(void);
int sm_bi_reinitialize(void);
int sm_bi_copy(void);
int sm_bi_compare(void);
int sm_tm_set_save_backward(int on);
int dm_set_tm_protect_elements(int on);
const char *sm_bi_getval(const char *text);
const char *sm_i_get_bi_data(const char *name, int occurrence);
const char *sm_o_get_bi_data(int field, int occurrence);
const char *sm_i_get_tv_bi_data(const char *name, int occurrence, const char *view);
const char *sm_o_get_tv_bi_data(int field, int occurrence, const char *view);
int sm_tm_old_bi_context(int on);
// The screen handler of the notifications (code 5): 0x80 the current screen opened, 0x10 it
// closes, 0x180 it is active again; always 0 (failures are reported).
int sm_tm_scr_func(int flags);
}
