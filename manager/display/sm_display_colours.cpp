// Field colours (see sm_display_colours.h).
//
// Colour names go through the colour map: an entry with an alias sends the lookup on to the
// alias, at most ten lookups in all, so that a cycle of aliases in a damaged map ends in the
// unresolved colour instead of a loop.
#include "manager/display/sm_display_colours.h"
#include "manager/mouse/mouse_support.h"

#include <cstring>
#include <set>
#include <string>

#include "screen/arrays/array_scroll.h"
#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/sm_object_state.h"
#include "manager/term/term_attrs.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kBackgroundBit = 0x8000;
constexpr unsigned kBackgroundBits = 0xC700;
constexpr unsigned kForegroundKeep = 0xE708;
constexpr unsigned kInherited = 0x4000;
constexpr int kAliasLookups = 10;
constexpr unsigned char kElemNeedsRedraw = 0x10;

// Colour names stored without their terminator, kept once each: a name handed out stays
// valid while further lookups run.
std::set<std::string> &unterminated_names()
{
    static std::set<std::string> names;
    return names;
}
int drawing_lines = 0;  // SmElemDrawing scopes open

int default_index_of_widget(const SmWidget *widget)
{
    switch (widget->type) {
    case 0: case 2: return 3;
    case 1: case 21: return 2;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 7: return 14;
    case 8: return 8;
    case 9: return 9;
    case 10: case 11: return 10;
    case 12: return 16;
    case 13: return 30;
    case 15: return 31;
    case 20: return 29;
    default: return 0;
    }
}

int default_index_of_area(const SmArea *area)
{
    if (area->flags & AREA_CHART)
        return 17;
    if (area->flags & AREA_GRID)
        return 18;
    if (area->flags & AREA_BOX)
        return 12;
    if (area->flags & AREA_LAYOUT)
        return 19;
    if (area->flags & AREA_TAB_DECK)
        return 32;
    return 13;
}

// The report writer picks the class default of its own objects (dynamic labels, push buttons,
// display texts, layout areas) when it is running.
bool report_writer_default(const void *object, int default_index)
{
    switch (obj_kind(object)) {
    case SM_OBJ_WIDGET: {
        const int type = static_cast<const SmWidget *>(object)->type;
        return (type == WT_DYNAMIC_LABEL && default_index == 2) || type == WT_PUSH_BUTTON;
    }
    case SM_OBJ_LABEL: return true;
    case SM_OBJ_AREA: return default_index == 19;
    default: return false;
    }
}

int source(void *object, int key, int default_index, const char **name)
{
    *name = nullptr;
    int mode = sm_color_edit_get(obj_head(object)->ext, key, name);
    int value = mode;
    if (mode == 2) {
        value = (default_index << 8) | 2;
        if (report_writer_default(object, default_index))
            value = sm_rw_ctrl(RW_OP_DEFAULT_COLOUR, value, object, value);
    }
    if (mode == 1 && *name)
        *name = sm_color_name_followed(*name);
    if (key == NB_BACKGROUND || key == NB_BACKGROUND_BORDER)
        value |= kBackgroundBit;
    return value;
}

// Resolves a colour name through the colour-name table and its aliases.
bool resolve_name(const char *name, unsigned &colour)
{
    std::string current = name ? name : "";
    for (int i = 0; i < kAliasLookups; i++) {
        const auto &names = sm_colormap_names();
        const ColourName *found = nullptr;
        for (const ColourName &entry : names) // sorted: lower_bound is kept for the map module
            if (entry.name == current) {
                found = &entry;
                break;
            }
        if (!found)
            return false;
        if (found->alias.empty()) {
            colour = found->attr;
            return true;
        }
        current = found->alias;
    }
    return false;
}

unsigned inherit(unsigned attribute, unsigned body)
{
    if (!(attribute & kInherited))
        return attribute;
    return (attribute & ~0x8700u) | (body & kBackgroundBits);
}

int option(int number) { return sm_option(number, SM_OPTION_QUERY); }

// A mask/attribute option pair: the mask's bits cleared, then the attribute switched in.
unsigned mask_switch(unsigned a, int mask_option, int attr_option)
{
    return (a & ~static_cast<unsigned>(option(mask_option))) ^ static_cast<unsigned>(option(attr_option));
}

unsigned current_text_attr(unsigned a) { return (a | SM_ATTR_HILIGHT) ^ SM_ATTR_REVERSE; }

constexpr int kOptionCurrentField = 3;      // the current text field is shown emphasised
constexpr int kFeKeep = 54, kFeSet = 55, kFeSwitch = 56;
constexpr std::uint32_t kMenuModeFlag = 0x2;    // screen flag: QEL menu mode
constexpr unsigned char kGroupFlag2 = 0x2;

bool current_tab_card(const SmWidget *widget)
{
    const auto *card = reinterpret_cast<const TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
    const TabDeck *deck = card ? card->deck : nullptr;
    return deck && deck->current >= 0 && deck->current < deck->card_count && deck->cards[deck->current] == widget;
}

// Whether the occurrence an element shows counts as empty for its drawing: only in the old
// compatible mode, for text fields and list boxes.
bool shows_empty(const SmElement *e)
{
    const SmWidget *widget = e->widget;
    if (option(QEL5_COMPATIBLE) != 1 || (widget->type != WT_FIELD && widget->type != WT_LIST_BOX))
        return false;
    // The blank test reads the field of the current screen: the element's, for the question.
    SmScreen *previous = screen_set_current(widget->head.owner);
    const bool empty = occ_is_blank(e->field_no, 0, 0) == 1;
    screen_set_current(previous);
    return empty;
}

} // namespace

int sm_color_edit_get(ExtRecord *chain, int key, const char **name)
{
    if (name)
        *name = nullptr;
    int length = 0;
    const unsigned char *data = edit_find_sub(chain, key, -1, &length);
    if (!data || length < 1)
        return 0;
    int mode = data[0];
    if (mode == 1 && name) {
        // A terminated name is handed out where it is stored; one without its terminator as a
        // copy kept for the life of the process.
        const char *text = reinterpret_cast<const char *>(data + 1);
        const size_t size = static_cast<size_t>(length - 1);
        if (size > 0 && std::memchr(text, 0, size))
            *name = text;
        else
            *name = unterminated_names().emplace(text, size).first->c_str();
    }
    return mode;
}

const char *sm_color_name_followed(const char *name)
{
    if (!name)
        return nullptr;
    const char *current = name;
    for (int i = 0; i < kAliasLookups; i++) {
        const ColourName *found = nullptr;
        for (const ColourName &entry : sm_colormap_names())
            if (entry.name == current) {
                found = &entry;
                break;
            }
        // A name the map does not hold is a colour text of its own (a triple, a system colour).
        if (!found || found->alias.empty())
            return current;
        current = found->alias.c_str();
    }
    return name; // a chain too long: the name as stored, which does not resolve either
}

int sm_field_color_source(SmWidget *widget, int key, const char **name)
{
    if (key != NB_FOREGROUND && key != NB_BACKGROUND)
        return -1;
    return source(widget, key, default_index_of_widget(widget), name);
}

int sm_label_color_source(SmLabel *label, int key, const char **name)
{
    if (key != NB_FOREGROUND && key != NB_BACKGROUND)
        return -1;
    return source(label, key, 11, name);
}

int sm_area_color_source(SmArea *area, int key, const char **name)
{
    if (key != NB_FOREGROUND && key != NB_BACKGROUND)
        return -1;
    return source(area, key, default_index_of_area(area), name);
}

int sm_screen_color_source(SmScreen *screen, int key, const char **name)
{
    if (key != NB_BACKGROUND && key != NB_FOREGROUND_BORDER && key != NB_BACKGROUND_BORDER)
        return -1;
    return source(screen, key, key == NB_BACKGROUND ? 1 : 15, name);
}

int sm_color_apply_parts(int value, unsigned *mask, unsigned *or_word, const char *name)
{
    const bool background = (value & kBackgroundBit) != 0;
    int mode = value & 0x7fff;
    if (mode == 0)
        return 0;
    unsigned colour = 0;
    std::string chosen = name ? name : "";
    if (mode != 1) {
        if (const DefaultColour *entry = sm_colormap_default((value & 0x7fff) >> 8)) {
            if (!entry->name.empty()) {
                chosen = entry->name;
                mode = entry->kind == 2 ? 3 : 1;
            } else if (entry->kind != 2) {
                colour = entry->attr;
                mode = 0;
            } else {
                mode = 3;
            }
        }
    }
    if (mode == 1 && resolve_name(chosen.c_str(), colour)) {
        mode = 0;
        if (background)
            colour = ((colour & 0x7) << 8) | ((colour & 0x80) << 8) | (colour & kInherited);
    }
    if (mode != 0)
        colour = SM_COLOUR_UNRESOLVED;
    if (background) {
        *mask &= ~kBackgroundBits;
        *or_word |= colour & kBackgroundBits;
    } else {
        *mask &= kForegroundKeep;
        *or_word |= colour & ~kBackgroundBits;
    }
    return mode;
}

int sm_color_apply(int value, unsigned *attribute, const char *name)
{
    unsigned mask = *attribute, or_word = 0;
    int mode = sm_color_apply_parts(value, &mask, &or_word, name);
    *attribute = mask | or_word;
    return mode;
}

namespace {

// Applies the colour values of an object's colour edits (key 0: none) to a mask and an OR word.
template <typename Source, typename Object>
void colour_parts(Source source_of, Object *object, int first_key, int second_key, unsigned &mask, unsigned &or_word)
{
    for (int key : {first_key, second_key}) {
        const char *name = nullptr;
        const int value = key ? source_of(object, key, &name) : 0;
        const std::string held = name ? name : ""; // the name's buffer is reused by the next lookup
        if (value > 0)
            sm_color_apply_parts(value, &mask, &or_word, held.c_str());
    }
}

// An attribute with an object's colour edits applied in place, one after the other.
template <typename Source, typename Object>
unsigned recoloured(Source source_of, Object *object, int first_key, int second_key, unsigned attribute)
{
    for (int key : {first_key, second_key}) {
        unsigned mask = 0xffffffffu, or_word = 0;
        colour_parts(source_of, object, key, 0, mask, or_word);
        attribute = (attribute & mask) | or_word;
    }
    return attribute;
}

SmScreen *element_screen(const SmElement *e) { return e->widget ? e->widget->head.owner : nullptr; }

// A local-data-block screen is never shown, so the presentation interface never hears of it.
bool told(const SmScreen *screen) { return !screen || !(screen->flags & SCR_LDB); }

void tell_element(SmElement *e, long argument, unsigned previous, long which)
{
    if (!told(element_screen(e)))
        return;
    ElementAnnouncement data{e, static_cast<long>(previous), which};
    pi_control(PI_CTL_ATTR_CHANGED, argument, &data);
}

// The background an object with B_INHERITED takes: its container's, or the screen body's.
unsigned inherited_background(void *object, const SmScreen *screen)
{
    const SmArea *container = sm_widget_grid_ext(object);
    return (container ? container->attr : screen ? screen->default_attr : 0) & kBackgroundBits;
}

} // namespace

SmArea *sm_widget_grid_ext(void *object)
{
    if (!object || obj_kind(object) == SM_OBJ_SCREEN)
        return nullptr;
    const SmScreen *screen = obj_head(object)->owner;
    if (!screen || !(screen->flags & SCR_COLOURED_AREAS))
        return nullptr;
    return obj_find_container(object, AREA_TAB_DECK | AREA_GRID | AREA_BOX);
}

unsigned sm_elem_effective_attr(SmElement *e)
{
    if (e->bits[3] & SM_ELEM_COLOUR_CACHED)
        return e->attr;
    SmWidget *widget = e->widget;
    if (!widget)
        return e->attr;
    unsigned mask = 0xffffffffu, or_word = 0;
    colour_parts(sm_field_color_source, widget, NB_FOREGROUND, NB_BACKGROUND, mask, or_word);
    const unsigned a = (e->attr & mask) | or_word;
    if (!(a & kInherited)) {
        sm_elem_set_attr(e, a);
        e->bits[3] |= SM_ELEM_COLOUR_CACHED;
        return a;
    }
    // The widget's elements share its edits and its container: compute them all at once.
    const unsigned background = inherited_background(widget, widget->head.owner);
    auto compute = [&](SmElement *each) {
        each->attr = inherit((each->attr & mask) | or_word, background);
        each->bits[3] |= SM_ELEM_COLOUR_CACHED;
    };
    for (int i = 0; i < widget->element_count && widget->first; i++)
        if (!(widget->first[i].bits[3] & SM_ELEM_COLOUR_CACHED))
            compute(widget->first + i);
    if (!(e->bits[3] & SM_ELEM_COLOUR_CACHED)) // not among its widget's elements
        compute(e);
    return e->attr;
}

void sm_elem_set_attr(SmElement *e, unsigned a)
{
    if (a == e->attr)
        return;
    // A run-time attribute of its own hides the colour, so only a shown change is told.
    if (!e->run_attr || (e->run_attr & kInherited)) {
        tell_element(e, 0, e->attr, 0);
        e->bits[3] &= static_cast<unsigned char>(~SM_ELEM_ATTR_CURRENT);
    }
    e->bits[3] &= static_cast<unsigned char>(~SM_ELEM_COLOUR_CACHED);
    e->attr = a;
}

void sm_elem_set_attr_override(SmElement *e, unsigned a)
{
    if (a == e->run_attr)
        return;
    tell_element(e, 0, e->run_attr, 1);
    sm_elem_override_store(e, a);
}

void sm_elem_override_store(SmElement *e, unsigned a)
{
    e->bits[3] &= static_cast<unsigned char>(~SM_ELEM_ATTR_CURRENT);
    e->run_attr = a;
}

SmElemDrawing::SmElemDrawing() { drawing_lines++; }
SmElemDrawing::~SmElemDrawing() { drawing_lines--; }

void sm_elem_store_attr(SmElement *e, unsigned a)
{
    if (a == e->drawn_attr)
        return;
    e->drawn_attr = a;
    e->bits[3] |= SM_ELEM_ATTR_CURRENT;
    if (drawing_lines > 0)
        return;
    e->bits[3] |= kElemNeedsRedraw;
    if (SmScreen *screen = element_screen(e))
        screen->flags |= SCR_WIDGETS_MARKED;
}

void sm_elem_color_invalidate(SmElement *e)
{
    if (e)
        e->bits[3] &= static_cast<unsigned char>(~SM_ELEM_COLOUR_CACHED);
}

void sm_widget_color_invalidate(SmWidget *widget)
{
    if (!widget || !widget->first)
        return;
    for (int i = 0; i < widget->element_count; i++) {
        SmElement &e = widget->first[i];
        e.bits[3] = static_cast<unsigned char>((e.bits[3] & ~SM_ELEM_COLOUR_CACHED) | kElemNeedsRedraw);
    }
    if (SmScreen *screen = widget->head.owner)
        screen->flags |= SCR_WIDGETS_MARKED;
}

void sm_screen_recolor(SmScreen *s)
{
    const bool tell = told(s);
    unsigned body = s->default_attr;
    const char *name = nullptr;
    if (sm_screen_color_source(s, NB_BACKGROUND, &name) & 0x7fff) {
        // A background from a colour edit sets the body's foreground too: black on the light
        // ones, else white. A body without one keeps the colours the screen was made with.
        body = recoloured(sm_screen_color_source, s, NB_BACKGROUND, 0, s->default_attr & kBackgroundBits);
        const unsigned background = body & 0x700;
        body |= (background == 0x300 || background == 0x600 || background == 0x700) ? SM_ATTR_HILIGHT : 0x7;
        body |= s->default_attr & SM_ATTR_BLANK;
    }
    unsigned border = recoloured(sm_screen_color_source, s, NB_FOREGROUND_BORDER, NB_BACKGROUND_BORDER, s->border_attr);
    border = inherit(border, body);
    if (tell)
        pi_control(PI_CTL_FORM_COLORS, 0, s);
    if (body != s->default_attr || border != s->border_attr) {
        s->default_attr = body;
        s->border_attr = border;
        s->flags |= SCR_REDRAW_ALL;
    }
    // Boxes come in screen-position order, so a container is done before what it holds and
    // has set the coloured-boxes flag that its contents look for.
    s->flags &= ~SCR_COLOURED_AREAS;
    for (SmArea *a = s->areas; a; a = a->next) {
        unsigned attr = recoloured(sm_area_color_source, a, NB_FOREGROUND, NB_BACKGROUND, a->attr);
        if (attr & kInherited)
            attr = inherit(attr, inherited_background(a, s));
        else if (!(a->flags & (AREA_HIDDEN | AREA_HIDDEN_SECOND)))
            s->flags |= SCR_COLOURED_AREAS;
        if (tell)
            pi_control(PI_CTL_GRAPH_DIRTY_1, 0, a);
        if (attr != a->attr) {
            a->attr = attr;
            sm_area_mark_dirty(a);
        }
    }
    for (int i = 0; i < s->element_count; i++) {
        SmElement *e = s->elements ? s->elements[i] : nullptr;
        if (!e)
            continue;
        e->bits[3] = static_cast<unsigned char>((e->bits[3] & ~SM_ELEM_COLOUR_CACHED) | kElemNeedsRedraw);
        s->flags |= SCR_WIDGETS_MARKED;
        tell_element(e, sm_occ_display_no(e), e->run_attr ? e->run_attr : e->attr, 0);
    }
    for (SmLabel *label = s->labels; label; label = label->next) {
        unsigned attr = recoloured(sm_label_color_source, label, NB_FOREGROUND, NB_BACKGROUND, label->attr);
        if (attr & kInherited)
            attr = inherit(attr, inherited_background(label, s));
        if (tell)
            pi_control(PI_CTL_LABEL_CHANGED, 0, label);
        if (attr != label->attr) {
            label->attr = attr;
            sm_label_mark_dirty(label);
        }
    }
}

unsigned sm_elem_selected_attr(const SmElement *e, unsigned a)
{
    // The selected state of a selectable widget's occurrence is its tab protection: such an
    // occurrence is disabled and shown so (not its ticked state, which is N_SELECTED).
    const SmWidget *widget = e->widget;
    if (!widget || !sm_widget_selectable(widget->type))
        return a;
    // The element's own protection (kept in the fourth byte while overridden).
    const int protection = (e->bits[2] & B2_OPROTECT) ? e->bits[3] & B3_PROTECTION : e->bits[2] & B2_PROTECTION;
    if (!(protection & PROT_TAB))
        return a;
    return ((a ^ static_cast<unsigned>(option(kFeSwitch))) & static_cast<unsigned>(option(kFeKeep))) |
           static_cast<unsigned>(option(kFeSet));
}

unsigned sm_elem_draw(SmElement *e)
{
    constexpr unsigned char kFrozen = SM_ELEM_COLOUR_CACHED | SM_ELEM_ATTR_CURRENT;
    if ((e->bits[3] & kFrozen) == kFrozen)
        return e->drawn_attr;
    unsigned base = e->run_attr;
    unsigned colour = 0;
    if (base == 0 || (base & kInherited))
        colour = sm_elem_effective_attr(e);
    if (e->bits[3] & SM_ELEM_ATTR_CURRENT)
        return e->drawn_attr;
    // A run-time attribute that inherits its background takes it from the colour.
    if (colour)
        base = base == 0 ? colour : (base & ~0x8700u) | (colour & kBackgroundBits);
    const SmWidget *widget = e->widget;
    if (!widget) {
        sm_elem_store_attr(e, base);
        return e->drawn_attr;
    }
    const SmScreen *screen = widget->head.owner;
    if (widget->type == WT_TAB_CARD && current_tab_card(widget))
        base = mask_switch(base, GA_CURMASK, GA_CURATT);
    if (screen && (screen->flags & SCR_EDITING)) {
        sm_elem_store_attr(e, sm_elem_selected_attr(e, base));
        return e->drawn_attr;
    }
    const bool empty = shows_empty(e);
    const GroupMember *member = widget_group_member(widget);
    const SmGroup *group = member ? member->group : nullptr;
    const bool on_current_screen = screen && screen == sm_cur_screen;
    if (screen && screen->current_element == e) {
        if (empty || widget->type != WT_FIELD) {
            switch (widget->type) {
            case WT_FIELD: case WT_SINGLE_LINE_TEXT: case WT_MULTILINE_TEXT: case WT_COMBO_BOX:
                if (option(kOptionCurrentField))
                    base = current_text_attr(base);
                break;
            case WT_TAB_CARD: base = current_text_attr(base); break;
            case WT_PUSH_BUTTON: base = mask_switch(base, GA_CURMASK, GA_CURATT); break;
            case WT_TOGGLE_BUTTON: case WT_LIST_BOX:
                if (on_current_screen)
                    base = mask_switch(base, GA_CURMASK, GA_CURATT);
                break;
            default: break;
            }
        } else if (group && (!(group->flags & GP_BOX_BIT) || (group->flags & kGroupFlag2))) {
            if (on_current_screen)
                base = mask_switch(base, GA_CURMASK, GA_CURATT);
        } else if (option(kOptionCurrentField) ||
                   ((screen->flags & kMenuModeFlag) && screen->current_field == e->field_no && (e->bits[1] & B1_MENU))) {
            base = current_text_attr(base);
        }
    }
    if (!empty && !(base & SM_ATTR_BLANK) && ((e->bits[2] & B2_SELECTED) || sm_mouse_sweep_covers(e))) {
        const bool item = widget->type == WT_TOGGLE_BUTTON || widget->type == WT_LIST_BOX ||
                          (widget->type == WT_FIELD && group && !(group->flags & GP_BOX_BIT));
        if (item)
            base = mask_switch(base, GA_SELMASK, GA_SELATT);
    }
    sm_elem_store_attr(e, sm_elem_selected_attr(e, base));
    return e->drawn_attr;
}
