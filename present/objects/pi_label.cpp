// Display labels on the window system (see pi_label.h).
//
// A refused window-layer record leaves the PiLabel in the chain without a window, so that a
// later drop still finds and frees it. A label freed while shown takes its windows down and
// leaves its form's lists on the way out.
#include "present/objects/pi_label.h"

#include "present/core/pi_access.h"
#include "present/objects/pi_colors.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_formwin.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/core/pi_units.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_memory.h"

#include <cstdio>

namespace {

// Gives plain screen labels their window-system records and keeps the two in step. Requests put a
// label on its form's waiting or changed list and register the form for update; the flush
// functions later empty those lists, creating records or sending gathered changes to the driver.
// The PiLabel sits in the label's extension chain, where lookups find it, and its presence tells
// whether a label has been created. Decoded attributes are held only around measuring and driver
// calls. Attribute changes arriving on a PiLabel are measured again, written back to the label
// where they set a size or position, and followed by a relayout or a rebuild.
constexpr int kNaturalSizeOfLabel = 8;

bool has_window(const PiForm *form) { return form && (form->state & PI_FORM_CREATED); }

PiForm *form_of_label(SmLabel *label) { return label && label->head.owner ? pi_screen_form(label->head.owner) : nullptr; }

// The lists hold bare label pointers. Leaving one behind when the label is freed would make a
// later flush pop a dead pointer.
void remove_from_lists(PiForm *form, SmLabel *label)
{
    if (!form)
        return;
    pi_form_list_remove(&form->label_lists[PI_LABELS_WAITING], label);
    pi_form_list_remove(&form->label_lists[PI_LABELS_CHANGED], label);
}

// The record must be out of the extension chain, or the chain itself be going, before this runs.
void free_record(PiLabel *record)
{
    pi_attr_free(record->attrs);
    pi_colors_free(record->colours);
    sm_ffree(record);
}

// A PiLabel freed with its label (the label goes while still shown).
void free_class_record(ExtRecord *ext)
{
    // The driver calls and the list removal still read the record, so freeing it comes last. The
    // chain is not touched here, unlike in pi_label_destroy, because it goes with the label.
    auto *record = reinterpret_cast<PiLabel *>(ext);
    pi_driver_call(PI_OP_LABEL_DESTROY, 1, record);
    pi_driver_call(PI_OP_LABEL_DATA_FREE, 1, record);
    remove_from_lists(record->form, record->label);
    free_record(record);
}

void register_class()
{
    // Runs at each label creation, before the record exists, so the class's free function is known
    // by the time a chained record can be freed.
    pi_ext_class_free_register(PI_REC_LABEL, free_class_record);
    pi_form_of_register(PI_FORM_OF_LABEL, [](void *record) { return static_cast<PiLabel *>(record)->form; });
    pi_form_part_free_register(PI_FORM_PART_LABELS, pi_form_clear_label_lists);
}

// Falls back to the caller's value when the measure cannot be converted. The result is cut to 16
// bits, so pixel values must fit that range.
std::int16_t pixels_or(PiLabel *record, const PiMeasure &measure, int vertical, std::int16_t otherwise)
{
    int pixels = 0;
    if (pi_measure_to_pixels(record->form, nullptr, record->label, &measure, vertical, &pixels) != 0)
        return otherwise;
    return static_cast<std::int16_t>(pixels);
}

void take_attrs(PiLabel *record)
{
    record->horiz_anchor = record->attrs->horiz_anchor;
    record->vert_anchor = record->attrs->vert_anchor;
    // Only the two low bits come from the attributes: flags 6 with attribute flags 1 become 4 | 1
    // = 5.
    record->flags = (record->flags & ~3u) | (record->attrs->flags & 3u);
}

void geometry(PiLabel *record)
{
    const PiAttrRecord *attrs = record->attrs;
    const SmLabel *label = record->label;
    std::uint16_t cell_width = 1, cell_height = 1;
    pi_form_cell_size(record->form, &cell_width, &cell_height);
    // A size that cannot be converted keeps its earlier value, while a position falls back to the
    // label's cell: column 10 with cells 8 pixels wide gives x = 80.
    record->width = pixels_or(record, attrs->width, 0, record->width);
    record->height = pixels_or(record, attrs->height, 1, record->height);
    record->width_override = attrs->pixel_width;
    record->height_override = attrs->pixel_height;
    record->x = pixels_or(record, attrs->start_column, 0, static_cast<std::int16_t>(cell_width * label->col));
    record->y = pixels_or(record, attrs->start_row, 1, static_cast<std::int16_t>(cell_height * label->row));
    // A pixel position of -1 means none was given, so the measured one is used. This must follow
    // the lines that set x and y.
    record->x_override = attrs->pixel_x != -1 ? attrs->pixel_x : record->x;
    record->y_override = attrs->pixel_y != -1 ? attrs->pixel_y : record->y;
}

bool decode(PiLabel *record)
{
    // On success the caller owns the new attributes and must release them with drop_attrs. On
    // failure the pointer is left null and the caller has to stop.
    pi_attr_free(record->attrs);
    record->attrs = pi_attr_new();
    if (!record->attrs)
        return false;
    pi_attr_decode_object(record->attrs, record->label);
    return true;
}

void drop_attrs(PiLabel *record)
{
    pi_attr_free(record->attrs);
    // Cleared because decode and free_record free this pointer again.
    record->attrs = nullptr;
}

// A changed label joins the form's changed list with its pending bit.
int mark_changed(SmLabel *label, std::uint32_t bit)
{
    PiForm *form = form_of_label(label);
    if (!label || !label->head.owner || !form)
        return -2;
    PiLabel *record = pi_label_of(label);
    // A label without a record has nothing to update; its creation will read the attributes as
    // they then stand.
    if (!qi_label_presentable(label) || !record)
        return 0;
    if (int failed = pi_form_list_add(&form->label_lists[PI_LABELS_CHANGED], label))
        return failed;
    // Bits add up until the flush, so a text change followed by a geometry change reaches the
    // driver as one update carrying both.
    record->pending |= bit;
    return pi_reg_add(form, PI_REG_UPDATE);
}

int control(int request, long argument, void *data)
{
    PiControlHook hook = pi_get_control_hook();
    return hook ? hook(request, argument, data) : 0;
}

void write_pixels(SmLabel *label, int attribute, int value)
{
    // Sixteen characters hold the longest 32-bit number with its sign and end mark.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // A value of 0 is passed as null rather than as the text "0".
    pi_flag_set(label, attribute, 1, value ? text : nullptr);
}

} // namespace

PiLabel *pi_label_of(SmLabel *label)
{
    return label ? reinterpret_cast<PiLabel *>(pi_ext_find_class(label->head.ext, PI_REC_LABEL)) : nullptr;
}

int qi_label_presentable(const SmLabel *label) { return qi_label_is_plain(label); }

int pi_label_create(PiForm *form, SmLabel *label)
{
    if (!form || !label)
        return -1;
    register_class();
    auto *record = reinterpret_cast<PiLabel *>(pi_ext_new(PI_REC_LABEL, sizeof(PiLabel)));
    if (!record)
        return -1;
    record->attrs = pi_attr_new();
    if (!record->attrs) {
        // The record is not in the chain yet, so freeing its memory is enough.
        sm_ffree(record);
        return -1;
    }
    record->label = label;
    record->form = form;
    record->x = record->y = -1;
    record->flags = 3;
    record->width_override = record->height_override = -1;
    // Chained before the driver is called, so pi_label_of already finds the record during those
    // calls.
    qi_label_ext_add(label, &record->ext);
    pi_attr_decode_object(record->attrs, label);
    take_attrs(record);
    PiLabelOpRecord op{form, record};
    // The data record comes before the window. When it is refused nothing is measured, and x and y
    // stay at -1.
    if (int refused = pi_driver_call(PI_OP_LABEL_DATA_CREATE, 0, &op)) {
        drop_attrs(record);
        return refused;
    }
    geometry(record);
    const int result = pi_driver_call(PI_OP_LABEL_CREATE, 0, &op);
    // Kept until now because the driver can ask for text attributes through pi_label_str_attr
    // while it creates the label.
    drop_attrs(record);
    // A label on a tab card changes what its deck shows: the deck re-stacks its cards.
    if (TabCard *card = obj_card(label); card && card->deck && card->deck->area)
        pi_graph_mark_dirty(card->deck->area, PI_GRAPH_UPD_DECK);
    return result;
}

void pi_label_destroy(SmLabel *label, int flag)
{
    PiLabel *record = pi_label_of(label);
    if (!record)
        return;
    // The driver takes down the window first and its data second. Then the record leaves the chain
    // and its registrations are dropped, so nothing there refers to it when it is freed.
    pi_driver_call(PI_OP_LABEL_DESTROY, flag, record);
    pi_driver_call(PI_OP_LABEL_DATA_FREE, flag, record);
    qi_label_ext_remove(label, &record->ext);
    pi_reg_drop_all(record);
    free_record(record);
}

void pi_label_recompute(PiLabel *record)
{
    // When the attributes cannot be allocated, the old geometry stays in force.
    if (!record || !decode(record))
        return;
    take_attrs(record);
    geometry(record);
    drop_attrs(record);
}

int pi_label_request_show(SmLabel *label)
{
    PiForm *form = form_of_label(label);
    if (!label || !label->head.owner || !form)
        return -2;
    // A label already waiting is not queued again, and a form without a window queues nothing.
    if (!has_window(form) || pi_form_list_has(&form->label_lists[PI_LABELS_WAITING], label))
        return 0;
    if (int failed = pi_form_list_add(&form->label_lists[PI_LABELS_WAITING], label))
        return failed;
    return pi_reg_add(form, PI_REG_UPDATE);
}

int pi_label_drop(SmLabel *label)
{
    PiForm *form = form_of_label(label);
    if (!label || !label->head.owner || !form)
        return -2;
    if (!has_window(form))
        return 0;
    pi_label_destroy(label, 0);
    // Done even when there was no record: a label still waiting to be created must not be created
    // by the next flush.
    remove_from_lists(form, label);
    return 0;
}

int pi_label_colors_changed(SmLabel *label)
{
    PiForm *form = form_of_label(label);
    if (!label || !label->head.owner || !form)
        return -2;
    PiLabel *record = pi_label_of(label);
    if (!qi_label_presentable(label) || !record || !record->colours)
        return 0;
    int changed = 0;
    pi_label_colors_refresh(record, &changed);
    // Only a real difference queues an update; recolouring to the same colours costs the driver
    // nothing.
    return changed ? mark_changed(label, PI_LABEL_PENDING_COLOURS) : 0;
}

int pi_label_text_changed(SmLabel *label) { return mark_changed(label, PI_LABEL_PENDING_TEXT); }

int pi_label_geometry_changed(SmLabel *label)
{
    // The text bit is set first and the geometry bit second, so success leaves both pending. A
    // failure of the first stops here.
    if (int result = pi_label_text_changed(label); result != 0)
        return result;
    return mark_changed(label, PI_LABEL_PENDING_GEOMETRY);
}

int pi_label_request(int request, long argument, SmLabel *label)
{
    switch (request) {
    case PI_CTL_LABEL_SHOW: return pi_label_request_show(label);
    case PI_CTL_LABEL_DROP: {
        const int result = pi_label_drop(label);
        // Argument 1 asks for a rebuild: the record goes now and a new one is made when the
        // waiting list is flushed.
        return result == 0 && argument == 1 ? pi_label_request_show(label) : result;
    }
    case PI_CTL_LABEL_CHANGED: return pi_label_colors_changed(label);
    case PI_CTL_LABEL_CHANGED_2: return pi_label_geometry_changed(label);
    case PI_CTL_LABEL_CHANGED_4: return pi_label_text_changed(label);
    default: return 0;
    }
}

int pi_form_create_labels(PiForm *form)
{
    int created = 0;
    for (SmLabel *label = qi_label_first(pi_form_screen(form)); label; label = qi_label_next(label)) {
        // Labels that already have a record are passed over, so this can run again on a form that
        // is partly filled.
        if (!qi_label_presentable(label) || pi_label_of(label))
            continue;
        pi_label_create(form, label);
        created++;
    }
    return created;
}

int pi_form_flush_new_labels(PiForm *form)
{
    if (!has_window(form))
        return 0;
    int created = 0;
    while (auto *label = static_cast<SmLabel *>(pi_form_list_pop(&form->label_lists[PI_LABELS_WAITING]))) {
        // Between queuing and this flush the label may have been given a record by
        // pi_form_create_labels, or may no longer be presentable.
        if (!qi_label_presentable(label) || pi_label_of(label))
            continue;
        pi_label_create(form, label);
        created++;
    }
    return created;
}

int pi_form_flush_label_changes(PiForm *form)
{
    if (!form)
        return 0;
    while (auto *label = static_cast<SmLabel *>(pi_form_list_pop(&form->label_lists[PI_LABELS_CHANGED]))) {
        PiLabel *record = pi_label_of(label);
        // The record may have been destroyed since the label was queued, or an earlier entry for
        // the same label may have applied its bits already.
        if (!record || !record->pending)
            continue;
        if (!decode(record))
            break;
        pi_driver_call(PI_OP_LABEL_UPDATE, 0, record);
        drop_attrs(record);
        // Cleared after the call, so the pending bits are still in the record while the driver
        // applies them.
        record->pending = 0;
    }
    return 0;
}

void pi_form_drop_labels(PiForm *form, int flag)
{
    // Only the records go. The labels themselves stay, so the walk can step on from each one.
    for (SmLabel *label = qi_label_first(pi_form_screen(form)); label; label = qi_label_next(label))
        pi_label_destroy(label, flag);
}

void pi_form_clear_label_lists(PiForm *form)
{
    if (form)
        for (PiFormList &list : form->label_lists)
            pi_form_list_drop(&list);
}

void pi_label_attr_changed(PiLabel *record, int attribute)
{
    if (!record)
        return;
    SmLabel *label = record->label;
    SmScreen *screen = label->head.owner;
    // Measured first, because the cases below write the resulting pixel values back to the label.
    pi_label_recompute(record);
    switch (attribute) {
    case 13:
    case 14: {
        const int value = attribute == 13 ? record->height : record->width;
        // A new height measuring 48 pixels is stored as the text "48" under attribute 40, a width
        // under 39. The second recompute then reads the label with that value in place.
        write_pixels(label, attribute == 13 ? 40 : 39, value);
        pi_label_recompute(record);
        pi_screen_relayout(screen);
        if (value)
            pi_label_geometry_changed(label);
        else
            control(PI_CTL_LABEL_DROP, 1, label); // a cleared size takes the label's natural size
        break;
    }
    case 15:
    case 16:
        // A position is stored in the same way, x under 41 and y under 42, but only a relayout
        // follows; the label is not marked as changed.
        write_pixels(label, attribute == 15 ? 41 : 42, attribute == 15 ? record->x : record->y);
        pi_label_recompute(record);
        pi_screen_relayout(screen);
        break;
    case 18: case 19: case 145: case 146: case 159:
        pi_screen_relayout(screen);
        break;
    default:
        // Any other attribute is handled by rebuilding: drop the record and queue the label to be
        // created again.
        control(PI_CTL_LABEL_DROP, 1, label);
        break;
    }
}

int pi_label_size(PiLabel *record, int *width, int *height)
{
    if (!record)
        return -2;
    int w = record->width, h = record->height;
    // One missing dimension is enough to ask the driver, and its answer replaces both: 120 by 0
    // with a natural size of 118 by 20 gives 118 by 20. If the driver refuses, the measured values
    // stand, zeros included. The record itself is not changed.
    if ((w == 0 || h == 0) && qi_label_size_to_contents(record->label)) {
        PiSizeRecord size{record, 0, 0};
        if (pi_driver_call(PI_OP_NATURAL_SIZE, kNaturalSizeOfLabel, &size) == 0) {
            w = size.width;
            h = size.height;
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 0;
}

// Decoded attributes are present only while a label is being created, measured or updated, so
// queries belong inside those driver calls.
const char *pi_label_str_attr(PiLabel *record, int query) { return record ? pi_attr_str(record->attrs, query) : nullptr; }
SmLabel *pi_label_object(PiLabel *record) { return record ? record->label : nullptr; }
