// Display labels on the window system: every presentable display text of a shown screen gets a
// PiLabel in its extension chain (type 4, record class PI_REC_LABEL) while its form has a window.
// Labels wait on the form's lists until the next synchronisation creates or updates them; their
// pixel geometry comes from their '>' attributes, else from their grid position.
#pragma once

#include "present/objects/pi_attr.h"
#include "screen/objects/sm_screen.h"

#include <cstdint>

struct PiForm;

// Pending bits of a label
enum : std::uint32_t {
    PI_LABEL_PENDING_COLOURS = 0x1,
    PI_LABEL_PENDING_GEOMETRY = 0x2,
    PI_LABEL_PENDING_TEXT = 0x4,
};

struct PiLabel {
    ExtRecord ext;
    void *driver_object; // the window-layer record (PI_OP_LABEL_DATA_CREATE)
    SmLabel *label;
    PiForm *form;
    PiAttrRecord *attrs; // only while built or updated
    float horiz_anchor, vert_anchor;
    std::uint32_t flags;
    std::int16_t height, width;
    std::int16_t x, y;   // -1 until computed
    void *colours;
    std::uint32_t pending;
    std::int16_t width_override, height_override; // -1 when not set
    std::int16_t x_override, y_override;
};

// PI_OP_LABEL_DATA_CREATE and PI_OP_LABEL_CREATE: the form and the label's record.
struct PiLabelOpRecord {
    void *form;
    PiLabel *label;
};

// The three lists of a form: labels waiting to be created, a second list only emptied, labels
// with pending changes.
enum : int { PI_LABELS_WAITING = 0, PI_LABELS_SECOND = 1, PI_LABELS_CHANGED = 2 };

PiLabel *pi_label_of(SmLabel *label);
int qi_label_presentable(const SmLabel *label);
int pi_label_create(PiForm *form, SmLabel *label);
void pi_label_destroy(SmLabel *label, int flag);
void pi_label_recompute(PiLabel *record);

// Control requests 0xE00-0xE04 with the label as data.
int pi_label_request_show(SmLabel *label);
int pi_label_drop(SmLabel *label);
int pi_label_colors_changed(SmLabel *label);
int pi_label_geometry_changed(SmLabel *label);
int pi_label_text_changed(SmLabel *label);
int pi_label_request(int request, long argument, SmLabel *label);

// Form steps
int pi_form_create_labels(PiForm *form);
int pi_form_flush_new_labels(PiForm *form);
int pi_form_flush_label_changes(PiForm *form);
void pi_form_drop_labels(PiForm *form, int flag);
void pi_form_clear_label_lists(PiForm *form);

void pi_label_attr_changed(PiLabel *record, int attribute);

// For the driver's label widget
int pi_label_size(PiLabel *record, int *width, int *height);
const char *pi_label_str_attr(PiLabel *record, int query);
SmLabel *pi_label_object(PiLabel *record);
