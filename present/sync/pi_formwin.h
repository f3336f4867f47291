// Form windows: one window per open screen, kept in step with the screen manager. The control
// requests that say a screen was opened, closed, shown, hidden, recoloured or retitled only
// register the form for the next synchronisation and set pending bits; the synchronisation pass
// calls back here to create, show, hide, update and destroy the window through the driver. The
// module also owns the form's cell size (pixels of one grid column and row), the report-screen
// rescale question, the user's resizing, scrolling and moving of a form window, the activation
// of the topmost form and sm_translatecoords.
//
// A cell dimension is never 0: a form starts at 1 by 1 and every computation keeps each
// dimension at least 1, because the layout and the pixel-to-cell conversions divide by it.
#pragma once

#include "present/objects/pi_form.h"
#include "vnt/pi_driver.h"

#include <cstdint>

// Results of the requests of this module that are not served here.
constexpr int PI_FORM_NOT_MINE = -1000;

// The control requests of forms (0x300-0x317) and the relayout requests of fields, labels and
// graphics (0xD02, 0xE05, 0xF03, 0xF04); PI_FORM_NOT_MINE for any other request.
int pi_form_request(int request, long argument, void *data);

int pi_screen_opened(SmScreen *screen);
int pi_screen_closed(SmScreen *screen, int keep);
int pi_screen_has_window(SmScreen *screen);
int pi_form_request_show(PiForm *form);
int pi_form_request_hide(PiForm *form);
int pi_form_set_keep_visible(PiForm *form, int on);
int pi_form_colors_changed(PiForm *form);
int pi_form_title_changed(PiForm *form);
int pi_form_style_changed(PiForm *form);
int pi_form_3d_changed(PiForm *form);
int pi_screen_relayout(SmScreen *screen);

// Synchronisation steps (categories 0, 2, 8 and 9, and the end of the pass).
void pi_form_hide(PiForm *form);
void pi_form_show(PiForm *form);
int pi_form_open_window(PiForm *form);
void pi_form_close_window(PiForm *form);
void pi_form_activate_top();

// The form update, between the batch brackets: each flush tests its bit, issues its operation
// and clears the bit.
int pi_form_refresh_all(PiForm *form);
void pi_form_flush_colors(PiForm *form);
void pi_form_flush_style(PiForm *form);
void pi_form_flush_wallpaper(PiForm *form);
void pi_form_flush_3d(PiForm *form);
void pi_form_flush_title(PiForm *form);
void pi_form_flush_cursor(PiForm *form);
void pi_form_flush_icon(PiForm *form);
void pi_form_flush_layout(PiForm *form);

// Cell size from the window's font and the grid attributes 9 and 10; `code` is the attribute
// that changed (-1 opening, 0 everything). The report-screen question is asked only when
// `ask` is set. 0, or the driver's refusal of PI_OP_FORM_CHAR_SIZE (the cell size is kept).
int pi_form_set_cell_size(PiForm *form, int code, int ask);
void pi_form_apply_attrs(PiForm *form);
void pi_form_margins(PiForm *form);
void pi_form_attr_changed(PiForm *form, int code);

// Called by the window procedures of a driver.
void pi_form_user_resized(PiForm *form);
void pi_form_hscrolled(PiForm *form, int unused, int offset, int extent);
void pi_form_vscrolled(PiForm *form, int unused, int offset, int extent);
void pi_form_sync_origin(PiForm *form);
void pi_activation_mark(PiForm *form);
int pi_form_keeps_visible(PiForm *form);
void pi_form_requery_inputs(PiForm *form);
// Makes the screen manager recompute the colours of the form's screen.
void pi_form_recolor_screen(PiForm *form);

// The window id recorded as active (0 none) and whether an activation is pending.
std::int32_t pi_activation_recorded();
int pi_activation_pending();

// The layout state of a screen: 3 once the presentation layer laid it out, 1 after
// sm_adjust_area; anything else counts as not laid out.
int pi_screen_is_laid_out(SmScreen *screen);
void pi_screen_mark_laid_out(SmScreen *screen);
void pi_screen_mark_adjusted(SmScreen *screen);

// What the caret code is told when the window stack changes (0x300 opened, 0x301 closed) and
// when the focus must be refreshed (0); unfilled, nothing is told.
extern void (*pi_form_caret_note)(int event);

// Fills the synchronisation's form steps and the menu module's form slot; the first screen
// opened does it (nothing of this module waits in the registry before).
void pi_formwin_steps_install();
// Forgets the activation record (tests, shut-down).
void pi_formwin_reset();

// sm_translatecoords, the exported grid-to-pixel translation, is declared in vnt/pi_driver.h.
