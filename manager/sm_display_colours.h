// Field colours: the colours of elements, labels, boxes and screens from their stored colour,
// their colour edits (83 foreground, 84 background, 85 and 86 the border) naming a colour of the
// colour map or the default colour of their class, and backgrounds inherited from the screen.
#pragma once

struct ExtRecord;
struct SmScreen;
struct SmWidget;
struct SmElement;
struct SmLabel;
struct SmArea;

// Colour edit keys.
enum { NB_FOREGROUND = 83, NB_BACKGROUND = 84, NB_FOREGROUND_BORDER = 85, NB_BACKGROUND_BORDER = 86 };
// The colour an unresolved colour value stands for: white on white, highlighted.
constexpr unsigned SM_COLOUR_UNRESOLVED = 1927;

// The mode byte of an object's colour edit (0 when it has none); *name is set for mode 1.
int sm_color_edit_get(ExtRecord *chain, int key, const char **name);
// The colour value of a field's (83, 84), label's (83, 84), box's (83, 84) or screen's (84, 85,
// 86) colour edit: bit 15 for a background part, low bits the mode (0 none, 1 a name, 2 the
// class default with the index in bits 8 and up, 3 unresolvable); -1 for another key.
int sm_field_color_source(SmWidget *widget, int key, const char **name);
int sm_label_color_source(SmLabel *label, int key, const char **name);
int sm_area_color_source(SmArea *area, int key, const char **name);
int sm_screen_color_source(SmScreen *screen, int key, const char **name);
// Applies one colour value to a mask and an OR word; the value's mode left (0 = applied).
int sm_color_apply_parts(int value, unsigned *mask, unsigned *or_word, const char *name);
int sm_color_apply(int value, unsigned *attribute, const char *name);
// An element's colour: its stored colour with its widget's colour edits, an inherited
// background taken from the screen body.
unsigned sm_elem_effective_attr(const SmElement *element);
// The attribute an element is drawn with: its colour, then what marks the current field, the
// current and selected items of groups, the current tab card and a selected occurrence.
unsigned sm_elem_draw(const SmElement *element);
// The attribute of a selected occurrence: ((a XOR FE_SWATTRS) AND FE_KEEPATTRS) OR FE_SETATTRS
// when the element shows a selected (disabled: tab-protected) occurrence of a selectable
// widget, else a.
unsigned sm_elem_selected_attr(const SmElement *element, unsigned attribute);
// Recomputes the colours of a screen's body, border, boxes and labels from their edits and
// marks what changed for redraw.
void sm_screen_recolor(SmScreen *screen);
