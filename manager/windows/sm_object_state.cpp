// States a shown screen keeps about its objects (see sm_object_state.h).
//
// The default and cancel buttons live twice: in the screen record (field number and occurrence,
// what the input loop reads) and in the screen's edits 13 and 21 (what the screen writer
// saves). Every change here writes both, so a screen saved after a change opens with the same
// buttons.
#include "manager/windows/sm_object_state.h"

#include <cstddef>
#include <cstring>

#include "manager/grid/grid.h"
#include "manager/display/sm_display_image.h"
#include "screen/objects/tab_deck_layout.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kEditDefaultButton = 13;
constexpr int kEditCancelButton = 21;
// Read by sm_obj_size_to_contents as text, whose first character '1' means yes.
constexpr int kEditSizeToContents = 102;
// Set in a widget's state together with SCR_WIDGETS_MARKED on its screen, when its hidden state
// changes outside the editor.
constexpr std::uint16_t kWidgetRedrawElements = 0x1;

// A null screen counts as not being edited, so callers that go on to redraw still have to test the
// screen before using it.
bool editing(const SmScreen *screen) { return screen && (screen->flags & SCR_EDITING); }

// The element of a widget that shows the occurrence, null when it is scrolled out of view.
SmElement *element_showing(SmWidget *widget, int occurrence)
{
    // A null widget gets -1 here, so the test below turns it away before its owner is read.
    const int field_no = widget ? widget_element_showing(widget, occurrence) : -1;
    if (field_no <= 0)
        return nullptr;
    SmScreen *screen = widget->head.owner;
    // Field numbers count from 1 and the element table from 0, so field 3 is elements[2].
    return field_no <= screen->element_count ? screen->elements[field_no - 1] : nullptr;
}

// A button's occurrence is drawn again: the presentation interface hears of it first.
void redraw_button(SmElement *element, bool tell)
{
    // Null is an ordinary case: the button's occurrence may be scrolled out of view, and then
    // there is nothing to draw.
    if (!element)
        return;
    if (tell)
        pi_control(PI_CTL_ELEM_FLAGS_CHANGED, 0, element);
    sm_elem_mark_redraw(element);
}

// What differs between the default and the cancel button. The pointers to members let button_set,
// button_clear and is_button serve both with one body; a field number of 0 in the record means the
// screen has no such button.
struct ButtonRole {
    int key;
    int SmScreen::*field;
    int SmScreen::*occurrence;
    bool tell; // the presentation interface draws the default button's look
};

constexpr ButtonRole kDefaultRole{kEditDefaultButton, &SmScreen::default_button_field, &SmScreen::default_button_occ, true};
constexpr ButtonRole kCancelRole{kEditCancelButton, &SmScreen::cancel_button_field, &SmScreen::cancel_button_occ, false};

// Null for a number outside 1..element_count and for an empty slot, so callers can pass field
// numbers unchecked once they have a screen.
SmWidget *widget_of(SmScreen *screen, int field_no)
{
    return field_no >= 1 && field_no <= screen->element_count && screen->elements[field_no - 1]
               ? screen->elements[field_no - 1]->widget
               : nullptr;
}

// The old button is marked for redraw while the screen record still names it; resetting the fields
// first would lose the element to redraw. Clearing a role that has no button only resets the edit
// and the fields.
void button_clear(SmScreen *screen, const ButtonRole &role)
{
    if (!screen)
        return;
    if (SmWidget *old = screen->*role.field ? widget_of(screen, screen->*role.field) : nullptr) {
        redraw_button(element_showing(old, screen->*role.occurrence), role.tell);
        screen->flags |= SCR_WIDGETS_MARKED;
    }
    edit_set(screen, role.key, nullptr, 0);
    screen->*role.field = 0;
    screen->*role.occurrence = 0;
}

// Returns 0 when set, 1 when the screen is null or the number names no widget (nothing is changed
// then), and a negative value when the edit could not be written.
int button_set(SmScreen *screen, int field_no, int occurrence, const ButtonRole &role)
{
    SmWidget *widget = screen ? widget_of(screen, field_no) : nullptr;
    if (!widget)
        return 1;
    // The button is kept as the widget's first field plus an occurrence, whichever element was
    // named: for a widget on fields 5 to 8, field 7 is stored as 5. Both numbers go into the edit
    // high byte first, so 300 becomes 1, 44.
    const int base = widget_first_field(widget);
    if (SmWidget *old = screen->*role.field ? widget_of(screen, screen->*role.field) : nullptr)
        redraw_button(element_showing(old, screen->*role.occurrence), role.tell);
    // One record, rewritten in place when the screen has one already: {field, occurrence, 0}.
    const unsigned char data[5] = {static_cast<unsigned char>(base >> 8), static_cast<unsigned char>(base),
                                   static_cast<unsigned char>(occurrence >> 8), static_cast<unsigned char>(occurrence), 0};
    // When the edit cannot be written the role is cleared altogether, so the record does not go on
    // naming a button that the edit lacks. A positive error becomes -1, because 1 already means
    // that there is no such widget.
    if (int error = edit_set(screen, role.key, data, static_cast<int>(sizeof data)); error != 0) {
        button_clear(screen, role);
        return error < 0 ? error : -1;
    }
    redraw_button(element_showing(widget, occurrence), role.tell);
    screen->*role.field = base;
    screen->*role.occurrence = occurrence;
    return 0;
}

// Compares the widget and the occurrence the element shows now, not the field number, so the
// answer follows scrolling: with occurrence 4 as the button, the second element answers 1 once the
// array is scrolled to show 4 there.
int is_button(SmScreen *screen, const SmElement *element, const ButtonRole &role)
{
    if (!screen || !element || !element->widget || !(screen->*role.field))
        return 0;
    SmWidget *widget = widget_of(screen, screen->*role.field);
    return widget == element->widget && element_shown_occurrence(element) == screen->*role.occurrence ? 1 : 0;
}

// The current screen is the widget's for the field operations.
struct CurrentScreen {
    SmScreen *previous;
    explicit CurrentScreen(SmScreen *screen) : previous(screen_set_current(screen)) {}
    // Restores the earlier screen on every way out, including early returns. Copying is ruled out
    // below because a copy would restore it a second time.
    ~CurrentScreen() { screen_set_current(previous); }
    CurrentScreen(const CurrentScreen &) = delete;
    CurrentScreen &operator=(const CurrentScreen &) = delete;
};

int hidden_state(unsigned bits)
{
    // Tested first because request 2 sets the whole mask, so an object in state 2 can carry
    // WIDGET_HIDDEN as well and would otherwise be reported as 1.
    if (bits & WIDGET_HIDDEN_SECOND)
        return 2;
    return (bits & WIDGET_HIDDEN) ? 1 : 0;
}

// The hidden bits a request asks for; -1 keeps them.
int wanted_bits(int request)
{
    // Any request other than 0, 1 and 2 gives -1, which turns the hidden functions into plain
    // queries that return the present state.
    switch (request) {
    case 0: return 0;
    case 1: return WIDGET_HIDDEN;
    case 2: return WIDGET_HIDDEN_MASK;
    default: return -1;
    }
}

} // namespace

int sm_default_button_set(SmScreen *screen, int field_no, int occurrence)
{
    return button_set(screen, field_no, occurrence, kDefaultRole);
}

int sm_cancel_button_set(SmScreen *screen, int field_no, int occurrence)
{
    return button_set(screen, field_no, occurrence, kCancelRole);
}

void sm_default_button_clear(SmScreen *screen) { button_clear(screen, kDefaultRole); }
void sm_cancel_button_clear(SmScreen *screen) { button_clear(screen, kCancelRole); }

int sm_is_default_button(SmScreen *screen, const SmElement *element)
{
    return is_button(screen, element, kDefaultRole);
}

int sm_is_cancel_button(SmScreen *screen, const SmElement *element)
{
    return is_button(screen, element, kCancelRole);
}

bool sm_widget_selectable(int type)
{
    // The range test depends on the order of the type constants: a type numbered between push
    // button and check box becomes selectable by its place alone.
    return type == WT_DYNAMIC_LABEL || (type >= WT_PUSH_BUTTON && type <= WT_CHECK_BOX);
}

// Selection is held in the occurrence's SM_NBIT_TPROTECT bit, which sm_fld_is_selected reads back.
// Returns 0 when done and -1 for a missing field, an unselectable type or a failed bit operation.
int sm_fld_select_occ(SmScreen *screen, int field_no, int occurrence, int flag)
{
    SmWidget *widget = screen ? widget_of(screen, field_no) : nullptr;
    if (!widget || !sm_widget_selectable(widget->type))
        return -1;
    CurrentScreen current(screen);
    // An occurrence of 0 or less stands for the one the named field shows at present. The element
    // is looked up before the change, since the presentation interface is told before the bit
    // changes and the redraw is marked after it.
    SmElement *shown = element_showing(widget, occurrence > 0 ? occurrence : element_shown_occurrence(screen->elements[field_no - 1]));
    if (shown)
        pi_control(PI_CTL_ELEM_FLAGS_CHANGED, 0, shown);
    const int answer = sm_o_bitop(field_no, occurrence, BIT_TST | (flag ? BIT_SET : BIT_CLR), SM_NBIT_TPROTECT);
    if (shown)
        sm_elem_mark_redraw(shown);
    return answer < 0 ? -1 : 0;
}

// A field that does not exist answers 0, while a field of an unselectable type answers -1, so
// callers must not take every nonzero answer as selected.
int sm_fld_is_selected(SmScreen *screen, int field_no, int occurrence)
{
    if (!screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
        return 0;
    if (!sm_widget_selectable(screen->elements[field_no - 1]->widget->type))
        return -1;
    CurrentScreen current(screen);
    const int answer = sm_o_bitop(field_no, occurrence, BIT_TST, SM_NBIT_TPROTECT);
    return answer < 0 ? -1 : answer;
}

// Returns the state before the call (0, 1 or 2), or -1 for a null widget, so a caller can hide a
// widget and later pass the answer back to restore it.
int sm_widget_hidden(SmWidget *widget, int request)
{
    if (!widget)
        return -1;
    const std::uint16_t old_bits = widget->ext_mask & WIDGET_HIDDEN_MASK;
    const int old_state = hidden_state(old_bits);
    const int wanted = wanted_bits(request);
    // A query or a request for the present state ends here, without any redraw or notice to the
    // presentation interface.
    if (wanted < 0 || wanted == old_bits)
        return old_state;
    SmScreen *screen = widget->head.owner;
    // Drawn where it was before the change, so that hiding clears its cells.
    if (!editing(screen))
        sm_fld_mark_dirty(widget);
    widget->ext_mask = static_cast<std::uint16_t>((widget->ext_mask & ~WIDGET_HIDDEN_MASK) | wanted);
    if (widget->type == WT_TAB_CARD) {
        // Showing or hiding a card changes its deck, so the whole deck is laid out again, in the
        // editor too. Cards return early and skip the element redraw below.
        auto *card = reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
        if (card && card->deck) {
            sm_tabdeck_layout(card->deck->area);
            if (!editing(screen))
                pi_control(PI_CTL_TABCARD, PI_TAB_CARD_STATE, card->deck);
        }
        return old_state;
    }
    if (!editing(screen)) {
        widget->state |= kWidgetRedrawElements;
        if (screen)
            screen->flags |= SCR_WIDGETS_MARKED;
        // The old bit is passed, not the new one: nonzero says that the widget was hidden before
        // this change.
        pi_control(PI_CTL_ARRAY_CHANGED_12, old_bits & WIDGET_HIDDEN, widget);
        // A grid column that appears or disappears shifts its neighbours, so the grid places its
        // cells again.
        if (sm_widget_grid(widget))
            sm_widget_grid_layout(widget);
    }
    return old_state;
}

int sm_area_hidden(SmArea *area, int request)
{
    if (!area)
        return -1;
    const std::uint32_t old_bits = area->flags & (AREA_HIDDEN | AREA_HIDDEN_SECOND);
    const int old_state = hidden_state(old_bits);
    const int wanted = wanted_bits(request);
    if (wanted < 0 || static_cast<std::uint32_t>(wanted) == old_bits)
        return old_state;
    // The bits from wanted_bits are widget bits stored here unchanged, so the widget and area
    // hidden constants have to keep equal values.
    area->flags = (area->flags & ~static_cast<std::uint32_t>(AREA_HIDDEN | AREA_HIDDEN_SECOND)) |
                  static_cast<std::uint32_t>(wanted);
    // Each row is marked over both end columns, hence the + 1: a box from column 3 to 10 marks 8
    // cells.
    if (!editing(area->head.owner)) {
        // The box's cells are drawn again with or without it.
        for (int row = area->first_row; row <= area->last_row; row++)
            sm_win_dirty_span(area->head.owner, row, area->first_col, area->last_col - area->first_col + 1);
        pi_control(PI_CTL_GRAPH_DIRTY_10, static_cast<long>(old_bits & AREA_HIDDEN), area);
    }
    return old_state;
}

int sm_fld_hidden(int field_no, int request)
{
    SmScreen *screen = sm_cur_screen;
    SmWidget *widget = screen ? widget_of(screen, field_no) : nullptr;
    return widget ? sm_widget_hidden(widget, request) : -1;
}

// Answers 1 only for a selectable widget, a label or a grid whose edit text starts with '1'. Other
// objects answer 0 even if they carry the edit, and so does an object without it.
int sm_obj_size_to_contents(void *object)
{
    if (!object)
        return 0;
    switch (obj_kind(object)) {
    case SM_OBJ_WIDGET:
        if (!sm_widget_selectable(static_cast<SmWidget *>(object)->type))
            return 0;
        break;
    case SM_OBJ_LABEL: break;
    case SM_OBJ_AREA:
        if (!(static_cast<SmArea *>(object)->flags & AREA_GRID))
            return 0;
        break;
    default: return 0;
    }
    const char *text = edit_text_raw(obj_head(object)->ext, kEditSizeToContents);
    return text && text[0] == '1' ? 1 : 0;
}

int sm_obj_has_pi_flag_157_158(void *object)
{
    if (!object)
        return 0;
    for (int flag : {157, 158}) {
        // Reset for each flag, so that a lookup that leaves it alone counts as not set.
        int set = 0;
        pi_flag_get(obj_head(object)->ext, flag, &set);
        if (set)
            return 1;
    }
    return 0;
}

// Makes a blank widget with the type, length and element count of the model's widget, placed from
// the model by the steps: row 5 with a row step of 2 gives rows 5, 7, 9. Positions are stored in
// one byte, so the steps must keep them within 0 to 255. The caller gets a complete widget or
// null.
SmWidget *sm_widget_build(const SmElement *model, int row_step, int col_step, int edit_size)
{
    const SmWidget *from = model ? model->widget : nullptr;
    if (!from || from->element_count < 1 || edit_size < 0)
        return nullptr;
    const int count = from->element_count;
    const int data_length = widget_data_length(from);
    // The template's element of a grid column stands on the grid's shared cells; the new
    // widget belongs to no grid, so its elements stand where the template's cells are shown.
    const bool grid_column = sm_widget_grid(from) != nullptr;
    const int first_col = grid_column ? sm_grid_cell_column(model, 0) : model->col;
    auto *widget = static_cast<SmWidget *>(obj_new(SM_OBJ_WIDGET, from->head.owner));
    if (!widget)
        return nullptr;
    widget->first = static_cast<SmElement *>(sm_zalloc(sizeof(SmElement) * static_cast<std::size_t>(count)));
    bool ok = widget->first != nullptr;
    if (ok) {
        // Counted as it grows, so that a failure frees exactly what was made.
        widget->length = from->length;
        widget->type = from->type;
        for (int i = 0; ok && i < count; i++) {
            SmElement &element = widget->first[i];
            element.data = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(data_length)));
            // If the third allocation fails, element_count is still 2, and the cleanup at the end
            // sees only the two elements that have data.
            ok = element.data != nullptr;
            if (!ok)
                break;
            // Blanks fill the whole length; no terminator is written.
            std::memset(element.data, ' ', static_cast<std::size_t>(data_length));
            element.row = static_cast<unsigned char>(model->row + i * row_step);
            element.col = static_cast<unsigned char>(grid_column ? first_col : first_col + i * col_step);
            element.attr = model->attr;
            element.base_attr = model->base_attr;
            std::memcpy(element.bits, model->bits, sizeof element.bits);
            // Clears bits 5 and 6 of the copied byte and leaves the others: 0x65 becomes 0x05.
            element.bits[3] &= static_cast<unsigned char>(~0x60); // its colour and look are its own to compute
            element.widget = widget;
            widget->element_count = static_cast<unsigned char>(i + 1);
        }
    }
    // With an edit_size of 0 the widget gets no edits record at all.
    if (ok && edit_size > 0) {
        ExtRecord *edits = ext_new(EXT_EDITS, offsetof(EditListExt, run) + static_cast<std::size_t>(edit_size) + 8);
        ok = edits != nullptr;
        if (ok)
            ext_attach(widget, edits);
    }
    ExtRecord *chain = const_cast<SmWidget *>(from)->head.ext;
    if (ok) {
        if (auto *shift = reinterpret_cast<const ShiftRecord *>(ext_find(chain, EXT_SHIFT))) {
            // One indicator byte per element and one more, but never less than the declared
            // structure, so that every member of the record lies inside the allocation.
            const std::size_t size = offsetof(ShiftRecord, indicator) + static_cast<std::size_t>(count) + 1;
            auto *made = reinterpret_cast<ShiftRecord *>(ext_new(EXT_SHIFT, size < sizeof(ShiftRecord) ? sizeof(ShiftRecord) : size));
            ok = made != nullptr;
            if (ok) {
                // The copy starts after the ExtRecord header, because the new record must keep the
                // header ext_new gave it, not the template's links. It runs through the indicators
                // of all count elements.
                std::memcpy(reinterpret_cast<char *>(made) + sizeof(ExtRecord), reinterpret_cast<const char *>(shift) + sizeof(ExtRecord),
                            offsetof(ShiftRecord, indicator) - sizeof(ExtRecord) + static_cast<std::size_t>(count));
                ext_attach(widget, &made->ext);
            }
        }
    }
    // Extension types start at 256 in this mask, so type 260 would be bit 4. The mask decides
    // whether the marker is made; its four bytes are copied only if the template really has the
    // record.
    if (ok && (from->ext_mask & (1u << (EXT_LISTBOX_STYLE - 256)))) {
        // The marker carries no more than its presence and four bytes.
        ExtRecord *marker = ext_new(EXT_LISTBOX_STYLE, sizeof(ExtRecord) + 8);
        ok = marker != nullptr;
        if (ok) {
            if (const ExtRecord *own = ext_find(chain, EXT_LISTBOX_STYLE))
                std::memcpy(marker + 1, own + 1, 4);
            ext_attach(widget, marker);
        }
    }
    if (!ok) {
        // Each failed step above clears ok, which skips the later steps and leads here, so the
        // partly built widget is released in one place.
        widget_free_record(widget);
        return nullptr;
    }
    return widget;
}
