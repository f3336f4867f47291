// Colours of presentation objects (see pi_colors.h).
//
// A colour record owns its two text buffers (freed with it by pi_colors_free). A text that does
// not fit its buffer gets a bigger one; when memory runs out the record keeps its old colours
// (-1): a cut text would name another colour.
#include "present/objects/pi_colors.h"

#include "manager/display/sm_display_colours.h"
#include "manager/term/term_attrs.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int kBasicColours = 16;
constexpr int kTextCapacity = 32; // room for every basic and system colour name
constexpr unsigned kBlank = 8;
constexpr unsigned kReverse = 16;
constexpr unsigned kInherited = 16384;
// 50944 is 0xC700: the bits of the high byte that basic_indexes reads for the background (0x8700)
// plus kInherited (0x4000). kBlank and kReverse lie in the low byte, so masking with this constant
// drops both.
constexpr unsigned kBackgroundBits = 50944; // B_BACKATT
constexpr int kForegroundKey = 83;
constexpr int kBackgroundKey = 84;

// Filled by the driver in pi_colors_init and released here with sm_ffree. Fresh records borrow
// these pointers, so a text has to be copied into a record's own buffer before the table is filled
// again or reset.
char *basic_colours[kBasicColours];

int default_rule(PiColorRecord *record, const PiColorRecord *fresh);
// The rule refresh applies, shared by forms, objects, labels and graphics objects. recolor_under
// switches it for one recolouring and then puts default_rule back, so a refresh that runs in
// between follows the switched rule.
PiColorRule rule = default_rule;

// A stored record holds an empty buffer where a fresh one holds null; without this equality each
// refresh of a colour without text would report a change.
bool same_text(const char *a, const char *b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0; // null and empty count as equal
}

// There is no length check here: the buffer must come from buffer_for, which has already made room
// for the text and its terminating zero.
void copy_text(char *buffer, const char *text)
{
    if (text)
        std::strcpy(buffer, text);
    else
        buffer[0] = 0;
}

// A buffer that holds `text`: the record's own when it is big enough, else a new one (null when
// memory runs out).
char *buffer_for(char *own, int capacity, const char *text, int *new_capacity)
{
    // The terminating zero counts too: with a capacity of 32, a name of 31 characters needs 32
    // bytes and stays in the old buffer, while one of 32 characters needs 33 and gets a new buffer
    // of exactly that size.
    const std::size_t needed = std::strlen(text ? text : "") + 1;
    *new_capacity = capacity;
    if (own && needed <= static_cast<std::size_t>(capacity))
        return own;
    auto *bigger = static_cast<char *>(sm_fmalloc(needed));
    if (bigger)
        *new_capacity = static_cast<int>(needed);
    return bigger;
}

// Copies both texts into the record, growing a buffer that is too small; false, with the record
// unchanged, when memory runs out.
bool take_texts(PiColorRecord *record, const char *foreground, const char *background)
{
    // Both buffers are obtained before either old one is released, which is what makes the change
    // all or nothing. The two texts must not point into the record's own buffers, because copying
    // comes last, when an old buffer may be gone.
    int foreground_capacity = 0, background_capacity = 0;
    char *new_foreground = buffer_for(record->foreground, record->foreground_capacity, foreground, &foreground_capacity);
    char *new_background = buffer_for(record->background, record->background_capacity, background, &background_capacity);
    if (!new_foreground || !new_background) {
        // A pointer equal to the record's own means no new buffer was made for that side; freeing
        // it would leave the record with a dangling text.
        if (new_foreground != record->foreground)
            sm_ffree(new_foreground);
        if (new_background != record->background)
            sm_ffree(new_background);
        return false;
    }
    // The new buffer belongs to the record from here on, and its capacity must change with it,
    // since buffer_for relies on that number at the next refresh.
    if (new_foreground != record->foreground) {
        sm_ffree(record->foreground);
        record->foreground = new_foreground;
        record->foreground_capacity = foreground_capacity;
    }
    if (new_background != record->background) {
        sm_ffree(record->background);
        record->background = new_background;
        record->background_capacity = background_capacity;
    }
    copy_text(record->foreground, foreground);
    copy_text(record->background, background);
    return true;
}

// Copies `fresh` into the record only when something visible differs, and then raises change_count
// so that records inheriting from this one notice. The borrowed texts of `fresh` are copied, never
// kept.
int default_rule(PiColorRecord *record, const PiColorRecord *fresh)
{
    // Of the attribute word only the reverse bit is compared. Another attribute bit that changes
    // alone leaves the record as it was, with the old word and the answer 0.
    if (record->flags == fresh->flags && (record->attributes & kReverse) == (fresh->attributes & kReverse) &&
        record->inherited_from == fresh->inherited_from && record->inherited_count == fresh->inherited_count &&
        same_text(record->foreground, fresh->foreground) && same_text(record->background, fresh->background))
        return 0;
    // The texts go first because this is the one step that can fail; returning here leaves flags,
    // counts and source matching the old texts.
    if (!take_texts(record, fresh->foreground, fresh->background))
        return -1;
    record->flags = fresh->flags;
    record->attributes = fresh->attributes;
    record->inherited_from = fresh->inherited_from;
    record->inherited_count = fresh->inherited_count;
    record->source = fresh->source;
    record->change_count++;
    return 1;
}

// One side is enough: a system foreground with a text counts even when the background is basic.
bool has_system_text(const PiColorRecord *record)
{
    return ((record->flags & PI_COLOR_FG_SYSTEM) && record->foreground && *record->foreground) ||
           ((record->flags & PI_COLOR_BG_SYSTEM) && record->background && *record->background);
}

// Not the opposite of has_system_text: a record with two system colours, one with a text and one
// without, satisfies both, and a record without system colours satisfies neither.
bool system_without_text(const PiColorRecord *record)
{
    return ((record->flags & PI_COLOR_FG_SYSTEM) && !(record->foreground && *record->foreground)) ||
           ((record->flags & PI_COLOR_BG_SYSTEM) && !(record->background && *record->background));
}

// A missing or empty text passes without asking the driver, as there is no name to check.
bool driver_accepts(const char *text)
{
    return !text || !*text || pi_driver_call(PI_OP_COLOR_NAME_VALID, 0, const_cast<char *>(text)) != 0;
}

// Used while system colours change. A system colour keeps its name when its value changes, so
// default_rule would see equal texts; here having such a text is itself reason to report a change.
// Nothing is copied from `fresh`.
int syscolor_rule(PiColorRecord *record, const PiColorRecord *fresh)
{
    if (record->inherited_count != fresh->inherited_count || has_system_text(record)) {
        record->change_count++;
        return 1;
    }
    // Only the count moves in this case: the caller is told 0, but records that compare their
    // inherited_count with this one will find a difference.
    if (system_without_text(record) || !driver_accepts(record->foreground) || !driver_accepts(record->background))
        record->change_count++;
    return 0;
}

// Reports just the records whose inherited background has a new count. For example, a label that
// stored 3 from its form is reported once the form's count is 4; a record that inherits nothing
// has 0 on both sides and is passed over.
int three_d_rule(PiColorRecord *record, const PiColorRecord *fresh)
{
    if (record->inherited_count == fresh->inherited_count)
        return 0;
    record->change_count++;
    return 1;
}

// A record whose texts are empty buffers from the start: the driver reads them before any colour.
PiColorRecord *new_record()
{
    auto *record = static_cast<PiColorRecord *>(sm_zalloc(sizeof(PiColorRecord)));
    if (!record)
        return nullptr;
    // Each text begins as an empty string, so a first refresh that yields no colour texts finds
    // them equal and needs no copy.
    record->foreground = static_cast<char *>(sm_zalloc(kTextCapacity));
    record->background = static_cast<char *>(sm_zalloc(kTextCapacity));
    if (!record->foreground || !record->background) {
        pi_colors_free(record);
        return nullptr;
    }
    // Must match the sizes allocated above, because buffer_for decides from these numbers whether
    // a text fits.
    record->foreground_capacity = record->background_capacity = kTextCapacity;
    return record;
}

// One colour of a colour set from the screen manager's colour value of its key.
void take_source(PiColorSpec *colour_set, int which, int value, const char *name)
{
    // Index 0 is the foreground and 1 the background. The name is borrowed from the caller, not
    // copied, so the colour set is usable only as long as that text is.
    PiColorPair &pair = colour_set->pair[which];
    pair.text = nullptr;
    // A negative value is treated like 0, no source of its own. A background value of 0x8001
    // becomes mode 1, the same as 1 does for a foreground.
    const int mode = value < 0 ? 0 : (value & 0x7fff); // bit 15 marks a background part
    // Only a background can be inherited, and only when it has no colour of its own: the
    // kInherited bit is ignored for modes 1 and above.
    if (mode == 0)
        pair.kind = which == 1 && (colour_set->attributes & kInherited) ? PI_COLOR_INHERITED : PI_COLOR_BASIC;
    else if (mode == 1)
        pair.kind = name && *name ? PI_COLOR_TEXT : PI_COLOR_BASIC;
    else
        pair.kind = PI_COLOR_SYSTEM;
    if (pair.kind == PI_COLOR_TEXT || pair.kind == PI_COLOR_SYSTEM)
        pair.text = name;
}

// Basic colour indexes from the attribute word. When both colours are basic the word is first
// shown as the display shows it, which turns reverse video into swapped colours; the record
// then must not swap them a second time.
void basic_indexes(PiColorSpec *colour_set)
{
    // A local copy takes the mapped word; colour_set->attributes keeps the original, whose reverse
    // bit pi_color_spec_to_record still needs for the flags.
    unsigned attributes = colour_set->attributes;
    if (colour_set->pair[0].kind == PI_COLOR_BASIC && colour_set->pair[1].kind == PI_COLOR_BASIC)
        attributes = static_cast<unsigned>(sm_colormap_attr(static_cast<int>(attributes)));
    for (int which = 0; which < 2; which++) {
        // The low byte is the foreground, the next one the background. Bits 0 to 2 give the colour
        // and bit 7 adds 8, so 0x07 is index 7 and 0x87 is 15. Bits 3 to 6 are left out, among
        // them kBlank, kReverse and, in the high byte, kInherited.
        const unsigned byte = (attributes >> (which * 8)) & 0xff;
        colour_set->pair[which].index = static_cast<int>(((byte >> 7) & 1) * 8 + (byte & 7));
    }
}

void build_spec(PiColorSpec *colour_set, unsigned attributes, int foreground, const char *foreground_name, int background,
                const char *background_name)
{
    *colour_set = PiColorSpec{};
    // The order matters: take_source reads the attributes to recognise an inherited background,
    // and basic_indexes needs both kinds settled before it can decide whether to map the word.
    colour_set->attributes = attributes;
    take_source(colour_set, 0, foreground, foreground_name);
    take_source(colour_set, 1, background, background_name);
    basic_indexes(colour_set);
}

// An inherited background of a widget, label or area: from the grid the widget lies in, else
// from the owner screen.
void resolve_inherited(PiColorSpec *colour_set, SmScreen *owner, SmArea *grid)
{
    if (colour_set->pair[1].kind != PI_COLOR_INHERITED)
        return;
    // The grid wins over the screen because it lies between the two: the grid's own record may in
    // turn inherit from the form, and a change travels form, grid, element through the change
    // counts.
    if (grid) {
        colour_set->pair[1].kind = PI_COLOR_FROM_GRID;
        colour_set->reference = grid;
        colour_set->reference_kind = SM_OBJ_AREA;
    } else {
        colour_set->pair[1].kind = PI_COLOR_FROM_FORM;
        colour_set->reference = owner;
        colour_set->reference_kind = SM_OBJ_SCREEN;
    }
}

// The result is borrowed from the basic table or the colour set. Inherited kinds give null, since
// their colour is found through the record's inherited_from instead of a text.
const char *pair_text(const PiColorPair &pair)
{
    switch (pair.kind) {
    case PI_COLOR_BASIC: return pi_basic_color(pair.index);
    case PI_COLOR_TEXT:
    case PI_COLOR_SYSTEM: return pair.text;
    default: return nullptr;
    }
}

// The record an inherited background comes from, and its change count.
void inherited_source(const PiColorSpec *colour_set, PiColorRecord *record)
{
    // Without a reference the inherited fields stay as the caller cleared them, so the count is 0
    // and never differs between refreshes.
    if (!colour_set->reference)
        return;
    record->source = colour_set->reference;
    if (colour_set->reference_kind == SM_OBJ_SCREEN) {
        PiForm *form = pi_form_of(PI_FORM_OF_SCREEN, colour_set->reference);
        record->inherited_from = form;
        // The count is a snapshot taken now. While the form or grid has no colour record it stays
        // 0, and a later record with a higher count shows up as a change at the next refresh.
        if (auto *from = form ? static_cast<PiColorRecord *>(form->colours) : nullptr)
            record->inherited_count = from->change_count;
    } else {
        PiGraph *graph = pi_graph_of(static_cast<SmArea *>(colour_set->reference));
        record->inherited_from = graph;
        if (auto *from = graph ? static_cast<PiColorRecord *>(graph->colours) : nullptr)
            record->inherited_count = from->change_count;
    }
}

// Looks the form or grid up again through `source`, and uses the pointer stored in inherited_from
// only when that lookup finds nothing. Null when there is no record or nothing is inherited.
void *inherited_drvobj(const PiColorRecord *record)
{
    if (!record || !record->inherited_from)
        return nullptr;
    if (record->flags & PI_COLOR_BG_FROM_GRID) {
        PiGraph *graph = pi_graph_of(static_cast<SmArea *>(record->source));
        return pi_graph_drvobj(graph ? graph : static_cast<PiGraph *>(record->inherited_from));
    }
    PiForm *form = pi_form_of(PI_FORM_OF_SCREEN, record->source);
    return pi_ext_drvobj(form ? form : record->inherited_from);
}

// Refreshes a record slot from a colour set (built by `make`): creates the record on first use.
template <typename Make>
int refresh(void **slot, int *changed, bool create, Make make)
{
    // Cleared before anything can return, so the caller reads 0 on each early exit.
    if (changed)
        *changed = 0;
    auto *record = static_cast<PiColorRecord *>(*slot);
    if (!record) {
        // An object whose colours nobody has asked for has nothing to keep up to date; the
        // pi_..._colors getters create the record later, from the state at that time.
        if (!create)
            return 0;
        record = new_record();
        if (!record)
            return -1;
        *slot = record;
    }
    PiColorSpec colour_set{};
    // Only -2 stops the refresh. Another non-zero answer is passed on, and pi_color_spec_to_record
    // then gives a plain record with attribute 7.
    const int failed = make(&colour_set);
    if (failed == -2)
        return -2; // a null object: the old record stays
    PiColorRecord fresh{};
    pi_color_spec_to_record(&colour_set, &fresh, failed);
    // `fresh` lives on the stack and only borrows its texts, so it needs no freeing; the rule must
    // copy whatever it wants to keep.
    const int answer = rule(record, &fresh);
    if (answer < 0)
        return -1;
    if (changed)
        *changed = answer;
    return 0;
}

// Hands out the record's own buffers, not copies. They are valid until a refresh changes or
// replaces the text, or the record is freed. Output pointers that are null are skipped; without a
// record the others get null or 0.
void outputs(const PiColorRecord *record, const char **foreground, const char **background, int *flags,
             void **inherited)
{
    if (foreground)
        *foreground = record ? record->foreground : nullptr;
    if (background)
        *background = record ? record->background : nullptr;
    if (flags)
        *flags = record ? record->flags : 0;
    if (inherited)
        *inherited = inherited_drvobj(record);
}

// Only a widget that carries the grid column extension is searched for its grid; for others the
// answer is null and resolve_inherited turns to the owner screen.
SmArea *grid_of(SmWidget *widget)
{
    return widget && ext_find(widget->head.ext, EXT_GRID_COLUMN) ? obj_find_container(widget, AREA_GRID) : nullptr;
}

int object_spec(PiObject *obj, PiColorSpec *colour_set)
{
    SmElement *element = pi_obj_elem(obj);
    if (!element)
        return -2;
    // An object showing an entire array takes the effective attribute of the element. A grid
    // column also shows an array, but counts as a single occurrence here, so the occurrence's
    // value is used.
    const bool whole = pi_obj_shows_array(obj) && !(obj->array && (obj->array->flags & PI_ARRAY_GRID_COLUMN));
    return qi_field_color_spec(element, whole ? 0 : 1, colour_set);
}

// A refresh that fails for lack of memory, or for a null graph, leaves `changed` at 0 and so reads
// as unchanged.
int read_graph_colours(PiGraph *graph)
{
    int changed = 0;
    pi_graph_colors_refresh(graph, &changed);
    return changed;
}

// Called by pi_form_free through the table of part functions. The slot is cleared so that a later
// look at the form finds no freed record.
void free_form_colours(PiForm *form)
{
    if (form) {
        pi_colors_free(form->colours);
        form->colours = nullptr;
    }
}

} // namespace

void pi_colors_init()
{
    // Texts of an earlier call are released first, so calling this again does not lose them.
    for (char *&text : basic_colours) {
        sm_ffree(text);
        text = nullptr;
    }
    // The table must be empty at this point, as the driver stores its texts straight into it,
    // kBasicColours entries at most.
    pi_driver_call(PI_OP_BASIC_COLORS, kBasicColours, basic_colours);
    pi_form_part_free_register(PI_FORM_PART_COLOURS, free_form_colours);
    // A graphics object's colour mark counts only when its colours really changed.
    pi_graph_set_colour_reader(read_graph_colours);
}

void pi_colors_default_rule() { rule = default_rule; }

void pi_colors_reset()
{
    // Records keep working after this, as they own copies of their texts. The free function
    // registered with the form module stays in place, so forms freed later still release their
    // colours.
    for (char *&text : basic_colours) {
        sm_ffree(text);
        text = nullptr;
    }
    rule = default_rule;
    pi_graph_set_colour_reader(nullptr);
}

// Null for an index outside 0 to 15 and for a table that is not filled; callers get a borrowed
// pointer they must not free.
const char *pi_basic_color(int index) { return index >= 0 && index < kBasicColours ? basic_colours[index] : nullptr; }

// Takes void because owners keep their record in an untyped slot. Null is accepted. The caller's
// slot is not cleared, so the caller must drop the pointer itself.
void pi_colors_free(void *record)
{
    if (auto *colours = static_cast<PiColorRecord *>(record)) {
        sm_ffree(colours->foreground);
        sm_ffree(colours->background);
        sm_ffree(colours);
    }
}

void pi_color_spec_to_record(const PiColorSpec *colour_set, PiColorRecord *record, int spec_failed)
{
    *record = PiColorRecord{};
    // No texts and no flags, just attribute 7; the record is complete and can go through the
    // comparison rule like another.
    if (spec_failed) {
        record->attributes = 7;
        return;
    }
    const PiColorPair *foreground = &colour_set->pair[0];
    const PiColorPair *background = &colour_set->pair[1];
    // The original word is stored, reverse bit included, even where the colours below are swapped.
    record->attributes = colour_set->attributes;
    // Two basic colours were swapped by the attribute mapping already.
    if ((colour_set->attributes & kReverse) && !(foreground->kind == PI_COLOR_BASIC && background->kind == PI_COLOR_BASIC))
        std::swap(foreground, background);
    // Blank text is drawn in the background's colour. This must follow the swap, or a field both
    // blank and reversed would take the colour of the wrong side.
    if (colour_set->attributes & kBlank)
        foreground = background;
    record->foreground = const_cast<char *>(pair_text(*foreground));
    record->background = const_cast<char *>(pair_text(*background));
    // The flags describe the colours after swapping and blanking. A reversed pair with a system
    // foreground and a text background thus ends with the system flag on the background.
    if (foreground->kind == PI_COLOR_SYSTEM)
        record->flags |= PI_COLOR_FG_SYSTEM;
    if (background->kind == PI_COLOR_SYSTEM)
        record->flags |= PI_COLOR_BG_SYSTEM;
    if (background->kind == PI_COLOR_FROM_FORM)
        record->flags |= PI_COLOR_BG_FROM_FORM;
    if (background->kind == PI_COLOR_FROM_GRID)
        record->flags |= PI_COLOR_BG_FROM_GRID;
    if (colour_set->attributes & kReverse)
        record->flags |= PI_COLOR_REVERSE;
    inherited_source(colour_set, record);
}

// ---- Sources ----------------------------------------------------------------------------

namespace {

// The foreground's colour name of the last colour set built: a colour source hands its names
// out in one buffer of its own, which the background's lookup fills again. Kept until the next
// set.
std::string foreground_kept;

// Both colour sources of an object into its colour set.
template <typename Object>
void both_sources(int (*source)(Object *, int, const char **), Object *object, unsigned attributes,
                  PiColorSpec *colour_set)
{
    const char *foreground_name = nullptr, *background_name = nullptr;
    const int foreground = source(object, kForegroundKey, &foreground_name);
    // Must happen before the background is looked up, or the foreground would carry the
    // background's name. The background name stays in the source's buffer, so the set has to be
    // turned into a record before the next lookup.
    if (foreground_name) {
        foreground_kept = foreground_name;
        foreground_name = foreground_kept.c_str();
    }
    const int background = source(object, kBackgroundKey, &background_name);
    build_spec(colour_set, attributes, foreground, foreground_name, background, background_name);
}

} // namespace

int qi_screen_color_spec(SmScreen *screen, PiColorSpec *colour_set)
{
    if (!screen)
        return -2;
    const char *name = nullptr;
    const int background = sm_screen_color_source(screen, kBackgroundKey, &name);
    // No foreground is asked for: 0 makes it basic. An inherited background is not resolved,
    // because a screen has no form or grid above it here, and so yields no text.
    build_spec(colour_set, screen->default_attr, 0, nullptr, background, name);
    return 0;
}

int qi_field_color_spec(SmElement *element, int occurrence_attr, PiColorSpec *colour_set)
{
    if (!element)
        return -2;
    unsigned attributes = 0;
    // A non-zero occurrence_attr takes the value kept for this occurrence, 0 the effective
    // attribute; object_spec chooses between them.
    if (occurrence_attr)
        qi_elem_value(&attributes, QI_VALUE_ELEMENT, element);
    else
        attributes = sm_elem_effective_attr(element);
    both_sources(sm_field_color_source, element->widget, attributes, colour_set);
    resolve_inherited(colour_set, element->widget ? element->widget->head.owner : nullptr, grid_of(element->widget));
    return 0;
}

int qi_label_color_spec(SmLabel *label, PiColorSpec *colour_set)
{
    if (!label)
        return -2;
    both_sources(sm_label_color_source, label, label->attr, colour_set);
    // No grid is passed, so an inherited label background always refers to the owner screen.
    resolve_inherited(colour_set, label->head.owner, nullptr);
    return 0;
}

int qi_graph_color_spec(SmArea *area, PiColorSpec *colour_set)
{
    if (!area)
        return -2;
    both_sources(sm_area_color_source, area, area->attr, colour_set);
    resolve_inherited(colour_set, area->head.owner, nullptr);
    return 0;
}

int qi_attr_color_spec(unsigned attributes, PiColorSpec *colour_set)
{
    // With two sources of 0 the colours can only be basic, or inherited for the background; no
    // colour text is ever involved.
    build_spec(colour_set, attributes, 0, nullptr, 0, nullptr);
    return 0;
}

// ---- Records of the presentation objects -------------------------------------------------

int pi_form_colors_refresh(PiForm *form, int *changed)
{
    if (!form)
        return -2;
    return refresh(&form->colours, changed, false, [&](PiColorSpec *colour_set) {
        const int answer = qi_screen_color_spec(form->screen, colour_set);
        // build_spec has already computed the background index, so clearing the foreground and
        // masking the word afterwards does not disturb it. Removing the reverse and blank bits
        // keeps pi_color_spec_to_record from moving the empty foreground into the background.
        colour_set->pair[0] = PiColorPair{0, 0, nullptr}; // a form has a background only
        colour_set->attributes &= kBackgroundBits;
        return answer;
    });
}

int pi_obj_colors_refresh(PiObject *obj, int *changed)
{
    if (!obj)
        return -2;
    return refresh(&obj->colours, changed, false, [&](PiColorSpec *colour_set) { return object_spec(obj, colour_set); });
}

int pi_label_colors_refresh(PiLabel *label, int *changed)
{
    if (!label)
        return -2;
    return refresh(&label->colours, changed, false,
                   [&](PiColorSpec *colour_set) { return qi_label_color_spec(label->label, colour_set); });
}

int pi_graph_colors_refresh(PiGraph *graph, int *changed)
{
    if (!graph)
        return -2;
    return refresh(&graph->colours, changed, false,
                   [&](PiColorSpec *colour_set) { return qi_graph_color_spec(graph->object, colour_set); });
}

int pi_form_colors(PiForm *form, const char **background, int *flags)
{
    if (!form)
        return -2;
    if (!form->colours) {
        // Has to build the set exactly as pi_form_colors_refresh does; otherwise the first refresh
        // would find a difference where no colour changed.
        const int answer = refresh(&form->colours, nullptr, true, [&](PiColorSpec *colour_set) {
            const int result = qi_screen_color_spec(form->screen, colour_set);
            colour_set->pair[0] = PiColorPair{0, 0, nullptr};
            colour_set->attributes &= kBackgroundBits;
            return result;
        });
        if (answer != 0)
            return answer;
    }
    // An existing record is returned as it stands, without asking the screen manager again;
    // bringing it up to date is the work of pi_form_colors_refresh.
    auto *record = static_cast<PiColorRecord *>(form->colours);
    outputs(record, nullptr, background, flags, nullptr);
    return static_cast<int>(record->attributes);
}

int pi_obj_colors(PiObject *obj, const char **foreground, const char **background, int *flags, void **inherited)
{
    if (!obj)
        return -2;
    // Only the first call builds the record. -1 for lack of memory or -2 for an object without an
    // element goes straight back, leaving the outputs untouched.
    if (!obj->colours)
        if (int answer = refresh(&obj->colours, nullptr, true, [&](PiColorSpec *colour_set) { return object_spec(obj, colour_set); }))
            return answer;
    auto *record = static_cast<PiColorRecord *>(obj->colours);
    outputs(record, foreground, background, flags, inherited);
    return static_cast<int>(record->attributes);
}

int pi_label_colors(PiLabel *label, const char **foreground, const char **background, int *flags, void **inherited)
{
    if (!label)
        return -2;
    if (!label->colours)
        if (int answer = refresh(&label->colours, nullptr, true,
                                 [&](PiColorSpec *colour_set) { return qi_label_color_spec(label->label, colour_set); }))
            return answer;
    auto *record = static_cast<PiColorRecord *>(label->colours);
    outputs(record, foreground, background, flags, inherited);
    return static_cast<int>(record->attributes);
}

int pi_graph_colors(PiGraph *graph, const char **foreground, const char **background, int *flags, void **inherited)
{
    if (!graph)
        return -2;
    if (!graph->colours)
        if (int answer = refresh(&graph->colours, nullptr, true,
                                 [&](PiColorSpec *colour_set) { return qi_graph_color_spec(graph->object, colour_set); }))
            return answer;
    auto *record = static_cast<PiColorRecord *>(graph->colours);
    outputs(record, foreground, background, flags, inherited);
    return static_cast<int>(record->attributes);
}

int pi_attr_colors(unsigned attributes, const char **foreground, const char **background)
{
    PiColorSpec colour_set{};
    const int failed = qi_attr_color_spec(attributes, &colour_set);
    PiColorRecord record{};
    // The record is temporary, but the texts handed out are not: both point into the basic table
    // or are null, so they outlive this call until the table is filled again or reset.
    pi_color_spec_to_record(&colour_set, &record, failed);
    if (foreground)
        *foreground = record.foreground;
    if (background)
        *background = record.background;
    return failed ? 7 : static_cast<int>(attributes);
}

int pi_elem_colors(SmElement *element, const char **foreground, const char **background)
{
    if (!element)
        return 0;
    const unsigned attributes = sm_elem_effective_attr(element);
    // An attribute of 0 means there is nothing to colour with: the answer is 0 and the output
    // pointers are not written, so the caller must not read them then.
    if (!attributes)
        return 0;
    pi_attr_colors(attributes, foreground, background);
    return 1;
}

namespace {

void recolor_under(PiForm *form, PiColorRule refresh_rule)
{
    // The switched rule reaches the records only through refreshes made while sm_screen_recolor
    // runs. default_rule is restored even when there is no screen to recolour.
    rule = refresh_rule;
    if (form && form->screen)
        sm_screen_recolor(form->screen);
    rule = default_rule;
}

} // namespace

void pi_colors_syscolor_refresh(PiForm *form) { recolor_under(form, syscolor_rule); }

void pi_colors_3d_refresh(PiForm *form)
{
    // Raised before the recolouring, so that the fresh records built during it pick up the new
    // count and three_d_rule sees it differ from the stored one.
    if (auto *record = form ? static_cast<PiColorRecord *>(form->colours) : nullptr)
        record->change_count++; // every record inheriting from it sees a new count
    recolor_under(form, three_d_rule);
}
