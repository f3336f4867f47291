// The call texts of the object interface's functions without prototype: sm_obj_create,
// sm_obj_call, sm_com_obj_create, sm_com_call and sm_com_call_method get the text of their call
// from the script engine and read it here. Every reader stays within the text's own length; a
// bad text gives a message number and the position it was found at, nothing else.
#pragma once

#include <initializer_list>
#include <string>

// The text behind a function's own name and the blanks around it: leading blanks are skipped,
// then the first of names the text starts with (in the order given), then the blanks after it.
const char *call_text_after_name(const char *text, std::initializer_list<const char *> names);

// Shows a call text's message: while a script runs, at the statement that called, marked at
// where; otherwise on its own.
void call_text_error(int number, const char *where);

// sm_obj_call: the object id expression after an optional "(": 0 with *object_id, or
// SM_MISSOBJECT with *where at the expression.
int call_text_object_id(const char *text, int *object_id, const char **where);

// sm_com_obj_create: one value (a quoted string, a number, or a field's or variable's value, at
// most 255 characters), inside "(" ")" when the text opens with "("; without them a text that
// is no value and not quoted is taken literally (its trailing blanks dropped) when shorter than
// 256 characters. 0 with *value; SM_MISSARGS, SM_MISSCOMMA or SM_EXCESS with *where.
int call_text_create_value(const char *text, std::string *value, const char **where);

// sm_com_call: [(] object id , member [, argument text] [)]. 0 with the parts (the argument
// text is the rest after the member's ",", "" when none); SM_MISSOBJECT, SM_INVOBJECT,
// SM_MISSCOMMA, SM_MISSMETHOD or SM_INVMETHOD with *where.
struct MemberCall {
    int object_id = 0;
    std::string member;
    const char *args = "";
};
int call_text_member_call(const char *text, MemberCall *call, const char **where);
