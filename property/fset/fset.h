// Field settings by code: the worker behind sm_fset and its family, the widget-level entry that
// the rest of the runtime calls, the occurrence save queue that carries an array's data across
// a change of its buffers, and edit records set by their ED_ code.
#pragma once

#include "screen/field/field_ref.h"

// The worker: 0, or -1 with nothing changed when a precondition, a bound or an allocation
// fails. An internal call skips the screen-bound checks, the presentation flags and the final
// rebuild of the screen's tables.
int fset_apply(FieldRef *ref, int code, int value, int internal);
// The same on the first element of a widget, as an internal call with the widget's screen
// current and its group indicators suppressed meanwhile.
int fset_widget(SmWidget *widget, int code, int value);
// Edit record by ED_ code (768 to 827) of the referenced widget (or a group's, or the object's).
int edit_set_by_code(FieldRef *ref, int code, const char *text);
// The same on any object (a screen's own edits): 0, or -1 for a code out of range or a failure.
int edit_set_object_by_code(void *object, int code, const char *text);

// ---- Occurrence save queue ----
// A byte queue of blocks, written at the end and read from the front, never past what was
// written. A negative limit means no limit.
struct OccQueue;
OccQueue *occ_queue_new(long limit);
void occ_queue_free(OccQueue *queue);
// 0, or -1 when the limit is reached or memory runs out (then nothing of the bytes is kept).
int occ_queue_write(OccQueue *queue, const void *bytes, long length);
// Bytes read (fewer at the end of what was written).
long occ_queue_read(OccQueue *queue, void *bytes, long length);
long occ_queue_size(const OccQueue *queue);

// Saves the texts, attributes and state bits of every occurrence of a widget in use (a
// word-wrapped array as one text); null when they cannot all be saved.
OccQueue *widget_save_occurrences(SmWidget *widget);
// Writes them back (the queue is freed); 0, or -1 when a write failed.
int widget_restore_occurrences(SmWidget *widget, OccQueue *queue);

// Tests: the nth allocation made by field settings from now on fails (0: none).
void fset_fail_allocation(int nth);
// Allocation of this module, failing when a test asked for it.
void *fset_alloc(std::size_t size);
