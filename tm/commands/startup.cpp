// Start-up of the transaction manager: the script functions it serves, and the database and
// transaction items of the system menu made active.
#include "tm/commands/tm_commands.h"

#include "tm/images/tm_images.h"
#include "tm/model/tm_model.h"
#include "tm/props/tm_props.h"
#include "tm/walks/tm_walks.h"
#include "vnt/dm.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_install.h"
#include "vnt/sm_tm_dbi.h"
#include "vnt/sm_tm_export.h"
#include "vnt/sm_tm_styles.h"
#include "vnt/sm_menu.h"

namespace {

// Script calls pass ints where the C functions take other shapes.
int clear_for_script(int how) { return sm_tm_clear(how); }
// Keeps the (s,i) shape of its table entry: the script's text arrives as caller and its int as
// code, and the int result goes back to the script.
int emsgset(const char *caller, int code) { return sm_tm_command_emsgset(caller, code); }
int errset(const char *caller, int code) { return sm_tm_command_errset(caller, code); }
// Scripts reach this under the name dm_val_relative(). Nothing that the wrapped call does changes
// the result: the script gets 0 every time, so 0 must not be read as proof that a check passed.
int val_relative()
{
    dm_val_relative();
    return 0;
}

// The database manager reads a target field's transaction-manager properties through this.
const char *tm_field_prop_text(void *object, int code, int index)
{
    // The reader's signature carries the widget as a plain void pointer, so the cast is unchecked:
    // whoever calls through it must pass an SmWidget or null. Null is answered here with null,
    // before tm_widget_tag is reached.
    return object ? tm_widget_tag(static_cast<SmWidget *>(object), code, index) : nullptr;
}

// The flag sets differ in the result: kText adds SM_FN_STRING for functions that hand text back to
// the script, while kEval serves those with an int result. An entry with the wrong set would have
// its result taken as the wrong kind.
constexpr unsigned char kEval = SM_FN_EVAL_ARGS;
constexpr unsigned char kText = SM_FN_EVAL_ARGS | SM_FN_STRING;

// Fills two separate lists: functions that scripts call with a declared argument list, and
// functions attached to fields, which are named without one.
void install_functions()
{
    // The name in the text is what a script writes, and it may lead to a wrapper: "sm_tm_clear(i)"
    // runs clear_for_script. The letters give the arguments, s for text and i for an int, and must
    // agree in number and order with the C parameters: "sm_tm_command_errset(s,i)" matches
    // errset(const char *, int). Change a function's parameters and its letters have to change
    // too.
    const FuncEntry functions[] = {
        {"sm_tm_command(s)", SM_FUNC(sm_tm_command), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_errorlog(i,i,s)", SM_FUNC(sm_tm_errorlog), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_msg_count_error(s,i,i)", SM_FUNC(sm_tm_msg_count_error), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_msg_error(s,i)", SM_FUNC(sm_tm_msg_error), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_msg_emsg(s,i)", SM_FUNC(sm_tm_msg_emsg), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_inquire(i)", SM_FUNC(sm_tm_inquire), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_iset(i,i)", SM_FUNC(sm_tm_iset), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_pset(i,s)", SM_FUNC(sm_tm_pset), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_dbi_checker(i)", SM_FUNC(sm_tm_dbi_checker), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_clear(i)", SM_FUNC(clear_for_script), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_command_errset(s,i)", SM_FUNC(errset), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_command_emsgset(s,i)", SM_FUNC(emsgset), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_push_model_event(i)", SM_FUNC(sm_tm_push_model_event), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_pop_model_event()", SM_FUNC(sm_tm_pop_model_event), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_clear_model_events()", SM_FUNC(sm_tm_clear_model_events), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_failure_message(i,s,s)", SM_FUNC(sm_tm_failure_message), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_prop_set(i,i,s)", SM_FUNC(sm_tm_prop_set), SM_LANG_C, kEval, 0, 0},
        {"sm_n_tm_prop_set(s,i,s)", SM_FUNC(sm_n_tm_prop_set), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_prop_set_m(i,i,i,s)", SM_FUNC(sm_tm_prop_set_m), SM_LANG_C, kEval, 0, 0},
        {"sm_n_tm_prop_set_m(s,i,i,s)", SM_FUNC(sm_n_tm_prop_set_m), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_event(s)", SM_FUNC(sm_tm_event), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_rm_tvlist()", SM_FUNC(sm_tm_rm_tvlist), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_clear_no_select(i)", SM_FUNC(sm_tm_clear_no_select), SM_LANG_C, kEval, 0, 0},
        {"dm_set_tm_clear_fast(i)", SM_FUNC(dm_set_tm_clear_fast), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_handling(i)", SM_FUNC(sm_tm_handling), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_update_pkey()", SM_FUNC(sm_tm_update_pkey), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_sql_info(i,s)", SM_FUNC(dm_gen_sql_info), SM_LANG_C, kEval, 0, 0},
        {"dm_exec_sql(i,s)", SM_FUNC(dm_exec_sql), SM_LANG_C, kEval, 0, 0},
        {"dm_free_sql_info(i)", SM_FUNC(dm_free_sql_info), SM_LANG_C, kEval, 0, 0},
        {"dm_val_relative()", SM_FUNC(val_relative), SM_LANG_C, kEval, 0, 0},
        {"dm_set_regenerate_sql(i)", SM_FUNC(dm_set_regenerate_sql), SM_LANG_C, kEval, 0, 0},
        {"dm_set_selective_insert(i)", SM_FUNC(dm_set_selective_insert), SM_LANG_C, kEval, 0, 0},
        {"dm_set_selective_update(i)", SM_FUNC(dm_set_selective_update), SM_LANG_C, kEval, 0, 0},
        {"dm_set_empty_is_null(i)", SM_FUNC(dm_set_empty_is_null), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_set_max_bind_name_len(i)", SM_FUNC(sm_tm_set_max_bind_name_len), SM_LANG_C, kEval, 0, 0},
        {"dm_qdb1(i)", SM_FUNC(dm_qdb1), SM_LANG_C, kEval, 0, 0},
        {"sm_bi_initialize()", SM_FUNC(sm_bi_initialize), SM_LANG_C, kEval, 0, 0},
        {"sm_bi_reinitialize()", SM_FUNC(sm_bi_reinitialize), SM_LANG_C, kEval, 0, 0},
        {"sm_bi_copy()", SM_FUNC(sm_bi_copy), SM_LANG_C, kEval, 0, 0},
        {"dm_set_tm_protect_elements(i)", SM_FUNC(dm_set_tm_protect_elements), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_set_select_suffix(s)", SM_FUNC(dm_gen_set_select_suffix), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_select_list(s,s,s,i)", SM_FUNC(dm_gen_change_select_list), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_execute_using(s,s,s,i,i,i)", SM_FUNC(dm_gen_change_execute_using), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_select_from(s,s,s,i)", SM_FUNC(dm_gen_change_select_from), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_select_where(s,s,i)", SM_FUNC(dm_gen_change_select_where), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_select_group_by(s,s,i)", SM_FUNC(dm_gen_change_select_group_by), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_select_having(s,s,i)", SM_FUNC(dm_gen_change_select_having), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_select_order_by(s,s,i,i)", SM_FUNC(dm_gen_change_select_order_by), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_change_select_suffix(s,s)", SM_FUNC(dm_gen_change_select_suffix), SM_LANG_C, kEval, 0, 0},
        {"dm_gen_get_tv_alias(s)", SM_FUNC(dm_gen_get_tv_alias), SM_LANG_C, kText, 0, 0},
        {"sm_tm_pinquire(i)", SM_FUNC(sm_tm_pinquire), SM_LANG_C, kText, 0, 0},
        {"sm_tm_prop_get(i,i)", SM_FUNC(sm_tm_prop_get), SM_LANG_C, kText, 0, 0},
        {"sm_n_tm_prop_get(s,i)", SM_FUNC(sm_n_tm_prop_get), SM_LANG_C, kText, 0, 0},
        {"sm_tm_prop_get_m(i,i,i)", SM_FUNC(sm_tm_prop_get_m), SM_LANG_C, kText, 0, 0},
        {"sm_n_tm_prop_get_m(s,i,i)", SM_FUNC(sm_n_tm_prop_get_m), SM_LANG_C, kText, 0, 0},
        {"sm_tm_event_name(i)", SM_FUNC(sm_tm_event_name), SM_LANG_C, kText, 0, 0},
        {"sm_tm_synchronization(i)", SM_FUNC(sm_tm_synchronization), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_continuation_validity(i)", SM_FUNC(sm_tm_continuation_validity), SM_LANG_C, kEval, 0, 0},
        {"dm_dbms(s)", SM_FUNC(dm_dbms), SM_LANG_C, kEval, 0, 0},
        {"dm_is_cursor(s)", SM_FUNC(dm_is_cursor), SM_LANG_C, kEval, 0, 0},
        {"dm_cursor_consistent(s)", SM_FUNC(dm_cursor_consistent), SM_LANG_C, kEval, 0, 0},
        {"dm_cursor_connection(s)", SM_FUNC(dm_cursor_connection), SM_LANG_C, kText, 0, 0},
        {"dm_cursor_engine(s)", SM_FUNC(dm_cursor_engine), SM_LANG_C, kText, 0, 0},
        {"dm_disable_styles()", SM_FUNC(dm_disable_styles), SM_LANG_C, kEval, 0, 0},
        {"dm_enable_styles()", SM_FUNC(dm_enable_styles), SM_LANG_C, kEval, 0, 0},
    };
    // Taken from the array itself, so a new row needs no other edit. It is a variable because
    // sm_install wants its address.
    int count = static_cast<int>(sizeof functions / sizeof functions[0]);
    sm_install(SM_LIST_PROTO, functions, &count);
    // These entries have no argument letters and no flags. sm_fkeyval, for one, takes four ints:
    // field, an unused one, occurrence and flags.
    const FuncEntry field_functions[] = {
        {"dm_set_ptocc", SM_FUNC(dm_set_ptocc), SM_LANG_C, 0, 0, 0},
        {"sm_fkeyval", SM_FUNC(sm_fkeyval), SM_LANG_C, 0, 0, 0},
    };
    // Must be worked out again before the second call: this array has two rows, and the count left
    // from the much longer list above would send the installer past its end.
    count = static_cast<int>(sizeof field_functions / sizeof field_functions[0]);
    sm_install(SM_LIST_FIELD, field_functions, &count);
}

} // namespace

// The transaction manager's services as a model library finds them in the block it was handed
// when loaded: the block is copied over the one the libraries hold.
static const DmDllWord *tm_model_globals()
{
    // Static, so the returned pointer outlives the call. Static storage also starts as zeros, so a
    // slot that is not assigned below reads as 0.
    static DmDllWord block[DM_DLL_MODEL_WORDS];
    // A generic lambda, since each function has its own signature. The cast drops that signature,
    // so the compiler cannot notice a function put in the wrong slot or one whose parameters have
    // changed; the model library must call each word with the matching type.
    auto word = [](auto function) { return reinterpret_cast<DmDllWord>(function); };
    // Words 0 to 2 are the header; the services follow at the positions named by the DM_DLLM_
    // constants, so the order of the assignments does not matter, but the constants do.
    block[0] = DM_DLL_MODEL_SIZE;
    block[1] = DM_DLL_KIND;
    block[2] = DM_DLL_VERSION;
    block[DM_DLLM_TM_INQUIRE] = word(&sm_tm_inquire);
    block[DM_DLLM_TM_ISET] = word(&sm_tm_iset);
    block[DM_DLLM_TM_PINQUIRE] = word(&sm_tm_pinquire);
    block[DM_DLLM_TM_PSET] = word(&sm_tm_pset);
    block[DM_DLLM_PUSH_MODEL_EVENT] = word(&sm_tm_push_model_event);
    block[DM_DLLM_POP_MODEL_EVENT] = word(&sm_tm_pop_model_event);
    block[DM_DLLM_GEN_SQL_INFO] = word(&dm_gen_sql_info);
    block[DM_DLLM_EXEC_SQL] = word(&dm_exec_sql);
    block[DM_DLLM_FREE_SQL_INFO] = word(&dm_free_sql_info);
    // Offered to model libraries only: the script table above has no entry for sm_bi_compare, nor
    // for sm_tm_dbms.
    block[DM_DLLM_BI_COMPARE] = word(&sm_bi_compare);
    block[DM_DLLM_MSG_ERROR] = word(&sm_tm_msg_error);
    block[DM_DLLM_MSG_EMSG] = word(&sm_tm_msg_emsg);
    block[DM_DLLM_MSG_COUNT_ERROR] = word(&sm_tm_msg_count_error);
    // The function itself, not the errset wrapper that the script table uses.
    block[DM_DLLM_COMMAND_ERRSET] = word(&sm_tm_command_errset);
    block[DM_DLLM_TM_DBMS] = word(&sm_tm_dbms);
    block[DM_DLLM_UPDATE_PKEY] = word(&sm_tm_update_pkey);
    block[DM_DLLM_DBI_CHECKER] = word(&sm_tm_dbi_checker);
    block[DM_DLLM_FAILURE_MESSAGE] = word(&sm_tm_failure_message);
    return block;
}

extern "C" int dm_dbi6_init(void)
{
    // Comes before the installation of the script functions that change the switches, such as
    // dm_set_tm_clear_fast.
    tm_commands_reset();
    dm_dll_globals_copy(tm_model_globals());
    // dm_disable_styles() and dm_enable_styles() are registered here and once more by
    // dm_dbi_init_screens below, with the same function and flags; a change to either entry
    // belongs in both places.
    install_functions();
    dm_set_column_prop_reader(tm_field_prop_text);
    // Their results are not looked at: each reports its own failures.
    dm_dbi_init_screens();
    tm_load_styles();
    tm_install_hooks();
    tm_register_props();
    // Both items are switched on unconditionally, whereas dm_dbi_menu_update leaves its own items
    // alone when no engine with a model name is registered.
    sm_n_mnitem_change_i_app("smsysmen", "sm_main_menu", "sm_database", MNI_ACTIVE, 1);
    sm_n_mnitem_change_i_app("smsysmen", "sm_main_menu", "sm_transaction", MNI_ACTIVE, 1);
    // Reports success whatever the steps above returned.
    return 0;
}
