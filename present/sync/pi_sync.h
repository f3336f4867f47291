// present/sync/ owns bringing the window system up to date: the change lists the screen manager
// fills, their flush into driver operations, form windows kept in step with open screens, field
// sizes and synchronised scrolling, and the synchronisation pass before every wait.
//
// The synchronisation pass: between two waits for input the screen manager's changes only
// queue (update-registry entries, pending bits, change lists); before every wait the pass sends
// them to the driver, category by category in a fixed order, then runs its closing steps.
//
// Most of what a category or closing step does belongs to the modules that keep the records
// (forms, menus, the status line, message boxes, the caret). They fill the slots of
// pi_sync_steps(); an unfilled slot does nothing, which is right while nothing of that module
// can have registered anything.
#pragma once

#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"

#include <cstdint>

// The steps of a form update between the batch brackets, in this order.
enum PiFormUpdateStep : int {
    PI_UPD_WINDOW,         // re-create after a font or grid change, colours, style, picture, ...
    PI_UPD_CREATE_GRAPHS,  // graphics objects waiting for creation (a count)
    PI_UPD_GRAPHS,         // changed graphics objects
    PI_UPD_LABELS,         // changed labels
    PI_UPD_CHANGE_LISTS,   // the change lists of the form's elements
    PI_UPD_CREATE_LABELS,  // labels waiting for creation (a count)
    PI_UPD_CREATE_ARRAYS,  // arrays waiting for creation (a count)
    PI_UPD_SECOND_ARRAYS,  // empty the second list of arrays
    PI_UPD_SHOW_ARRAYS,    // show the arrays created hidden
    PI_UPD_STEPS,
};

typedef int (*PiFormStep)(void *form);

struct PiSyncSteps {
    // The state word of a registered form; unfilled (or null), the object has no window.
    std::uint32_t *(*form_state)(void *form);
    // The form's status-line range, null when it has none.
    PiStatusRange *(*form_status)(void *form);

    // Category steps.
    void (*hide)(void *form);                               // 0
    void (*open)(void *form);                               // 2, a form without a window
    // 2, the screen left the window stack: drop the form's objects, take it out of its
    // screen's chain and close its window. The form is gone afterwards.
    void (*destroy)(void *form, std::int32_t window_id);
    void (*install_menus)(void *holder);                    // 3
    void (*place)(void *form, void *placement);             // 6
    void (*fit_bands)(void *form);                          // 6, after the placement
    void (*show)(void *form);                               // 8
    void (*close)(void *form, std::int32_t window_id);      // 9; the form is gone afterwards

    // Form update: each step answers a count where it creates objects; a positive count asks
    // for a relayout, which `relayout` runs when the form's own pending bits ask for it or
    // `wanted` is set.
    PiFormStep update[PI_UPD_STEPS];
    void (*relayout)(void *form, int wanted);
    void (*free_attributes)(void *form);                    // the decoded attribute record

    // Closing steps, in this order around the layer's own.
    void (*flush_menus)();
    void (*show_message_box)(); // only asked while no input waits
    void (*activate_top)();
    void (*scroll_into_view)();
    void (*caret_update)();

    // The wait: a busy cursor that lasts until the next input goes off.
    void (*busy_until_input)();
};

PiSyncSteps &pi_sync_steps();

void pi_sync();
// PI_CTL_SYNC: synchronise, tell the driver the top form, then pump until no event is left,
// synchronising after each pump.
void pi_sync_and_pump();
// Synchronise and pump until no event is left (before window handles are handed out).
void pi_flush_events();
// Applies a changed form's pending updates.
void pi_form_update(void *form);
// PI_CTL_UPDATE_NOW: flush the status texts and paint the status lines; the driver's answer to
// the final paint.
int pi_update_now();
// Hands a pending status-line text to the driver: the form's, or the global one for null.
void pi_status_flush(void *form);
// How deep passes are nested now (0 outside any).
int pi_sync_depth();
