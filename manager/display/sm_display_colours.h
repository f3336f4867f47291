// Field colours: the colours of elements, labels, boxes and screens from their stored colour,
// their colour edits (83 foreground, 84 background, 85 and 86 the border) naming a colour of the
// colour map or the default colour of their class, and backgrounds inherited from the enclosing
// box or the screen.
//
// An element has three attributes: its colour (kept computed, flag 0x20 of its fourth attribute
// byte), the run-time attribute a field attribute change gives the occurrence it shows (it
// travels with the occurrence), and the drawn attribute, which adds the current-field and
// selection emphasis (kept while flag 0x40 is set; marking the element for redraw clears it).
// Whoever changes a colour edit invalidates the computed colours; every change of an attribute
// the element shows is told to the presentation interface.
#pragma once

#include "vnt/sm_edit_keys.h" // the colour edit keys (NB_FOREGROUND ... NB_BACKGROUND_BORDER)

struct ExtRecord;
struct SmScreen;
struct SmWidget;
struct SmElement;
struct SmLabel;
struct SmArea;

// The colour an unresolved colour value stands for: white on white, highlighted.
constexpr unsigned SM_COLOUR_UNRESOLVED = 1927;

// The mode byte of an object's colour edit (0 when it has none); *name is set for mode 1, to
// the name as stored, valid while the edit is unchanged (another lookup leaves it alone).
int sm_color_edit_get(ExtRecord *chain, int key, const char **name);
// A colour name with the colour map's aliases followed, at most ten lookups: the first name
// along the chain that the map holds without an alias, or that the map does not hold (a colour
// text of its own); the name itself when the chain is longer. Valid while the name and the
// colour map last.
const char *sm_color_name_followed(const char *name);
// The colour value of a field's (83, 84), label's (83, 84), box's (83, 84) or screen's (84, 85,
// 86) colour edit: bit 15 for a background part, low bits the mode (0 none, 1 a name, 2 the
// class default with the index in bits 8 and up, 3 unresolvable); -1 for another key. The name
// handed out for mode 1 has the aliases followed.
int sm_field_color_source(SmWidget *widget, int key, const char **name);
int sm_label_color_source(SmLabel *label, int key, const char **name);
int sm_area_color_source(SmArea *area, int key, const char **name);
int sm_screen_color_source(SmScreen *screen, int key, const char **name);
// Applies one colour value to a mask and an OR word; the value's mode left (0 = applied).
int sm_color_apply_parts(int value, unsigned *mask, unsigned *or_word, const char *name);
int sm_color_apply(int value, unsigned *attribute, const char *name);
// Flags of an element's fourth attribute byte kept here: the colour attribute is computed
// (its colour edits and inherited background are in), and the drawn attribute is current.
// Both together freeze the drawn attribute until the element is marked for redraw.
enum : unsigned char { SM_ELEM_COLOUR_CACHED = 0x20, SM_ELEM_ATTR_CURRENT = 0x40 };
// An element's colour: its colour attribute with its widget's colour edits; an inherited
// background comes from the enclosing box, grid or tab deck when the screen has coloured
// boxes, else from the screen body. The result is kept in the colour attribute.
unsigned sm_elem_effective_attr(SmElement *element);
// Stores an element's colour attribute; a change the element shows is told to the
// presentation interface (request 1800).
void sm_elem_set_attr(SmElement *element, unsigned attribute);
// Stores an element's run-time attribute (0 none), told with request 1800.
void sm_elem_set_attr_override(SmElement *element, unsigned attribute);
// The same without telling the presentation interface, for a caller that told it already.
void sm_elem_override_store(SmElement *element, unsigned attribute);
// The attribute an element is drawn with: its run-time attribute or colour, then what marks
// the current field, the current and selected items of groups, the current tab card and a
// selected occurrence. Kept as the element's drawn attribute.
unsigned sm_elem_draw(SmElement *element);
// The attribute of a selected occurrence: ((a XOR FE_SWATTRS) AND FE_KEEPATTRS) OR FE_SETATTRS
// when the element shows a selected (disabled: tab-protected) occurrence of a selectable
// widget, else a.
unsigned sm_elem_selected_attr(const SmElement *element, unsigned attribute);
// Keeps a new drawn attribute and marks the element for redraw; nothing when it is the same.
void sm_elem_store_attr(SmElement *element, unsigned attribute);
// While the display draws lines, an element whose drawn attribute changes is being drawn with
// the new one right then: it is not marked to be drawn once more.
struct SmElemDrawing {
    SmElemDrawing();
    ~SmElemDrawing();
    SmElemDrawing(const SmElemDrawing &) = delete;
    SmElemDrawing &operator=(const SmElemDrawing &) = delete;
};
// Forget an element's (every element of a widget's) computed colour; the widget form also
// marks its elements for redraw.
void sm_elem_color_invalidate(SmElement *element);
void sm_widget_color_invalidate(SmWidget *widget);
// The tab deck, grid or box that encloses an object when its screen has boxes with a colour of
// their own (their background is the one inherited), else null.
SmArea *sm_widget_grid_ext(void *object);
// Recomputes the colours of a screen's body, border, boxes and labels from their edits, tells
// the presentation interface, and makes every element compute its colour again.
void sm_screen_recolor(SmScreen *screen);
