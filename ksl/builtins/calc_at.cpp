// The @-functions of expressions: "@name(arguments)" where name is registered here. Raw
// functions (flag 1) work on the argument list themselves and give a value (@sum, @length,
// @date) or a reference (@id); the others take one string or integer argument and name an
// object, whose id becomes a reference the field-reference builder reads like any other.
//
// Objects are named through the property system's ids; an object the property system does not
// know reports SM_PR_OBJECT, a KSL variable (which is never an object) SM_PR_OBJID.
#include <cstring>
#include <string>
#include <vector>

#include "ksl/calc/calc.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/exec/ksl_ref.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_date.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace {

// Codes the object functions answer besides ids (the property system's own is PR_E_OBJECT).
constexpr int kNotAnObject = CALC_RESOLVE_NOT_OBJECT; // names a KSL variable: SM_PR_OBJID

// What a raw function receives through its untyped data pointer. The list stays the property of
// calc_reduce_at_call, which frees it after the call; the callee is still on the operand stack and
// is overwritten in place with the result.
struct AtCall {
    CalcContext *context;
    CalcOperand *list;   // the arguments, null when none were given
    CalcOperand *callee; // receives the result
};

// The rows live in a local static, so they are constructed on first use and registration works
// even from another file's static initializer. Adding a row may move the vector, so a pointer to a
// row holds only until the next registration.
std::vector<AtFunction> &table()
{
    static std::vector<AtFunction> rows;
    return rows;
}

// Tested by each public entry that reads or extends the table, so that the built-in rows are
// always the first ones in it.
bool builtins_registered;
void register_builtins();

int message_of(int code)
{
    return code == kNotAnObject ? SM_PR_OBJID : SM_PR_OBJECT;
}

// The first operand carries the number of arguments that follow it, hence the 1 added: for three
// arguments list_count is 2. An operand with the empty mark stands for "()" and counts as no
// argument, although the pointer is not null.
int argument_count(const CalcOperand *list)
{
    return list && !(list->flags & CALC_EMPTY_MARK) ? 1 + list->list_count : 0;
}

// The occurrences of a reference, each as a double with its amount formatting stripped.
int add_reference(AtCall *call, CalcOperand *arg, double *sum)
{
    // This first reference is made only to learn how many occurrences there are; it is released
    // before the loop makes one reference for each occurrence it reads.
    const RefSpec *ref = arg->value.data.ref;
    FieldRef field;
    if (!ksl_ref_make(ref, &field, call->context->occurrence, FREF_INQUIRE))
        return calc_report(call->context, SM_FNUM, arg->position);
    int last = 1;
    // Only subscript kind 0 spreads over the whole array. With another kind last stays 1, and the
    // loop reads the reference once, just as it was written.
    if (ref->subscript_kind == 0) {
        if (fref_is_element(&field))
            last = fref_max_occurrences(&field);
        else if (fref_kind(&field) == FREF_VARIABLE)
            last = static_cast<const VarDescriptor *>(field.target)->max_occurrences;
    }
    fref_release(&field, 0);
    for (int k = 1; k <= (last < 1 ? 1 : last); k++) {
        // Works on a copy, so that setting the occurrence leaves the operand's own reference as it
        // was. For an array of 3 the copies name occurrences 1, 2 and 3.
        RefSpec one = *ref;
        if (last > 1) {
            one.subscript_kind = 8;
            one.occurrence = k;
        }
        FieldRef occurrence;
        // An occurrence that cannot be read ends the loop without a message; what was added so far
        // stays in the sum.
        if (!ksl_ref_make(&one, &occurrence, call->context->occurrence, FREF_READ))
            break;
        char text[512];
        int length = fref_get_text(text, &occurrence);
        if (length > 0) {
            unsigned char amount[AMT_SIZE];
            // The amount formatting has to go before the text is parsed, since calc_text_number is
            // to see the plain number. Text it reads as neither integer nor double adds nothing,
            // like an empty occurrence.
            if (const unsigned char *format = fref_amount_format(&occurrence, amount))
                strip_amount(text, format);
            int integer = 0;
            double real = 0;
            int kind = calc_text_number(text, nullptr, false, &integer, &real);
            if (kind == KSL_INTEGER)
                *sum += integer;
            else if (kind == KSL_DOUBLE)
                *sum += real;
        }
        fref_release(&occurrence, 0);
    }
    return 0;
}

// Adds references through add_reference and converts the other arguments to double in place. In
// check mode only the argument types are tested and no field is read, yet the result still gets
// type double, with the value 0, so that the surrounding expression can be checked. Without
// arguments the sum is 0 too.
int at_sum(void *data, int, const void *)
{
    auto *call = static_cast<AtCall *>(data);
    bool checking = call->context->mode & CALC_MODE_CHECK;
    double sum = 0;
    for (CalcOperand *arg = argument_count(call->list) ? call->list : nullptr; arg; arg = arg->next) {
        if (checking) {
            if (!(arg->value.type & (KSL_TEXT | KSL_DOUBLE | KSL_TRUTH | KSL_STRING | KSL_INTEGER | KSL_REFERENCE)))
                return calc_report(call->context, SM_MISMATCH, arg->position);
            continue;
        }
        if (arg->value.type == KSL_REFERENCE) {
            if (add_reference(call, arg, &sum) != 0)
                return -1;
            continue;
        }
        if (calc_want(call->context, arg, KSL_DOUBLE, arg->position) != 0)
            return -1;
        sum += arg->value.data.real;
    }
    // The callee still holds the reference that carried the function's name. It is released before
    // type and data are overwritten, as the value would otherwise lose track of what it owns.
    ksl_value_free(&call->callee->value);
    call->callee->value.type = KSL_DOUBLE;
    call->callee->value.data.real = sum;
    return 0;
}

// Adds the string lengths of all arguments in bytes: "ab" and "cde" give 5, and a null text counts
// 0. In check mode the arguments are passed over and the result is the integer 0.
int at_length(void *data, int, const void *)
{
    auto *call = static_cast<AtCall *>(data);
    bool checking = call->context->mode & CALC_MODE_CHECK;
    long total = 0;
    for (CalcOperand *arg = argument_count(call->list) ? call->list : nullptr; arg; arg = arg->next) {
        if (checking)
            continue;
        if (calc_want(call->context, arg, KSL_STRING, arg->position) != 0)
            return -1;
        total += arg->value.data.text ? static_cast<long>(std::strlen(arg->value.data.text)) : 0;
    }
    ksl_value_free(&call->callee->value);
    call->callee->value.type = KSL_INTEGER;
    call->callee->value.data.integer = static_cast<int>(total);
    return 0;
}

// One integer argument of a raw function.
int integer_argument(AtCall *call, int *out)
{
    if (argument_count(call->list) != 1)
        return calc_report(call->context, SM_SYNTAX, call->callee->position);
    // In check mode the argument is still put through calc_want, but its value is not used: the
    // caller gets 1, which passes a test for a positive id.
    if (calc_want(call->context, call->list, KSL_INTEGER, call->list->position) != 0)
        return -1;
    *out = call->context->mode & CALC_MODE_CHECK ? 1 : call->list->value.data.integer;
    return 0;
}

// Turns the callee into a reference to an object, for at_id and for the object functions. The new
// reference is allocated before the old value is released, so a failed allocation leaves the
// callee intact. Afterwards the callee owns it.
int make_object_reference(AtCall *call, int id)
{
    RefSpec *ref = calc_refspec_new();
    if (!ref)
        return calc_report(call->context, SM_MALLOC, nullptr);
    ref->object_id = id;
    ksl_value_free(&call->callee->value);
    call->callee->value.type = KSL_REFERENCE;
    call->callee->value.data.ref = ref;
    return 0;
}

int at_id(void *data, int, const void *)
{
    auto *call = static_cast<AtCall *>(data);
    int id = 0;
    if (integer_argument(call, &id) != 0)
        return -1;
    if (id <= 0)
        return calc_report(call->context, SM_PR_OBJECT, call->callee->position);
    // No lookup while checking: the id is only known when the expression runs, so the placeholder
    // 1 gives the result its type.
    if (call->context->mode & CALC_MODE_CHECK)
        return make_object_reference(call, 1);
    // The id is looked up in space 0 and stored unconverted, since references hold ids of that
    // space. Object functions answer ids of space 1, which calc_reduce_at_call converts.
    if (!pr_id_lookup(0, id))
        return calc_report(call->context, SM_PR_OBJECT, call->callee->position);
    return make_object_reference(call, id);
}

// No COM or Java bridge is loaded, so no id names such an object.
int at_obj(void *data, int, const void *)
{
    auto *call = static_cast<AtCall *>(data);
    int id = 0;
    // The argument is checked first, so a wrong count or type gets its own message rather than the
    // one for an unknown object.
    if (integer_argument(call, &id) != 0)
        return -1;
    return calc_report(call->context, SM_PR_OBJECT, call->callee->position);
}

// The day number of a date: a reference read with its field's date format, a string with the
// format of date literals.
int at_date(void *data, int, const void *)
{
    auto *call = static_cast<AtCall *>(data);
    if (argument_count(call->list) != 1)
        return calc_report(call->context, SM_SYNTAX, call->callee->position);
    CalcOperand *arg = call->list;
    // Checking stops at the argument count; the argument's type is not tested, and the integer 0
    // stands in for the day number.
    if (call->context->mode & CALC_MODE_CHECK) {
        ksl_value_free(&call->callee->value);
        call->callee->value.type = KSL_INTEGER;
        call->callee->value.data.integer = 0;
        return 0;
    }
    std::string text;
    std::string format;
    if (arg->value.type == KSL_REFERENCE) {
        FieldRef field;
        if (!ksl_ref_make(arg->value.data.ref, &field, call->context->occurrence, FREF_READ))
            return calc_report(call->context, SM_FNUM, arg->position);
        char buffer[512];
        int length = fref_get_text(buffer, &field);
        if (length >= 0)
            text.assign(buffer, static_cast<std::size_t>(length));
        // The same format text the field's own date check uses, so that a date the field
        // accepted is read here as the same day.
        if (const SmElement *element = fref_element(&field)) {
            // SDATETIME takes precedence; UDATETIME is consulted only when the field has no edit
            // of the first kind. The text is copied into format before the reference is released.
            const char *edit = edit_text_raw(element->widget->head.ext, SDATETIME);
            if (!edit)
                edit = edit_text_raw(element->widget->head.ext, UDATETIME);
            if (edit)
                format = edit;
        }
        fref_release(&field, 0);
    } else {
        if (calc_want(call->context, arg, KSL_STRING, arg->position) != 0)
            return -1;
        text = arg->value.data.text ? arg->value.data.text : "";
    }
    // Reached for strings, for references without an element and for fields without a date edit.
    // The message text supplies the format, and the built-in one applies when that message is
    // missing or empty.
    if (format.empty()) {
        const char *literal = sm_msgfind(SM_CALC_DATE);
        format = literal && *literal ? literal : "%0m/%0d/%4y";
    }
    // The order matters: parsing fills the shared date state, validation tests it, and
    // sm_date_to_days below reads it. Another date parsed in between would change the result.
    if (sm_date_parse(format.c_str(), text.c_str()) != 0 || sm_date_validate() != 0)
        return calc_report(call->context, SM_INVDATE, arg->position);
    ksl_value_free(&call->callee->value);
    call->callee->value.type = KSL_INTEGER;
    call->callee->value.data.integer = static_cast<int>(sm_date_to_days(sm_date_state()));
    return 0;
}

// A reference holding only a property id, for "object->@property(name)".
int at_property(void *data, int, const void *)
{
    auto *call = static_cast<AtCall *>(data);
    if (argument_count(call->list) != 1)
        return calc_report(call->context, SM_SYNTAX, call->callee->position);
    if (calc_want(call->context, call->list, KSL_STRING, call->list->position) != 0)
        return -1;
    // The placeholder 1 lets check mode pass the test below without looking the name up.
    int property = 1;
    if (!(call->context->mode & CALC_MODE_CHECK))
        property = sm_prop_name_to_id(call->list->value.data.text ? call->list->value.data.text : "");
    if (property <= 0)
        return calc_report(call->context, SM_BADPROP, call->list->position);
    // Only property_id is set here; the object has to come from the operand before the "->".
    RefSpec *ref = calc_refspec_new();
    if (!ref)
        return calc_report(call->context, SM_MALLOC, nullptr);
    ref->property_id = property;
    ksl_value_free(&call->callee->value);
    call->callee->value.type = KSL_REFERENCE;
    call->callee->value.data.ref = ref;
    return 0;
}

// Object functions with a string argument; each also resolves names of its kind.
int at_kslvar(void *, int parent, const void *argument)
{
    // A variable belongs to no object, so a lookup inside a parent is passed on. Without a parent
    // the answer is an error code either way: kNotAnObject for a variable that exists, PR_E_OBJECT
    // otherwise.
    if (parent != 0)
        return CALC_RESOLVE_PASS;
    const char *name = static_cast<const char *>(argument);
    return ksl_var_find(name ? name : "") ? kNotAnObject : PR_E_OBJECT;
}

int at_global(void *, int parent, const void *argument)
{
    if (parent != 0 && parent != PR_APPLICATION)
        return CALC_RESOLVE_PASS;
    const char *name = static_cast<const char *>(argument);
    return ksl_var_lookup(nullptr, name ? name : "", KSL_VAR_GLOBAL, false) ? kNotAnObject : PR_E_OBJECT;
}

// Hands the parent on to the property system, so the same code serves a search inside an object
// and one without a parent. An unknown name gives CALC_RESOLVE_PASS: as a resolver that lets the
// next row try, and in a direct call calc_reduce_at_call turns it into PR_E_OBJECT.
int at_widget(void *, int parent, const void *argument)
{
    const char *name = static_cast<const char *>(argument);
    int id = pr_widget_id_by_name(1, parent, name ? name : "");
    return id > 0 ? id : CALC_RESOLVE_PASS;
}

int at_screen(void *, int parent, const void *argument)
{
    if (parent != 0 && parent != PR_APPLICATION)
        return CALC_RESOLVE_PASS;
    const char *name = static_cast<const char *>(argument);
    int id = pr_screen_id_by_name(1, name ? name : "", 0);
    return id > 0 ? id : CALC_RESOLVE_PASS;
}

int at_ldb(void *, int parent, const void *argument)
{
    if (parent != 0 && parent != PR_APPLICATION)
        return CALC_RESOLVE_PASS;
    const char *name = static_cast<const char *>(argument);
    int id = pr_ldb_screen_id_by_name(1, name ? name : "");
    return id > 0 ? id : CALC_RESOLVE_PASS;
}

// An absent or empty name means the application itself, which is what makes "@app()" work together
// with CALC_AT_NO_ARGUMENT.
int at_app(void *, int parent, const void *argument)
{
    if (parent != 0)
        return CALC_RESOLVE_PASS;
    const char *name = static_cast<const char *>(argument);
    if (!name || !*name || std::strcmp(name, "@qel") == 0)
        return PR_APPLICATION;
    return CALC_RESOLVE_PASS;
}

// The argument points to an int here, not to text, because the row has CALC_AT_INTEGER. Having no
// resolver role, the function answers PR_E_OBJECT directly instead of passing.
int at_field_num(void *, int parent, const void *argument)
{
    int n = *static_cast<const int *>(argument);
    int id = pr_widget_id_by_num(1, parent, n);
    return id > 0 ? id : PR_E_OBJECT;
}

int at_screen_num(void *, int, const void *argument)
{
    int n = *static_cast<const int *>(argument);
    int id = pr_screen_id_by_num(1, n);
    return id > 0 ? id : PR_E_OBJECT;
}

void register_builtins()
{
    // Set before the rows are added: calc_register_at_fn tests this flag and would otherwise call
    // back here without end.
    builtins_registered = true;
    // The columns are name, function, resolver, flags and name length; the length is filled in at
    // registration. The integer functions must have no resolver, since calc_at_resolve passes a
    // text where they read an int. The order of the rows is the order in which resolvers are
    // asked.
    static const AtFunction builtins[] = {
        {"sum", at_sum, nullptr, CALC_AT_RAW, 0},
        {"length", at_length, nullptr, CALC_AT_RAW, 0},
        {"id", at_id, nullptr, CALC_AT_RAW, 0},
        {"obj", at_obj, nullptr, CALC_AT_RAW, 0},
        {"date", at_date, nullptr, CALC_AT_RAW, 0},
        {"property", at_property, nullptr, CALC_AT_RAW, 0},
        {"kslvar", at_kslvar, at_kslvar, 0, 0},
        {"widget", at_widget, at_widget, 0, 0},
        {"global", at_global, at_global, 0, 0},
        {"screen", at_screen, at_screen, 0, 0},
        {"ldb", at_ldb, at_ldb, 0, 0},
        {"app", at_app, at_app, CALC_AT_NO_ARGUMENT, 0},
        {"field_num", at_field_num, nullptr, CALC_AT_INTEGER, 0},
        {"screen_num", at_screen_num, nullptr, CALC_AT_INTEGER, 0},
    };
    calc_register_at_fn(builtins, static_cast<int>(sizeof builtins / sizeof builtins[0]));
}

} // namespace

// Accepts the name with or without its "@". The first match wins and the built-in rows come first,
// so registering a row under a built-in name does not replace the built-in. The pointer holds
// until the next registration; null means unknown.
const AtFunction *calc_at_find(const char *name)
{
    if (!builtins_registered)
        register_builtins();
    if (name && *name == '@')
        name++;
    for (const AtFunction &row : table())
        if (name && std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// Appends copies of the rows, but of each name only the pointer, so the name texts must outlive
// the table. A leading "@" is skipped: "@foo" is stored as "foo" with length 3. A count below 1 is
// answered unchanged and registers nothing; otherwise the answer is 0.
int calc_register_at_fn(const AtFunction *rows, int n)
{
    if (n < 1)
        return n;
    if (!builtins_registered)
        register_builtins();
    for (int i = 0; i < n; i++) {
        AtFunction row = rows[i];
        if (row.name && row.name[0] == '@')
            row.name++;
        row.name_length = static_cast<unsigned short>(row.name ? std::strlen(row.name) : 0);
        table().push_back(row);
    }
    return 0;
}

// Registers the function as its own resolver too. It therefore takes a string argument, and
// calc_at_resolve also calls it with plain names, so it must answer CALC_RESOLVE_PASS for names
// that are not its own.
int calc_add_at_function(const char *name, AtFunctionPtr function)
{
    AtFunction row{name, function, function, 0, 0};
    return calc_register_at_fn(&row, 1);
}

// Asks the resolvers in table order and stops at the first answer other than CALC_RESOLVE_PASS,
// which may be an error code as well as an id.
int calc_at_resolve(int id_flags, int parent, const char *name)
{
    (void)id_flags;
    if (!builtins_registered)
        register_builtins();
    for (const AtFunction &row : table()) {
        if (!row.resolver)
            continue;
        int answer = row.resolver(nullptr, parent, name);
        if (answer != CALC_RESOLVE_PASS)
            return answer;
    }
    return CALC_RESOLVE_PASS;
}

// The ")" of "@name(...)".
int calc_reduce_at_call(CalcContext *context, CalcOpItem *item)
{
    // The argument list leaves the stack and is freed at the end on every path. The callee below
    // it stays on the stack and becomes the result.
    CalcOperand *list = calc_pop(context);
    CalcOperand *callee = context->operands;
    int status = 0;
    const AtFunction *row = nullptr;
    if (!list || !callee || callee->value.type != KSL_REFERENCE ||
        !(row = calc_at_find(callee->value.data.ref->name))) {
        status = calc_report(context, SM_MISMATCH, item->position);
    } else if (row->flags & CALC_AT_RAW) {
        AtCall call{context, list, callee};
        status = row->function(&call, 0, nullptr) != 0 ? -1 : 0;
    } else {
        int count = argument_count(list);
        // An empty list is accepted only with CALC_AT_NO_ARGUMENT; the function then gets the
        // empty text. One argument is the limit for every function that is not raw.
        bool none = count == 0 && (row->flags & CALC_AT_NO_ARGUMENT);
        int integer = 0;
        std::string text;
        if (count > 1 || (count == 0 && !none)) {
            status = calc_report(context, SM_SYNTAX, item->position);
        } else if (!none && (row->flags & CALC_AT_INTEGER)) {
            if (calc_want(context, list, KSL_INTEGER, list->position) != 0)
                status = -1;
            else
                integer = context->mode & CALC_MODE_CHECK ? 1 : list->value.data.integer;
        } else if (!none) {
            if (calc_want(context, list, KSL_STRING, list->position) != 0)
                status = -1;
            else if (!(context->mode & CALC_MODE_CHECK) && list->value.data.text)
                text = list->value.data.text;
        }
        // "parent!@name(...)": the operand before the "!" names the object to look inside.
        int parent = 0;
        if (status == 0 && calc_take_pending_parent(context)) {
            // The parent lies directly below the callee on the operand stack. It must be a
            // reference that resolves to an object before its id can limit the lookup.
            CalcOperand *left = callee->below;
            if (!left || left->value.type != KSL_REFERENCE) {
                status = calc_report(context, SM_MISMATCH, left ? left->position : item->position);
            } else if (calc_resolve_ref_object(context, left->value.data.ref, left->position, 0) != 0) {
                status = -1;
            } else {
                parent = calc_parent_for_lookup(left->value.data.ref->object_id);
                // The parent is unlinked before it is freed, so that the callee is joined to the
                // operand beneath and the rest of the stack survives.
                callee->below = left->below; // the parent is consumed
                left->below = nullptr;
                calc_operand_free(left);
            }
        }
        if (status == 0) {
            // Check mode keeps this placeholder: no function is called, no id is converted, and
            // the callee still becomes a reference.
            int id = 1;
            if (!(context->mode & CALC_MODE_CHECK)) {
                // The flag decides what the untyped pointer refers to, the integer or the text;
                // the function has to read it as the same type. Both variables live until the call
                // is over.
                const void *argument = (row->flags & CALC_AT_INTEGER) ? static_cast<const void *>(&integer)
                                                                       : static_cast<const void *>(text.c_str());
                id = row->function((row->flags & CALC_AT_INTEGER) ? static_cast<void *>(context) : nullptr, parent, argument);
                if (id == CALC_RESOLVE_PASS)
                    id = PR_E_OBJECT;
            }
            // the object functions answer ids of space 1; references hold space-0 ids
            if (id > 0 && id != PR_APPLICATION && !(context->mode & CALC_MODE_CHECK))
                id = pr_id_convert(0, 1, id);
            // Negative codes from the function or from the conversion end here; message_of singles
            // out KSL variables and reports the rest as an unknown object.
            if (id < 0) {
                status = calc_report(context, message_of(id), callee->position);
            } else {
                // make_object_reference uses only the context and the callee of this block; the
                // list is still freed below.
                AtCall call{context, list, callee};
                status = make_object_reference(&call, id);
            }
        }
    }
    calc_operand_free(list);
    return status;
}
