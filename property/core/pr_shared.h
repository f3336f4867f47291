// Handlers that many property classes share: dispatching descriptor handlers, range checks,
// object-id results, texts kept in edit lists, names, ids, object types, C types and tab-card
// membership; and the registration of the built-in set.
#pragma once

#include "property/core/pr_request.h"
#include "screen/objects/sm_screen.h"

// Registers the built-in set (base 0); once, by the screen manager's start-up. 0 or -1.
int pr_builtin_install(void);
// Everything of the property system back to start-up: no set registered, no hook, the
// application's kept property values forgotten. For shut-down and tests.
void pr_props_reset(void);

// The class getter and setter of stride-16 and stride-20 rows: the descriptor's own handler.
int pr_desc_get(PropRequest *request);
int pr_desc_set(PropRequest *request);
// 0 when the integer value lies in [low, high] (a negative bound: none on that side), else
// PR_E_RANGE, or for an interactive request the range message and PR_E_RANGE_ERR.
int pr_range_check(PropRequest *request, int low, int high);
// The object's id in the request's space as an object-id result; the id error when none.
int pr_set_obj_result(PropRequest *request, int kind, void *object);

// Texts kept in edit lists: the descriptor's param is the edit key.
int pr_edit_text_get(PropRequest *request);
int pr_edit_text_set(PropRequest *request);
// Reads or stores the text of an edit key directly (item 0 or 1: the first record).
int pr_edit_text_read(PropRequest *request, int key, int item);
int pr_edit_text_store(PropRequest *request, int key, int item);
// The checked rename of an object of a screen.
int pr_name_set(PropRequest *request, SmScreen *screen, void *object);
// Whether a text scans as one name of at most 31 characters with nothing after it (the empty
// text passes) and no object of the screen carries it.
bool pr_name_acceptable(const char *text, SmScreen *screen);
// The name getter of every kind: edit record 1.
int pr_name_get(PropRequest *request);
// C types of widgets (limit: data length - 1) and groups (limit 15).
int pr_ctype_get(PropRequest *request, int limit);
int pr_ctype_set(PropRequest *request, int limit);
int pr_id_get(PropRequest *request);
// widget_type of any kind.
int pr_widget_type_get(PropRequest *request);
int pr_widget_type_of(int kind, void *object);
int pr_card_get(PropRequest *request);
int pr_card_set(PropRequest *request);
void pr_obj_mark_redraw(void *object);
// Answers a read-only refusal; the setter of read-only descriptors of dispatching rows.
int pr_no_set(PropRequest *request);

// Presentation requests sent by the property handlers, through the presentation control hook
// when one is installed; 0 when none is.
int pr_pi_request(int request, long argument, void *data);
bool pr_pi_running(void);
