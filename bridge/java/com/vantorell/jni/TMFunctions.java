package com.vantorell.jni;

/**
 * The transaction manager's functions for Java code running in the runtime. Each method runs the
 * function of the same name inside the runtime's lock; a function not built into the runtime
 * answers -1 (or null, or nothing).
 */
public final class TMFunctions {
    private TMFunctions() {
    }

    public static native int sm_tm_handling(int request);
    public static native int dm_gen_sql_info(int kind, String cursor);
    public static native int sm_tm_dbms(String statement);
    public static native void sm_tm_msg_emsg(String caller, int message);
    public static native int sm_bi_compare();
    public static native int dm_gen_change_select_having(String view, String text, int mode);
    public static native int dm_free_sql_info(int kind);
    public static native int sm_tm_set_save_backward(int on);
    public static native int sm_tm_continuation_validity(int on);
    public static native int sm_tm_command(String line);
    public static native String sm_tm_pinquire(int item);
    public static native int dm_gen_change_select_suffix(String view, String text);
    public static native int sm_tm_old_bi_context(int on);
    public static native int sm_tm_clear(int how);
    public static native void sm_tm_msg_count_error(String caller, int message, int number);
    public static native int dm_gen_change_select_from(String view, String table, String alias, int mode);
    public static native int sm_tm_command_errset(String caller, int code);
    public static native int dm_gen_change_execute_using(String view, String name, String value, int occurrence,
                                                         int relative, int mode);
    public static native int sm_tm_event(String name);
    public static native int sm_bi_initialize();
    public static native int dm_gen_change_select_order_by(String view, String target, int kind, int mode);
    public static native int sm_tm_inquire(int item);
    public static native int sm_tm_errorlog(int operation, int value, String path);
    public static native int sm_tm_set_max_bind_name_len(int length);
    public static native int sm_bi_copy();
    public static native int dm_enable_styles();
    public static native int sm_tm_update_pkey();
    public static native void sm_tm_msg_error(String caller, int message);
    public static native void sm_tm_error(String caller, String text, String userText, int severity);
    public static native int dm_set_tm_clear_fast(int value);
    public static native int sm_tm_dbi_checker(int event);
    public static native int sm_tm_pset(int item, String text);
    public static native int dm_set_tm_protect_elements(int on);
    public static native int sm_tm_pop_model_event();
    public static native int sm_tm_failure_message(int event, String caller, String text);
    public static native int dm_gen_change_select_where(String view, String text, int mode);
    public static native int dm_exec_sql(int kind, String cursor);
    public static native String dm_gen_get_tv_alias(String view);
    public static native int sm_tm_push_model_event(int event);
    public static native void sm_tm_clear_model_events();
    public static native void dm_val_relative();
    public static native String sm_tm_event_name(int code);
    public static native int dm_gen_change_select_list(String view, String expression, String target, int mode);
    public static native int dm_gen_change_select_group_by(String view, String text, int mode);
    public static native int sm_tm_synchronization(int on);
    public static native int sm_tm_iset(int item, int value);
    public static native int sm_tm_command_emsgset(String caller, int code);
    public static native int sm_tm_clear_no_select(int on);
    public static native int dm_disable_styles();
}
