// The portable half of COM member calls and events: what a script writes is read here, and
// what a handler gets is written here; the Windows bridge (bridge/win32) does the OLE side.
//
// A member path is "Name", "Name(args)" or "Name[args]" steps joined by "."; each step's
// arguments are KSL expressions, evaluated as they are read (a field or variable stays a
// reference so that an [out] parameter can write it back). Reading a step never leaves a value
// behind on failure: the step's arguments are freed before the error is answered.
//
// A value for a property may be written "@obj(n)": the object n itself, not the text.
//
// An event runs its handler as "handler `arg1` `arg2` ...", the arguments in declared order,
// each escaped as the COM status text is (obj_handler.h) and nothing colon-expanded: the
// texts come from the server (a folder code a control read from its database, say).
#pragma once

#include "vnt/sm_calc.h"

#include <string>
#include <vector>

// Longest member name of one step.
constexpr int COM_MEMBER_NAME_MAX = 32;

// Parameter flags of a method's type information (PARAMFLAG_FIN, _FOUT, _FRETVAL).
enum : int {
    COM_PARAM_IN = 1,
    COM_PARAM_OUT = 2,
    COM_PARAM_RETVAL = 8,
};

// A parameter as the type library declares it: the VARIANT type the bridge uses (29, user
// defined, while unknown) and its flags.
struct ComParamType {
    int vartype;
    int flags;
};

// One argument written in a member step: its value (KSL_EMPTY for an omitted one) and where
// its text began, for the message of a bad conversion.
struct ComArgNode {
    KslValue value;
    const char *position;
};

// One member step: the name and its arguments in the order they are written.
struct ComMemberStep {
    char name[COM_MEMBER_NAME_MAX + 1];
    std::vector<ComArgNode> args;
};

enum ComStepResult {
    COM_STEP_SYNTAX = -1, // over-long or missing name, an unexpected character
    COM_STEP_DONE = 0,    // one step read; *cursor at "." when the path goes on
    COM_STEP_BAD_ARG = 1, // an argument's message number and position in *message, *where
};

// Reads one member step at *cursor into *step (its previous arguments freed first). At the end
// of the path the argument text (op 6's text after the member, closed by ")"), when given, is
// the step's argument list. On COM_STEP_BAD_ARG the arguments are freed.
ComStepResult com_member_step(const char **cursor, const char *arg_text, ComMemberStep *step, int *message,
                              const char **where);
// Frees every argument value and empties the list.
void com_args_free(std::vector<ComArgNode> &args);

// The automation type an argument goes as: 0 for an omitted one (passed as VT_ERROR with
// DISP_E_PARAMNOTFOUND), the declared type where the parameter has one that says something,
// else the value's own kind; VT_BYREF for [out] parameters and for undeclared field references.
int sm_com_value_vartype(const KslValue *value, const ComParamType *param);
// The VARIANT type the bridge uses for a type library's type vt; inner is the mapping of the
// type a VT_PTR or VT_SAFEARRAY points to (else ignored). 0 when the bridge has none.
int com_vartype_of_typedesc(int vt, int inner);

enum ComObjectRef {
    COM_OBJREF_BAD = -1, // "@obj(" with no object id of at least 1 and ")" and nothing after it
    COM_OBJREF_NONE = 0, // plain text
    COM_OBJREF_ID = 1,   // *id holds the object
};
ComObjectRef com_object_ref(const char *text, int *id);

// The handler's call text of an event whose arguments, as texts, are in declared order.
std::string com_event_call_text(const char *handler, const std::vector<std::string> &args);
// Runs an event's handler with those arguments: 0 (S_OK) when run, or E_OUTOFMEMORY
// (0x8007000E) for an empty handler text, as the sink reports it.
int com_event_run(const char *handler, const std::vector<std::string> &args);
