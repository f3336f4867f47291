// Field colours (see sm_display_colours.h).
//
// Colour names go through the colour map: an entry with an alias sends the lookup on to the
// alias, at most ten lookups in all, so that a cycle of aliases in a damaged map ends in the
// unresolved colour instead of a loop.
#include "manager/sm_display_colours.h"

#include <string>

#include "manager/colour_map_file.h"
#include "manager/sm_display_image.h"
#include "manager/sm_object_state.h"
#include "manager/term_attrs.h"
#include "manager/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"
#include "vnt/sm_options.h"

namespace {

// Works out the attributes that elements, labels, boxes and the screen body and border are drawn
// with. A colour edit first becomes a value holding a mode, a default index and a background bit;
// sm_color_apply_parts then turns that value and an optional name into a mask and an OR word.
// sm_screen_recolor stores its results, the body first because the rest can inherit from it, while
// element colours are worked out anew on each call. sm_elem_draw lays the marks for current,
// selected and disabled on top.
constexpr int kBackgroundBit = 0x8000;
constexpr unsigned kBackgroundBits = 0xC700;
// Bits that survive a new foreground: the background bits of kBackgroundBits plus 0x2000 and 0x8.
// Everything else, including the bits above the low sixteen, is cleared.
constexpr unsigned kForegroundKeep = 0xE708;
constexpr unsigned kInherited = 0x4000;
constexpr int kAliasLookups = 10;

// Each lookup that finds a name overwrites this buffer, so a returned pointer holds good just
// until the next one. The callers here copy the name into a string of their own.
std::string held_name; // the colour name handed out by the last edit lookup

// The result is an index for sm_colormap_default, which source() packs into bits 8 and up. A type
// without a case gets index 0.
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
    // The order of the tests decides for an area with several flags: one with both the chart and
    // the grid flag gets 17, not 18.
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

int source(ExtRecord *chain, int key, int default_index, const char **name)
{
    *name = nullptr;
    int mode = sm_color_edit_get(chain, key, name);
    // A text field (index 3) in mode 2 gives 0x302, and 0x8302 for its background.
    int value = mode == 2 ? (default_index << 8) | 2 : mode;
    // The bit is set even when there is no edit, so a background without one yields 0x8000, not 0.
    // Test for an edit with value & 0x7fff.
    if (key == NB_BACKGROUND || key == NB_BACKGROUND_BORDER)
        value |= kBackgroundBit;
    return value;
}

// Resolves a colour name through the colour-name table and its aliases.
bool resolve_name(const char *name, unsigned &colour)
{
    std::string current = name ? name : "";
    for (int i = 0; i < kAliasLookups; i++) {
        // A plain scan that takes the first exact match. colour is written only on success, so a
        // caller's value survives an unknown name or a chain that uses up its lookups.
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
    // Bit 0x4000 is not cleared, so the result still counts as inherited and follows the body
    // again at the next recolouring. Attribute 0x4107 over body 0x0207 gives 0x4007 | 0x0200 =
    // 0x4207.
    return (attribute & ~0x8700u) | (body & kBackgroundBits);
}

int option(int number) { return sm_option(number, SM_OPTION_QUERY); }

// A mask/attribute option pair: the mask's bits cleared, then the attribute switched in.
unsigned mask_switch(unsigned a, int mask_option, int attr_option)
{
    // Attribute bits outside the mask toggle rather than set: a = 0x17, mask 0x07 and attribute
    // 0x12 give 0x10 ^ 0x12 = 0x02.
    return (a & ~static_cast<unsigned>(option(mask_option))) ^ static_cast<unsigned>(option(attr_option));
}

// Reverse is toggled, so a field that is already reversed stands out by losing it.
unsigned current_text_attr(unsigned a) { return (a | SM_ATTR_HILIGHT) ^ SM_ATTR_REVERSE; }

constexpr int kOptionCurrentField = 3;      // the current text field is shown emphasised
constexpr int kFeKeep = 54, kFeSet = 55, kFeSwitch = 56;
constexpr std::uint32_t kMenuModeFlag = 0x2;    // screen flag: QEL menu mode
constexpr std::uint32_t kNoEmptyFlag = 0x1000;  // window flag: occurrences never count as empty
constexpr unsigned char kGroupFlag2 = 0x2;

bool current_tab_card(const SmWidget *widget)
{
    const auto *card = reinterpret_cast<const TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
    const TabDeck *deck = card ? card->deck : nullptr;
    // The deck's current index is range-checked before it is used, so a deck with no valid current
    // card matches no widget.
    return deck && deck->current >= 0 && deck->current < deck->card_count && deck->cards[deck->current] == widget;
}

// Whether the occurrence an element shows counts as empty for its drawing: only in the old
// compatible mode, for text fields and list boxes.
bool shows_empty(const SmElement *e)
{
    const SmWidget *widget = e->widget;
    if (option(QEL5_COMPATIBLE) != 1 || (widget->type != WT_FIELD && widget->type != WT_LIST_BOX))
        return false;
    if (sm_cur_screen && (sm_cur_screen->flags & kNoEmptyFlag))
        return false;
    // An element without data, or with a data length of 0, skips the loop and counts as empty.
    const int length = widget_data_length(widget);
    for (int i = 0; e->data && i < length; i++)
        if (e->data[i] != ' ')
            return false;
    return true;
}

} // namespace

int sm_color_edit_get(ExtRecord *chain, int key, const char **name)
{
    if (name)
        *name = nullptr;
    int length = 0;
    // data[0] is the mode byte and the rest is the name, which need not end in a NUL. Trailing
    // NULs inside the stored length are stripped so that they cannot spoil the exact match in
    // resolve_name.
    const unsigned char *data = edit_find_sub(chain, key, -1, &length);
    if (!data || length < 1)
        return 0;
    int mode = data[0];
    if (mode == 1 && name) {
        held_name.assign(reinterpret_cast<const char *>(data + 1), static_cast<size_t>(length - 1));
        while (!held_name.empty() && held_name.back() == '\0')
            held_name.pop_back();
        *name = held_name.c_str();
    }
    return mode;
}

int sm_field_color_source(SmWidget *widget, int key, const char **name)
{
    if (key != NB_FOREGROUND && key != NB_BACKGROUND)
        return -1;
    return source(widget->head.ext, key, default_index_of_widget(widget), name);
}

int sm_label_color_source(SmLabel *label, int key, const char **name)
{
    if (key != NB_FOREGROUND && key != NB_BACKGROUND)
        return -1;
    return source(label->head.ext, key, 11, name);
}

int sm_area_color_source(SmArea *area, int key, const char **name)
{
    if (key != NB_FOREGROUND && key != NB_BACKGROUND)
        return -1;
    return source(area->head.ext, key, default_index_of_area(area), name);
}

int sm_screen_color_source(SmScreen *screen, int key, const char **name)
{
    // Both border keys share default index 15 and the body has index 1. The -1 for another key is
    // no colour value and must not be passed on to sm_color_apply, which would read it as a
    // background with mode 0x7fff.
    if (key != NB_BACKGROUND && key != NB_FOREGROUND_BORDER && key != NB_BACKGROUND_BORDER)
        return -1;
    return source(screen->head.ext, key, key == NB_BACKGROUND ? 1 : 15, name);
}

int sm_color_apply_parts(int value, unsigned *mask, unsigned *or_word, const char *name)
{
    const bool background = (value & kBackgroundBit) != 0;
    int mode = value & 0x7fff;
    // Mode 0 leaves mask and OR word as they were, so the object keeps its stored colour.
    if (mode == 0)
        return 0;
    unsigned colour = 0;
    std::string chosen = name ? name : "";
    if (mode != 1) {
        // A class default either names a colour, which then goes through resolve_name like an
        // edit's own name, or carries its attribute directly. An entry of kind 2 ends as
        // unresolved in both forms, and so does an index without an entry, since mode then stays
        // nonzero.
        if (const DefaultColour *entry = sm_colormap_default((value & 0x7fff) >> 8)) {
            if (!entry->name.empty()) {
                chosen = entry->name;
                mode = entry->kind == 2 ? 3 : 1;
            } else if (entry->kind != 2) {
                // This attribute is used as it stands: for a background its bits must already be
                // in the background positions, unlike those of a named colour.
                colour = entry->attr;
                mode = 0;
            } else {
                mode = 3;
            }
        }
    }
    if (mode == 1 && resolve_name(chosen.c_str(), colour)) {
        mode = 0;
        // A named colour is stored as a foreground, so for a background its low three bits move up
        // to bits 8 to 10 and 0x80 moves to 0x8000, while the inherit bit stays. Attribute 0x84
        // becomes 0x8400.
        if (background)
            colour = ((colour & 0x7) << 8) | ((colour & 0x80) << 8) | (colour & kInherited);
    }
    if (mode != 0)
        colour = SM_COLOUR_UNRESOLVED;
    // The two branches set disjoint bits, and neither clears what the other sets, so foreground
    // and background can be applied in either order to the same mask and OR word.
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
    // Starting the mask as the attribute itself makes the clearing act on it directly; with mode 0
    // it comes back unchanged.
    unsigned mask = *attribute, or_word = 0;
    int mode = sm_color_apply_parts(value, &mask, &or_word, name);
    *attribute = mask | or_word;
    return mode;
}

unsigned sm_elem_effective_attr(const SmElement *e)
{
    SmWidget *widget = e->widget;
    if (!widget)
        return e->attr;
    // Both parts are collected in one mask and OR word and then laid over e->attr, which is not
    // modified. A widget without an owner screen has no body to inherit from.
    unsigned mask = 0xffffffffu, or_word = 0;
    const char *name = nullptr;
    int value = sm_field_color_source(widget, NB_FOREGROUND, &name);
    std::string foreground = name ? name : "";
    sm_color_apply_parts(value, &mask, &or_word, foreground.c_str());
    value = sm_field_color_source(widget, NB_BACKGROUND, &name);
    std::string background = name ? name : "";
    sm_color_apply_parts(value, &mask, &or_word, background.c_str());
    unsigned a = (e->attr & mask) | or_word;
    SmScreen *screen = widget->head.owner;
    return screen ? inherit(a, screen->default_attr) : a;
}

void sm_screen_recolor(SmScreen *s)
{
    const char *name = nullptr;
    unsigned body = s->default_attr & kBackgroundBits;
    int value = sm_screen_color_source(s, NB_BACKGROUND, &name);
    if (value & 0x7fff) {
        std::string held = name ? name : "";
        sm_color_apply(value, &body, held.c_str());
        // The body's foreground is chosen to contrast: backgrounds 3, 6 and 7 get foreground 0
        // with highlight, the others get 7. A resolved background of 0x0100 thus gives 0x0107. Of
        // the old non-background bits just the blank bit is carried over.
        unsigned background = body & 0x700;
        body |= (background == 0x300 || background == 0x600 || background == 0x700) ? SM_ATTR_HILIGHT : 0x7;
        body |= s->default_attr & SM_ATTR_BLANK;
    } else {
        body = s->default_attr;
    }
    unsigned border = s->border_attr;
    for (int key : {NB_FOREGROUND_BORDER, NB_BACKGROUND_BORDER}) {
        value = sm_screen_color_source(s, key, &name);
        std::string held = name ? name : "";
        sm_color_apply(value, &border, held.c_str());
    }
    // Inherits from the new body, not from s->default_attr as it was on entry, so this must follow
    // the body's calculation.
    border = inherit(border, body);
    // Redraw is requested only on a real change, so calling this again with unchanged edits costs
    // no repaint.
    if (body != s->default_attr || border != s->border_attr) {
        s->default_attr = body;
        s->border_attr = border;
        s->flags |= SCR_REDRAW_ALL;
    }
    for (SmArea *a = s->areas; a; a = a->next) {
        unsigned attr = a->attr;
        for (int key : {NB_FOREGROUND, NB_BACKGROUND}) {
            value = sm_area_color_source(a, key, &name);
            std::string held = name ? name : "";
            sm_color_apply(value, &attr, held.c_str());
        }
        attr = inherit(attr, body);
        if (attr != a->attr) {
            a->attr = attr;
            s->flags |= SCR_REDRAW_ALL;
        }
    }
    for (SmLabel *label = s->labels; label; label = label->next) {
        unsigned attr = label->attr;
        for (int key : {NB_FOREGROUND, NB_BACKGROUND}) {
            value = sm_label_color_source(label, key, &name);
            std::string held = name ? name : "";
            sm_color_apply(value, &attr, held.c_str());
        }
        attr = inherit(attr, body);
        if (attr != label->attr) {
            label->attr = attr;
            s->flags |= SCR_REDRAW_ALL;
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
    // The switch comes first, then the keep mask, then the set bits, which win over both. With a =
    // 0x07, switch 0x18, keep 0x0F and set 0x80: 0x1F, then 0x0F, then 0x8F.
    return ((a ^ static_cast<unsigned>(option(kFeSwitch))) & static_cast<unsigned>(option(kFeKeep))) |
           static_cast<unsigned>(option(kFeSet));
}

unsigned sm_elem_draw(const SmElement *e)
{
    unsigned base = sm_elem_effective_attr(e);
    const SmWidget *widget = e->widget;
    if (!widget)
        return base;
    const SmScreen *screen = widget->head.owner;
    if (widget->type == WT_TAB_CARD && current_tab_card(widget))
        base = mask_switch(base, GA_CURMASK, GA_CURATT);
    // While the screen is being edited the marks for current and selected are left out, but the
    // current tab card and disabled occurrences still show.
    if (screen && (screen->flags & SCR_EDITING))
        return sm_elem_selected_attr(e, base);
    const bool empty = shows_empty(e);
    const GroupMember *member = widget_group_member(widget);
    const SmGroup *group = member ? member->group : nullptr;
    const bool on_current_screen = screen && screen == sm_cur_screen;
    if (screen && screen->current_element == e) {
        // WT_FIELD gets into this switch only when it counts as empty; a field with data is
        // handled by the branches below, where its group matters.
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
            // A field in such a group takes no text emphasis even when its screen is not the
            // current one, because the group branch has already been chosen.
            if (on_current_screen)
                base = mask_switch(base, GA_CURMASK, GA_CURATT);
        } else if (option(kOptionCurrentField) ||
                   ((screen->flags & kMenuModeFlag) && screen->current_field == e->field_no && (e->bits[1] & B1_MENU))) {
            base = current_text_attr(base);
        }
    }
    if (!empty && !(base & SM_ATTR_BLANK) && (e->bits[2] & B2_SELECTED)) {
        // Applied after the current mark and to its result, so an item that is both current and
        // selected goes through both mask pairs in this order. Other widgets with the selected bit
        // keep their colour here.
        const bool item = widget->type == WT_TOGGLE_BUTTON || widget->type == WT_LIST_BOX ||
                          (widget->type == WT_FIELD && group && !(group->flags & GP_BOX_BIT));
        if (item)
            base = mask_switch(base, GA_SELMASK, GA_SELATT);
    }
    return sm_elem_selected_attr(e, base);
}
