// Field text: reading a field's fixed-length text trimmed by its justification, writing a new
// text padded, justified or centred, and clearing a field to blanks, its null text or the
// current date and time.
#pragma once

#include "screen/field/field_ref.h"

int fref_get_text(char *buffer, const FieldRef *ref);
int element_get_text(char *buffer, SmElement *element);
int fref_put_text(FieldRef *ref, const char *text);
int fref_store_text(FieldRef *ref, const char *text, int system, char *work);
int fref_clear_text(FieldRef *ref, int start, char *work, int mode);
int fref_store(FieldRef *ref, int display);
// Clears the current field from the cursor's data position (mode 0 store, -1 compute only);
// fref_clear_text's answer, -1 without a current field.
int field_clear_from_cursor(int mode);
// The field's null text with its repeat flag first, null when it has none.
const char *fref_null_text(const FieldRef *ref);
int element_put_text(SmElement *element, const char *text);
int widget_put_text(SmWidget *widget, int occurrence, const char *text);
int screen_getfield_by_name(char *buffer, SmScreen *screen, const char *name, int occurrence);
int screen_getfield_by_number(char *buffer, SmScreen *screen, int field_no, int occurrence);
int screen_putfield_by_name(SmScreen *screen, const char *name, int occurrence, const char *text);
int screen_putfield_by_number(SmScreen *screen, int field_no, int occurrence, const char *text);

// Attribute bytes
inline int fref_char_class(const unsigned char attrs[4]) { return attrs[0] & 0x0f; }
inline bool attrs_right_justified(const unsigned char attrs[4]) { return attrs[2] & 0x40; }
inline bool attrs_wrapped(const unsigned char attrs[4]) { return attrs[1] & 0x40; }
enum { ATTR_REQD = 0x10, ATTR_VALIDED = 0x20, ATTR_MDT = 0x40 };
enum { CLASS_ALL = 0, CLASS_DIGIT = 1, CLASS_YES_NO = 2, CLASS_ALPHA = 3, CLASS_NUMERIC = 4,
       CLASS_ALPHNUM = 5 };
// Whether the reference names a push or toggle button, whose text is centred.
bool fref_is_button(const FieldRef *ref);
