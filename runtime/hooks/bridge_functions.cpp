// The script-callable functions of the object bridges (function list 20): the object interface,
// COM and ActiveX, XA transactions and monitor commands, service requests. Beside the rows of
// builtin_funcs.cpp and script_functions.cpp.
//
// The five rows without prototype (sm_obj_create, sm_obj_call, sm_com_obj_create, sm_com_call,
// sm_com_call_method) receive the text of their call and read it themselves.
#include "runtime/hooks/builtin_funcs.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_xa.h"

namespace {

const FuncEntry kBridgeRows[] = {
    // String results
    STR_FN("sm_obj_call", sm_obj_call),
    STR_FN("sm_obj_get_property(i,s)", sm_obj_get_property),
    STR_FN("sm_obj_onerror(s)", sm_obj_onerror),
    STR_FN("sm_com_call", sm_com_call),
    STR_FN("sm_com_call_method", sm_com_call_method),
    STR_FN("sm_com_get_property(i,s)", sm_com_get_property),
    STR_FN("sm_com_get_prop(i,s)", sm_com_get_prop),
    STR_FN("sm_ax_get_prop(i,s)", sm_ax_get_prop),
    STR_FN("sm_ax_call_method(i,s)", sm_ax_call_method),
    STR_FN("sm_com_result_msg()", sm_com_result_msg),
    STR_FN("sm_xa_err_msg()", sm_xa_err_msg),
    STR_FN("sm_xa_mon_err_msg()", sm_xa_mon_err_msg),
    // No result
    VOID_FN("sm_com_onerror(s)", sm_com_onerror),
    // Int results
    INT_FN("sm_obj_create", sm_obj_create),
    INT_FN("sm_obj_set_property(i,s,s)", sm_obj_set_property),
    INT_FN("sm_com_obj_create", sm_com_obj_create),
    INT_FN("sm_c_com_obj_create(s)", sm_c_com_obj_create),
    INT_FN("sm_com_obj_destroy(i,i)", sm_com_obj_destroy),
    INT_FN("sm_com_delete_id(i)", sm_com_delete_id),
    INT_FN("sm_com_set_property(i,s,s)", sm_com_set_property),
    INT_FN("sm_com_set_prop(i,s,s)", sm_com_set_prop),
    INT_FN("sm_ax_set_prop(i,s,s)", sm_ax_set_prop),
    INT_FN("sm_com_set_handler(i,s,s)", sm_com_set_handler),
    INT_FN("sm_ax_set_handler(i,s,s)", sm_ax_set_handler),
    INT_FN("sm_tp_exec(s)", sm_tp_exec),
    INT_FN("sm_xa_begin()", sm_xa_begin),
    INT_FN("sm_xa_commit()", sm_xa_commit),
    INT_FN("sm_xa_rollback()", sm_xa_rollback),
    INT_FN("sm_xa_commit_return(i)", sm_xa_commit_return),
    INT_FN("sm_xa_set_timeout(i)", sm_xa_set_timeout),
    INT_FN("sm_xa_status()", sm_xa_status),
    INT_FN("sm_xa_in_tran()", sm_xa_in_tran),
    INT_FN("sm_receive_args(s)", sm_receive_args),
    INT_FN("sm_return_args(s)", sm_return_args),
    INT_FN("sm_log(s)", sm_log),
    INT_FN("sm_raise_exception(i,s)", sm_raise_exception),
    INT_FN("sm_com_result()", sm_com_result),
    INT_FN("sm_ax_result()", sm_ax_result),
};

} // namespace

const FuncEntry *hooks_bridge_function_rows(int *count)
{
    *count = static_cast<int>(sizeof kBridgeRows / sizeof kBridgeRows[0]);
    return kBridgeRows;
}
