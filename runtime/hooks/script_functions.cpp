// The runtime's own script-callable functions of the field, bundle, local-data-block, key,
// property and script families (function list 20), beside the rows of builtin_funcs.cpp.
//
// Each row names the script prototype and the exported function behind it; the result kind
// decides the options byte. Only the exported interface is used here, so the rows can name
// functions of every subsystem. Functions whose C form does not suit a script (a result the
// caller must free, a text changed in place) are reached through the small adapters below.
#include "runtime/hooks/builtin_funcs.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_date.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"

#include <string>

namespace {

// A string procedure's result in memory the script engine keeps until the next such call.
const char *skslcall_script(const char *call_text)
{
    // One buffer serves every call and outlives each of them, so the pointer handed back stays
    // readable after the return. The next call assigns to the same string, so a script value still
    // needed then must have been copied out by that time.
    static std::string kept;
    // The C form hands over memory that the caller must free. That is why the table row names this
    // adapter: with sm_skslcall in the row directly, nothing here would release the result.
    char *result = sm_skslcall(call_text);
    // A null result becomes an empty string, because assigning a null pointer to a std::string is
    // undefined. A script therefore can't tell a failed call from one that returned empty text.
    // The copy has to be made before the release below, while result still points at live memory.
    kept = result ? result : "";
    sm_ffree(result);
    // The pointer is never null. It belongs to kept, so the receiver must neither free it nor
    // write through it.
    return kept.c_str();
}

// The plain number of a script's text: stripped in a copy (a script's strings are not for
// changing in place); "@NULL" strips the field's own text.
char *stripping_copy(const char *text)
{
    // The five strip adapters below share this one buffer. A pointer into it, obtained through one
    // of them, lasts only until any of them passes in its next non-null text.
    static std::string copy;
    // Null has to reach the C function as null, since that is how it learns to work on the field's
    // own text. Turning it into an empty string would ask for an empty text to be stripped
    // instead. This path also leaves the previous copy untouched.
    if (!text)
        return nullptr;
    // The assignment copies up to the terminating zero and resets the string's size, so whatever
    // an earlier call changed in the buffer has no effect on this one. It may also move the
    // buffer, which ends the life of older pointers into it.
    copy = text;
    // The non-const data() gives writable, zero-terminated characters. The text may shrink in
    // place but not grow: "1,234" offers five characters and its terminator, so "1234" with a new
    // terminator fits, while a longer text would run past the end.
    return copy.data();
}
// Addresses the field by number. The argument order follows the row's prototype (i,s), and the
// cast-free route through stripping_copy is what turns the script's const text into something the
// C function may write to.
const char *strip_amt_script(int n, const char *text) { return sm_strip_amt_ptr(n, stripping_copy(text)); }
const char *e_strip_amt_script(const char *name, int element, const char *text)
{
    // Element form: the name and element number pass through unchecked, so a bad reference is left
    // for the C function to answer. Only the text is replaced, by its copy or by null.
    return sm_e_strip_amt_ptr(name, element, stripping_copy(text));
}
const char *i_strip_amt_script(const char *name, int occurrence, const char *text)
{
    // Occurrence form: it has the same (s,i,s) shape as the element form, so exchanging the two
    // adapters in the table would still compile and would quietly address the wrong item.
    return sm_i_strip_amt_ptr(name, occurrence, stripping_copy(text));
}
const char *n_strip_amt_script(const char *name, const char *text)
{
    // The name alone selects the field here. Both arguments are strings, so the compiler would not
    // notice if they were swapped; the name must come first, as in the prototype (s,s).
    return sm_n_strip_amt_ptr(name, stripping_copy(text));
}
const char *o_strip_amt_script(int n, int occurrence, const char *text)
{
    // Number and occurrence form, prototype (i,i,s). The two integers are likewise interchangeable
    // to the compiler, so their order has to be kept: field number first, then occurrence.
    return sm_o_strip_amt_ptr(n, occurrence, stripping_copy(text));
}

// The first field of the current screen holding a modified occurrence (0: none); a script has no
// use for the occurrence, which the C form hands back through a pointer.
int tst_all_mdts_script()
{
    // Exists only to give the C function somewhere to write. The adapter takes no parameters,
    // which matches the empty parentheses of its prototype in the table.
    int occurrence = 0;
    // Only the field number goes back to the script. If field 4 is reported with occurrence 2, the
    // script receives 4 and the 2 is dropped with the local variable.
    return sm_tst_all_mdts(&occurrence);
}

// In a prototype, s stands for a string argument and i for an integer, in the order of the C
// parameters. The prototype is plain text, so the compiler can't compare it with the function:
// check both when adding a row. The macro must fit the C result as well. INT_FN sets no result
// flag, so integer is the default kind, and a function returning a string or double needs STR_FN
// or DBL_FN. Where a row names an adapter, the script still uses the public name, as with
// sm_tst_all_mdts and tst_all_mdts_script.
const FuncEntry kRows[] = {
    // String results
    STR_FN("sm_tmpnam()", sm_tmpnam),
    STR_FN("sm_i_fptr(s,i)", sm_i_fptr),
    STR_FN("sm_n_fptr(s)", sm_n_fptr),
    STR_FN("sm_get_bundle_data(s,i,i)", sm_get_bundle_data),
    STR_FN("sm_get_next_bundle_name(s)", sm_get_next_bundle_name),
    STR_FN("sm_skslcall(s)", skslcall_script),
    STR_FN("sm_keylabel(i)", sm_keylabel),
    STR_FN("sm_ldb_name(i)", sm_ldb_name),
    STR_FN("sm_sdtime(s)", sm_sdtime),
    STR_FN("sm_strip_amt_ptr(i,s)", strip_amt_script),
    STR_FN("sm_e_strip_amt_ptr(s,i,s)", e_strip_amt_script),
    STR_FN("sm_i_strip_amt_ptr(s,i,s)", i_strip_amt_script),
    STR_FN("sm_n_strip_amt_ptr(s,s)", n_strip_amt_script),
    STR_FN("sm_o_strip_amt_ptr(i,i,s)", o_strip_amt_script),
    STR_FN("sm_getqctrl(i,i)", sm_getqctrl),
    STR_FN("sm_prop_get_str(i,i)", sm_prop_get_str),
    STR_FN("sm_prop_get_x_str(i,i,i)", sm_prop_get_x_str),
    STR_FN("sm_prop_get_m_str(i,i,i)", sm_prop_get_m_str),
    // Double results
    DBL_FN("sm_i_dblval(s,i)", sm_i_dblval),
    DBL_FN("sm_n_dblval(s)", sm_n_dblval),
    DBL_FN("sm_dkslcall(s)", sm_dkslcall),
    DBL_FN("sm_prop_get_dbl(i,i)", sm_prop_get_dbl),
    DBL_FN("sm_prop_get_x_dbl(i,i,i)", sm_prop_get_x_dbl),
    DBL_FN("sm_prop_get_m_dbl(i,i,i)", sm_prop_get_m_dbl),
    // No result
    VOID_FN("sm_cl_all_mdts()", sm_cl_all_mdts),
    VOID_FN("sm_cl_unprot()", sm_cl_unprot),
    // Int results
    INT_FN("sm_achg(i,i)", sm_achg),
    INT_FN("sm_e_achg(s,i,i)", sm_e_achg),
    INT_FN("sm_i_achg(s,i,i)", sm_i_achg),
    INT_FN("sm_n_achg(s,i)", sm_n_achg),
    INT_FN("sm_o_achg(i,i,i)", sm_o_achg),
    INT_FN("sm_allget(i)", sm_allget),
    INT_FN("sm_amt_format(i,s)", sm_amt_format),
    INT_FN("sm_e_amt_format(s,i,s)", sm_e_amt_format),
    INT_FN("sm_i_amt_format(s,i,s)", sm_i_amt_format),
    INT_FN("sm_n_amt_format(s,s)", sm_n_amt_format),
    INT_FN("sm_o_amt_format(i,i,s)", sm_o_amt_format),
    INT_FN("sm_append_bundle_data(s,i,s)", sm_append_bundle_data),
    INT_FN("sm_append_bundle_done(s)", sm_append_bundle_done),
    INT_FN("sm_append_bundle_item(s)", sm_append_bundle_item),
    INT_FN("sm_base_fldno(i)", sm_base_fldno),
    INT_FN("sm_bitop(i,i,i)", sm_bitop),
    INT_FN("sm_a_bitop(s,i,i)", sm_a_bitop),
    INT_FN("sm_e_bitop(s,i,i,i)", sm_e_bitop),
    INT_FN("sm_i_bitop(s,i,i,i)", sm_i_bitop),
    INT_FN("sm_n_bitop(s,i,i)", sm_n_bitop),
    INT_FN("sm_o_bitop(i,i,i,i)", sm_o_bitop),
    INT_FN("sm_t_bitop(i,i,i)", sm_t_bitop),
    INT_FN("sm_chg_attr(i,i)", sm_chg_attr),
    INT_FN("sm_e_chg_attr(s,i,i)", sm_e_chg_attr),
    INT_FN("sm_i_chg_attr(s,i,i)", sm_i_chg_attr),
    INT_FN("sm_n_chg_attr(s,i)", sm_n_chg_attr),
    INT_FN("sm_o_chg_attr(i,i,i)", sm_o_chg_attr),
    INT_FN("sm_ckdigit(i,s,i,i,i)", sm_ckdigit),
    INT_FN("sm_create_bundle(s)", sm_create_bundle),
    INT_FN("sm_dd_able(i)", sm_dd_able),
    INT_FN("sm_deselect(s,i)", sm_deselect),
    INT_FN("sm_dlength(i)", sm_dlength),
    INT_FN("sm_e_dlength(s,i)", sm_e_dlength),
    INT_FN("sm_i_dlength(s,i)", sm_i_dlength),
    INT_FN("sm_n_dlength(s)", sm_n_dlength),
    INT_FN("sm_o_dlength(i,i)", sm_o_dlength),
    INT_FN("sm_finquire(i,i)", sm_finquire),
    INT_FN("sm_e_finquire(s,i,i)", sm_e_finquire),
    INT_FN("sm_i_finquire(s,i,i)", sm_i_finquire),
    INT_FN("sm_n_finquire(s,i)", sm_n_finquire),
    INT_FN("sm_o_finquire(i,i,i)", sm_o_finquire),
    INT_FN("sm_file_copy(s,s,s)", sm_file_copy),
    INT_FN("sm_file_move(s,s,s)", sm_file_move),
    INT_FN("sm_file_remove(s)", sm_file_remove),
    INT_FN("sm_file_exists(s)", sm_file_exists),
    INT_FN("sm_e_fldno(s,i)", sm_e_fldno),
    INT_FN("sm_i_fldno(s,i)", sm_i_fldno),
    INT_FN("sm_n_fldno(s)", sm_n_fldno),
    INT_FN("sm_o_fldno(i,i)", sm_o_fldno),
    INT_FN("sm_free_bundle(s)", sm_free_bundle),
    INT_FN("sm_fval(i)", sm_fval),
    INT_FN("sm_e_fval(s,i)", sm_e_fval),
    INT_FN("sm_i_fval(s,i)", sm_i_fval),
    INT_FN("sm_n_fval(s)", sm_n_fval),
    INT_FN("sm_o_fval(i,i)", sm_o_fval),
    INT_FN("sm_get_bundle_item_count(s)", sm_get_bundle_item_count),
    INT_FN("sm_get_bundle_occur_count(s,i)", sm_get_bundle_occur_count),
    INT_FN("sm_getcurno()", sm_getcurno),
    INT_FN("sm_tst_all_mdts()", tst_all_mdts_script),
    INT_FN("sm_getkey()", sm_getkey),
    INT_FN("sm_n_gval(s)", sm_n_gval),
    INT_FN("sm_input(i)", sm_input),
    INT_FN("sm_i_intval(s,i)", sm_i_intval),
    INT_FN("sm_n_intval(s)", sm_n_intval),
    INT_FN("sm_is_bundle(s)", sm_is_bundle),
    INT_FN("sm_is_no(i)", sm_is_no),
    INT_FN("sm_e_is_no(s,i)", sm_e_is_no),
    INT_FN("sm_i_is_no(s,i)", sm_i_is_no),
    INT_FN("sm_n_is_no(s)", sm_n_is_no),
    INT_FN("sm_o_is_no(i,i)", sm_o_is_no),
    INT_FN("sm_is_yes(i)", sm_is_yes),
    INT_FN("sm_e_is_yes(s,i)", sm_e_is_yes),
    INT_FN("sm_i_is_yes(s,i)", sm_i_is_yes),
    INT_FN("sm_n_is_yes(s)", sm_n_is_yes),
    INT_FN("sm_o_is_yes(i,i)", sm_o_is_yes),
    INT_FN("sm_isabort(i)", sm_isabort),
    INT_FN("sm_isselected(s,i)", sm_isselected),
    INT_FN("sm_i_itofield(s,i,i)", sm_i_itofield),
    INT_FN("sm_n_itofield(s,i)", sm_n_itofield),
    INT_FN("sm_qclose()", sm_qclose),
    INT_FN("sm_qform(s)", sm_qform),
    INT_FN("sm_kslcall(s)", sm_kslcall),
    INT_FN("sm_kslpublic(s)", sm_kslpublic),
    INT_FN("sm_kslunload(s)", sm_kslunload),
    INT_FN("sm_qwindow(s)", sm_qwindow),
    INT_FN("sm_key_integer(s)", sm_key_integer),
    INT_FN("sm_keyfilter(i)", sm_keyfilter),
    INT_FN("sm_keyhit(i)", sm_keyhit),
    INT_FN("sm_n_keyinit(s)", sm_n_keyinit),
    INT_FN("sm_keyoption(i,i,i)", sm_keyoption),
    INT_FN("sm_launch(s)", sm_launch),
    INT_FN("sm_h_ldb_fld_get(i,i,i)", sm_h_ldb_fld_get),
    INT_FN("sm_n_ldb_fld_get(i,s,i)", sm_n_ldb_fld_get),
    INT_FN("sm_h_ldb_n_fld_get(i,i,s)", sm_h_ldb_n_fld_get),
    INT_FN("sm_n_ldb_n_fld_get(i,s,s)", sm_n_ldb_n_fld_get),
    INT_FN("sm_h_ldb_fld_store(i,i)", sm_h_ldb_fld_store),
    INT_FN("sm_n_ldb_fld_store(s,i)", sm_n_ldb_fld_store),
    INT_FN("sm_h_ldb_n_fld_store(i,s)", sm_h_ldb_n_fld_store),
    INT_FN("sm_n_ldb_n_fld_store(s,s)", sm_n_ldb_n_fld_store),
    INT_FN("sm_n_ldb_fldno(s,s)", sm_n_ldb_fldno),
    INT_FN("sm_n_ldb_h_fldno(s,i)", sm_n_ldb_h_fldno),
    INT_FN("sm_ldb_get_active()", sm_ldb_get_active),
    INT_FN("sm_ldb_get_inactive()", sm_ldb_get_inactive),
    INT_FN("sm_ldb_get_next_active(i)", sm_ldb_get_next_active),
    INT_FN("sm_ldb_get_next_inactive(i)", sm_ldb_get_next_inactive),
    INT_FN("sm_ldb_handle(s)", sm_ldb_handle),
    INT_FN("sm_ldb_is_loaded(s)", sm_ldb_is_loaded),
    INT_FN("sm_ldb_load(s)", sm_ldb_load),
    INT_FN("sm_ldb_next_handle(i)", sm_ldb_next_handle),
    INT_FN("sm_ldb_pop()", sm_ldb_pop),
    INT_FN("sm_ldb_push()", sm_ldb_push),
    INT_FN("sm_ldb_putfield(i,s,s)", sm_ldb_putfield),
    INT_FN("sm_i_ldb_putfield(s,i,s,s)", sm_i_ldb_putfield),
    INT_FN("sm_n_ldb_putfield(s,s,s)", sm_n_ldb_putfield),
    INT_FN("sm_o_ldb_putfield(i,i,s,s)", sm_o_ldb_putfield),
    INT_FN("sm_ldb_h_putfield(i,i,s)", sm_ldb_h_putfield),
    INT_FN("sm_i_ldb_h_putfield(s,i,i,s)", sm_i_ldb_h_putfield),
    INT_FN("sm_n_ldb_h_putfield(s,i,s)", sm_n_ldb_h_putfield),
    INT_FN("sm_o_ldb_h_putfield(i,i,i,s)", sm_o_ldb_h_putfield),
    INT_FN("sm_ldb_state_get(s,i)", sm_ldb_state_get),
    INT_FN("sm_ldb_h_state_get(i,i)", sm_ldb_h_state_get),
    INT_FN("sm_ldb_state_set(s,i,i)", sm_ldb_state_set),
    INT_FN("sm_ldb_h_state_set(i,i,i)", sm_ldb_h_state_set),
    INT_FN("sm_ldb_unload(s)", sm_ldb_unload),
    INT_FN("sm_ldb_h_unload(i)", sm_ldb_h_unload),
    INT_FN("sm_length(i)", sm_length),
    INT_FN("sm_n_length(s)", sm_n_length),
    INT_FN("sm_lstore()", sm_lstore),
    INT_FN("sm_message_box(s,s,i,s)", sm_message_box),
    INT_FN("sm_null(i)", sm_null),
    INT_FN("sm_e_null(s,i)", sm_e_null),
    INT_FN("sm_i_null(s,i)", sm_i_null),
    INT_FN("sm_n_null(s)", sm_n_null),
    INT_FN("sm_o_null(i,i)", sm_o_null),
    INT_FN("sm_occur_no()", sm_occur_no),
    INT_FN("sm_oshift(i,i)", sm_oshift),
    INT_FN("sm_n_oshift(s,i)", sm_n_oshift),
    INT_FN("sm_protect(i)", sm_protect),
    INT_FN("sm_e_protect(s,i)", sm_e_protect),
    INT_FN("sm_n_protect(s)", sm_n_protect),
    INT_FN("sm_1protect(i,i)", sm_1protect),
    INT_FN("sm_e_1protect(s,i,i)", sm_e_1protect),
    INT_FN("sm_n_1protect(s,i)", sm_n_1protect),
    INT_FN("sm_aprotect(i,i)", sm_aprotect),
    INT_FN("sm_n_aprotect(s,i)", sm_n_aprotect),
    INT_FN("sm_putfield(i,s)", sm_putfield),
    INT_FN("sm_e_putfield(s,i,s)", sm_e_putfield),
    INT_FN("sm_i_putfield(s,i,s)", sm_i_putfield),
    INT_FN("sm_n_putfield(s,s)", sm_n_putfield),
    INT_FN("sm_o_putfield(i,i,s)", sm_o_putfield),
    INT_FN("sm_receive(s)", sm_receive),
    INT_FN("sm_s_val()", sm_s_val),
    INT_FN("sm_select(s,i)", sm_select),
    INT_FN("sm_send(s)", sm_send),
    INT_FN("sm_t_shift(i)", sm_t_shift),
    INT_FN("sm_ungetkey(i)", sm_ungetkey),
    INT_FN("sm_unprotect(i)", sm_unprotect),
    INT_FN("sm_e_unprotect(s,i)", sm_e_unprotect),
    INT_FN("sm_n_unprotect(s)", sm_n_unprotect),
    INT_FN("sm_1unprotect(i,i)", sm_1unprotect),
    INT_FN("sm_e_1unprotect(s,i,i)", sm_e_1unprotect),
    INT_FN("sm_n_1unprotect(s,i)", sm_n_1unprotect),
    INT_FN("sm_aunprotect(i,i)", sm_aunprotect),
    INT_FN("sm_n_aunprotect(s,i)", sm_n_aunprotect),
    INT_FN("sm_validate(i)", sm_validate),
    INT_FN("sm_n_validate(s)", sm_n_validate),
    INT_FN("sm_putqctrl(i,s,i)", sm_putqctrl),
    INT_FN("sm_prop_name_to_id(s)", sm_prop_name_to_id),
    INT_FN("sm_prop_error()", sm_prop_error),
    INT_FN("sm_prop_get_int(i,i)", sm_prop_get_int),
    INT_FN("sm_prop_get_x_int(i,i,i)", sm_prop_get_x_int),
    INT_FN("sm_prop_get_m_int(i,i,i)", sm_prop_get_m_int),
    INT_FN("sm_prop_set_int(i,i,i)", sm_prop_set_int),
    INT_FN("sm_prop_set_str(i,i,s)", sm_prop_set_str),
    INT_FN("sm_prop_set_x_int(i,i,i,i)", sm_prop_set_x_int),
    INT_FN("sm_prop_set_x_str(i,i,i,s)", sm_prop_set_x_str),
    INT_FN("sm_prop_set_m_int(i,i,i,i)", sm_prop_set_m_int),
    INT_FN("sm_prop_set_m_str(i,i,i,s)", sm_prop_set_m_str),
};

} // namespace

// The count is worked out from the array itself, so a row added to or removed from the table needs
// no second edit. The array has no closing marker row, which makes this count the only bound a
// reader of the rows has. The pointer is written without a test, so callers must pass a valid one.
const FuncEntry *hooks_lib_function_rows(int *count)
{
    *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    // The rows are constant and live as long as the program. The caller borrows them and must not
    // free or change them.
    return kRows;
}
