package com.vantorell.jni;

/**
 * The database manager's functions for Java code running in the runtime. Each method runs the
 * function of the same name inside the runtime's lock; texts travel as Windows-1252 on the
 * runtime's side (characters it cannot hold arrive as '?').
 */
public final class DMFunctions {
    private DMFunctions() {
    }

    public static native int dm_convert_empty(int flag);
    public static native int dm_cursor_consistent(String cursor);
    public static native int dm_get_connection_option(String connection, String option);
    public static native int dm_get_driver_option(String engine, String option);
    public static native int dm_dbms(String statement);
    public static native int dm_set_connection_option(String connection, String option, int value);
    public static native int dm_blob_set_mlt(String field, String blob);
    public static native int dm_is_connection(String connection);
    public static native String dm_cursor_connection(String cursor);
    public static native int dm_set_conn_pool_size(int size);
    public static native int dm_dbms_noexp(String statement);
    public static native int dm_set_driver_option(String engine, String option, int value);
    public static native String dm_cursor_engine(String cursor);
    public static native int dm_set_max_fetches(int fetches);
    public static native int dm_set_onevent(String handler);
    public static native int dm_set_max_rows_per_fetch(int rows);
    public static native int dm_is_engine(String engine);
    public static native int dm_is_cursor(String cursor);
}
