/* The database manager as engines, scripts and the other subsystems call it.
 *
 * Every database is reached through an engine: a named support routine that takes one request
 * code and exchanges everything else through the request slots of its DmEngine record
 * (req_arg, req_index, req_text, req_length, req_width, req_type, req_position, req_indicator).
 * One engine is current at a time; its current connection and cursor are fields of its record.
 * Functions answer 0 or a message number of the DM class (53248-53331); DM_NO_MORE_ROWS ends a
 * fetch and is no error. A support routine answers 0, -1 (dm_callsup then substitutes the
 * request's message) or a message number, and answers 0 to requests it does not know.
 *
 * The record layouts are read only in memory by our own code and by engine libraries built
 * against this header: every pointer is a pointer and every count an int, so the header holds
 * on 32- and 64-bit builds alike. */
#ifndef VNT_DM_H
#define VNT_DM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Messages of the database manager (class 13, "DM") */
#define DM_MSG_OF 53248
#define DM_ERROR 53248
#define DM_NODATABASE 53249
#define DM_NOTLOGGEDON 53250
#define DM_ALREADY_ON 53251
#define DM_ARGS_NEEDED 53252
#define DM_LOGON_DENIED 53253
#define DM_BAD_ARGS 53254
#define DM_BAD_CMD 53255
#define DM_NO_MORE_ROWS 53256
#define DM_ABORTED 53257
#define DM_NO_CURSOR 53258
#define DM_MANY_CURSORS 53259
#define DM_KEYWORD 53260
#define DM_INVALID_DATE 53261
#define DM_COMMIT 53262
#define DM_ROLLBACK 53263
#define DM_PARSE_ERROR 53264
#define DM_BIND_COUNT 53265
#define DM_BIND_VAR 53266
#define DM_DESC_COL 53267
#define DM_FETCH 53268
#define DM_NO_NAME 53269
#define DM_END_OF_PROC 53270
#define DM_NOCONNECTION 53271
#define DM_NOTSUPPORTED 53272
#define DM_TRAN_PEND 53273
#define DM_NO_TRANSACTION 53274
#define DM_ALREADY_INIT 53275
#define DM_INIT_ERROR 53276
#define DM_MAX_DEPTH 53305
#define DM_NO_PARENT 53306
#define DM_NO_CHILD 53307
#define DM_MODALITY_NOT_FOUND 53308
#define DM_NATIVE_NO_SUPPORT 53309
#define DM_NATIVE_CANCEL 53310
#define DM_OUTER_JOIN_SYNTAX 53328
#define DM_OUTER_JOIN_MULTIPLE_TABLE 53329
#define DM_THRESHOLD_EXCEEDED_TITLE 53330
#define DM_THRESHOLD_EXCEEDED_MSG 53331
/* The built-in engine's database is open in another program (its connect's answer). */
#define DM_DB_IN_USE 53600
#define DM_TM_OJ_UNSUPPORTED 53425

/* Handler contexts passed to ONENTRY, ONEXIT and ONERROR handlers */
#define DM_CONTEXT_ONENTRY 0
#define DM_CONTEXT_ONEXIT 1
#define DM_CONTEXT_ONERROR 2

/* Engine request codes */
#define DM_REQ_INIT 0
#define DM_REQ_RESET 1
#define DM_REQ_CONNECT 2
#define DM_REQ_DISCONNECT 3
#define DM_REQ_DATE_TO_LITERAL 6
#define DM_REQ_DATE_TO_VALUE 7
#define DM_REQ_VALUE_TO_DATE 8
#define DM_REQ_EXEC_IMMEDIATE 9
#define DM_REQ_COMMIT 10
#define DM_REQ_COMMIT_NAMED 11
#define DM_REQ_PREPARE_COMMIT 12
#define DM_REQ_SAVEPOINT 13
#define DM_REQ_AUTO_COMMIT 14
#define DM_REQ_ROLLBACK 15
#define DM_REQ_ROLLBACK_NAMED 16
#define DM_REQ_BEGIN 17
#define DM_REQ_BEGIN_NAMED 18
#define DM_REQ_DECLARE_TRANS 19
#define DM_REQ_CLOSE_TRANS 20
#define DM_REQ_AUTOCOMMIT_ON 22
#define DM_REQ_AUTOCOMMIT_OFF 23
#define DM_REQ_DECLARE_CURSOR 24
#define DM_REQ_BIND_COUNT 25
#define DM_REQ_BIND 26
#define DM_REQ_EXECUTE 27
#define DM_REQ_TYPE 28
#define DM_REQ_FREE_BUFFERS 29
#define DM_REQ_CLOSE_CURSOR 30
#define DM_REQ_COLUMN_COUNT 31
#define DM_REQ_DESCRIBE 32
#define DM_REQ_FETCH_LENGTH 33
#define DM_REQ_BIND_TARGET 34
#define DM_REQ_FETCH 35
#define DM_REQ_BROWSE 40
#define DM_REQ_UPDATE 41
#define DM_REQ_CHECK_BIND 43
#define DM_REQ_OPEN_SERVER 44
#define DM_REQ_OPEN_DATABASE 45
#define DM_REQ_PREPARE_VALUE 46 /* req_position: the occurrence the block's first row goes to */
#define DM_REQ_CANCEL 47
#define DM_REQ_DESCRIBE_RETURN 48
#define DM_REQ_RETURN_COUNT 49
#define DM_REQ_AMOUNT_TEXT 51
#define DM_REQ_PROC_RETURN 52
#define DM_REQ_BINARY_BIND 53
#define DM_REQ_BINARY_FETCHED 54
#define DM_REQ_SET_BUFFER 59
#define DM_REQ_PREPARE_COMMIT_NAMED 60
#define DM_REQ_SAVEPOINT_NAMED 61
#define DM_REQ_SET_POSITION 62
#define DM_REQ_GET_POSITION 63
#define DM_REQ_FLUSH 64
#define DM_REQ_END_CODE 71
#define DM_REQ_END_TEXT 72
#define DM_REQ_ENGINE_OPTION 73
#define DM_REQ_DEFAULT_YEAR 74
#define DM_REQ_BIND_BLOB 75
#define DM_REQ_BLOB_DECLARED 76
#define DM_REQ_BLOB_CHUNK 77
#define DM_REQ_BLOB_RELEASED 78
#define DM_REQ_BLOB_CHUNK_RELEASED 79
#define DM_REQ_DESCRIBE_DECLARED 82
#define DM_REQ_SET_NULL 83
#define DM_REQ_SET_DRIVER_OPTION 85
#define DM_REQ_GET_DRIVER_OPTION 86
#define DM_REQ_OJ_FIRST 87
#define DM_REQ_OJ_LAST 94
#define DM_REQ_CONN_HANDLE 95
#define DM_REQ_CURSOR_HANDLE 96
#define DM_REQ_SET_CONN_OPTION 99
#define DM_REQ_GET_CONN_OPTION 100
#define DM_REQ_POOL_CONN 102

/* Engine capability bits (caps, set by the engine at request 0) */
#define DM_CAP_AUTOCOMMIT 0x1
#define DM_CAP_MULTI_ROW_FETCH 0x2
#define DM_CAP_SCROLL_UP 0x8
#define DM_CAP_POSITION 0x10
#define DM_CAP_SCROLL_BOTTOM 0x20
#define DM_CAP_SCROLL_TOP 0x40
#define DM_CAP_WARN_FLAGS 0x400
#define DM_CAP_TOTAL_ROWCOUNT 0x800
#define DM_CAP_EXEC_IMMEDIATE 0x1000
#define DM_CAP_LOGON_WHILE_CONNECTED 0x2000
#define DM_CAP_MULTI_CONNECTION 0x4000

/* Engine option bits (option_flags) */
#define DM_OPT_DATE_LITERAL_1 0x1
#define DM_OPT_DBI4_DECLARE_CURSOR 0x2
#define DM_OPT_DATE_LITERAL_4 0x4

/* Most words of an engine argument string */
#define DM_MAX_ARGS 20
/* Longest name of a cursor, connection, transaction or target (without its terminator) */
#define DM_NAME_MAX 31

typedef int (*DmSupportRoutine)(int request);

typedef struct DmOptionName {
    const char *name;
    int code;
} DmOptionName;

/* An engine's statement-kind word: a declared text beginning with it adds the flags to the
   cursor's flags and reaches the engine without the word. */
typedef struct DmStatementWord {
    const char *word;
    int flags;
} DmStatementWord;

struct DmConnection;
struct DmCursor;
struct DmColumn;
struct DmTransaction;

/* What an engine tells the connection screens about its connection options (its
 * option_filters): a file-selection filter per standard option (indexed by the option's number,
 * DM_CONN_OPT_*) and per own option (indexed as its conn_opt_table), a null entry meaning that
 * the option names no file and an empty text that any file goes ("*"); and the order in which
 * its own options are offered, as positions in conn_opt_table (negative ones are left out;
 * none: the table's order). Any of the three may be null. */
typedef struct DmOptionFilters {
    const char *const *standard;
    const char *const *own;
    const int *own_order;
    int own_order_count;
} DmOptionFilters;

typedef struct DmEngine {
    struct DmEngine *next;
    char *name;
    struct DmConnection *cur_conn;
    struct DmConnection *default_conn;
    struct DmConnection *conns;
    struct DmTransaction *transactions;
    int conn_count;
    unsigned char keyword_mask[16];
    DmSupportRoutine support;
    int arg_count;
    char **arg_vector;
    int req_length;
    char *req_text;
    int req_index;
    int req_width;
    void *req_arg;
    int req_type;
    int req_position;
    int errcode_occurs;
    int errmsg_occurs;
    /* engine status */
    long err_code;
    int err_desc;
    char *err_text;
    long warn_code;
    int warn_desc;
    char *warn_text;
    long row_count;
    long serial;
    int dm_warn_code;
    int caps;
    int option_flags;
    int auto_connect;
    char escape_char;
    const char *quote_chars;
    const char *null_literal;
    const char *is_null_text;
    const char *equals_text;
    char param_marker;
    int bind_names_kept;
    char currency_char;
    int max_cursors;
    int cursor_count;
    struct DmCursor *cur_cursor;
    struct DmTransaction *cur_trans;
    struct DmTransaction *last_trans;
    struct DmTransaction *default_trans;
    int connected_count;
    int autocommit;
    int value_offset;
    int name_case;
    int engine_flags;
    int conn_opt_count;
    const DmOptionName *conn_opt_table;
    int trans_opt_count;
    const DmOptionName *trans_opt_table;
    int blob_width;
    void *blobs;
    const char *empty_text;
    int conn_opt_mask;
    const char *model_name;
    int cursor_data_size;
    int conn_data_size;
    void *req_indicator;
    int private_size;
    void *private_block;
    void *engine_lib;
    void *model_lib;
    void *option_filters; /* a DmOptionFilters, or null */
    unsigned char cursor_numbers[256];
    int proc_return;
    int max_bind_name;
    int sqlstate_occurs;
    int warn_sqlstate_occurs;
    char sqlstate[6];
    char warn_sqlstate[6];
    void *oj_syntax_left;
    void *oj_syntax_right;
    void *oj_syntax_full;
    void *cur_blob;
    int stmt_word_count;
    const DmStatementWord *stmt_words;
} DmEngine;

/* Connection flags */
#define DM_CONN_CONNECTED 0x1
#define DM_CONN_SERVER_OPEN 0x2
#define DM_CONN_DATABASE_OPEN 0x4
#define DM_CONN_CURSORS_2 0x8
#define DM_CONN_EMPTY_AS_BLANK 0x10 /* set by an engine: an empty text is written ' ' */
#define DM_CONN_PARKED 0x20

/* Standard connection options by number */
#define DM_CONN_OPT_CURSORS 0
#define DM_CONN_OPT_DATABASE 1
#define DM_CONN_OPT_DICTIONARY 2
#define DM_CONN_OPT_INTERFACES 3
#define DM_CONN_OPT_PASSWORD 4
#define DM_CONN_OPT_SERVER 5
#define DM_CONN_OPT_TIMEOUT 6
#define DM_CONN_OPT_USER 7
#define DM_CONN_STD_OPTIONS 8

/* A connection: the leading fields of the connection record (the rest grows with the
 * connection statements). */
typedef struct DmConnection {
    struct DmConnection *next;
    DmEngine *engine;
    struct DmCursor *cursors;
    char *name;
    char *server;
    char *database;
    char *interfaces;
    char *dictionary;
    int timeout;
    void *engine_handle;
    char **std_options;
    struct DmCursor *default_cursor;
    int flags;
    char **engine_options;
    int name_case;
    int buffer_default;
    int max_bind_name;
    int pool_seq;
} DmConnection;

/* Cursor flags */
#define DM_CURSOR_RESULT_SET 0x1
#define DM_CURSOR_NO_MORE_ROWS 0x4
#define DM_CURSOR_HELD 0x8
#define DM_CURSOR_MORE_RESULTS 0x10
#define DM_CURSOR_ALL_STORED 0x20
#define DM_CURSOR_READING_STORE 0x40
#define DM_CURSOR_APPENDING_STORE 0x80
#define DM_CURSOR_POSITIONED 0x100
#define DM_CURSOR_RPC 0x200
#define DM_CURSOR_DELIVERED 0x800
#define DM_CURSOR_OUT_BINDS 0x2000
/* Cursor mode flags */
#define DM_CURSOR_BROWSE 0x1

/* A bind variable of a cursor's statement, handed to the engine with requests 26, 43 and 75.
 * The low five bits of type are the value type (2 text, 3 integer, 8 double, 13 hexadecimal,
 * 18 date-time, 20 binary, 21 blob ...); 0x20 marks a NULL value, 0x1000 an output variable. */
#define DM_BIND_NULL 0x20
#define DM_BIND_OUTPUT 0x1000
#define DM_BIND_LITERAL 255
#define DM_BIND_BINARY 254
#define DM_BIND_BLOB 253
typedef struct DmBindVar {
    struct DmBindVar *next;
    void *value;
    int length;    /* of the value in bytes; a literal text counts its terminator */
    int occurs;
    int text_pos;  /* of the marker in the SQL text */
    int type;
    int owned;     /* the database manager owns value */
    int bound;     /* a USING value was given in this execution */
    int ref_kind;  /* DM_BIND_LITERAL, DM_BIND_BINARY, DM_BIND_BLOB, 5 an @-variable, else a field */
    char *orig_name;
    char sql_name[32];
} DmBindVar;

/* Execution modes (SET) */
#define DM_EXEC_STOP_AT_FETCH 0
#define DM_EXEC_ALL 1
#define DM_EXEC_SINGLE_STEP 2

/* A cursor: the leading fields of the cursor record. */
typedef struct DmCursor {
    struct DmCursor *next;
    char name[32];
    DmConnection *conn;
    int number;
    void *engine_data;
    int tee_flags;
    int flags;
    int mode_flags;
    int buffer_rows;
    void *unique;
    char *sql_text;
    int bind_count;
    DmBindVar *binds;
    int exec_mode;
    /* Result columns, and what the database manager keeps for delivering their rows (fetch
     * counters, sub-command lists, the TEE or INTO output, the continuation store). */
    struct DmColumn *columns;
    void *delivery;
} DmCursor;

/* A result column of a cursor's statement. The engine describes it (requests 31, 32, 82), may
 * adjust its stride (33) and fetches into its buffers (35): `values` holds one value every
 * `stride` bytes for each row of a fetch, `nulls` (present when the type has 0x20) a negative
 * indicator for a NULL row, `row_lengths` (binary fetch types) each row's byte count. */
#define DM_COL_MAY_BE_NULL 0x20
#define DM_COL_WIDTH_LIMIT 0x80
#define DM_TARGET_NONE 255
#define DM_TARGET_BINARY 254 /* `target` is a DmVarTarget */
#define DM_TARGET_BLOB 253
/* A binary or blob variable a result column's values go to: its name. */
typedef struct DmVarTarget {
    char name[256];
} DmVarTarget;
typedef struct DmColumn {
    struct DmColumn *next;
    int unique;
    int length;
    int type;
    int display_width;
    int target_width;
    int fetch_type;
    int stride;
    int value_length;
    char *format;
    char *values;
    short *nulls;
    char *previous;
    int target_kind;  /* DM_TARGET_NONE, _BINARY, _BLOB or the kind of the field reference */
    void *target;     /* the database manager's field reference or variable target */
    unsigned short *row_lengths;
    char name[1];     /* allocated with room for the whole name */
} DmColumn;

/* An engine's outer-join syntax (the texts oj_syntax_left, _right and _full point to), and
 * the clause being translated, handed to requests 87-94 in req_arg. A null from_op means
 * conditions cannot go into the FROM part. */
typedef struct DmOuterJoinSyntax {
    const char *prefix;       /* before the first table */
    const char *join;         /* between the tables */
    const char *after_table2; /* after the second table */
    const char *closing;      /* after the FROM-part conditions */
    const char *from_op;      /* operator of a condition in the FROM part */
    const char *where_op;     /* operator of a condition in the WHERE clause */
    const char *where_text;   /* written after each WHERE condition */
} DmOuterJoinSyntax;

#define DM_OJ_LEFT 1
#define DM_OJ_RIGHT 2
#define DM_OJ_FULL 3
#define DM_CONN_OJ_LEFT 0x1000
#define DM_CONN_OJ_RIGHT 0x2000
#define DM_CONN_OJ_FULL 0x4000
typedef struct DmOuterJoinClause {
    const char *table1;
    const char *alias1; /* null when none */
    const char *table2;
    const char *alias2;
    const char *left_column;  /* the current condition, qualifier included */
    const char *right_column;
    int kind;
} DmOuterJoinClause;

/* A transaction declared with DECLARE TRANSACTION */
typedef struct DmTransaction {
    struct DmTransaction *next;
    char name[32];
    DmEngine *engine;
    char **options; /* one slot per entry of the engine's trans_opt_table */
} DmTransaction;

/* Registration and removal of engines */
int dm_init(const char *name, DmSupportRoutine support, int flags, const char *args);
int dm_reset(const char *name);
DmEngine *dm_find_engine(const char *name);
DmEngine *dm_current_engine(void);
int dm_is_engine(const char *name);
const char *dm_model_name(const char *engine_name);

/* Calls into the current engine */
int dm_callsup(int request);
int dm_callsup_str(int request, void *argument, char **text);
int dm_parse_args(const char *args);

/* Start-up and the database-interface hook */
int dm_dbi_init(void);
int dm_dbi_init_2(void);
int dm_dbi_callback(int operation, long integer, void *text);
int dm_get_trace_import(void);
int dm_set_trace_import(int on);

/* Status variables 0-20 (@dmtmp ... @tm_sel_cursor); occurrence -1 is the first */
const char *dm_stvar_name(int number);
int dm_stvar_ltofield(int number, int occurrence, long value);
int dm_stvar_putfield(int number, int occurrence, const char *text);
long dm_stvar_lngval(int number, int occurrence);
const char *dm_stvar_fptr(int number, int occurrence);
void dm_reset_status(void);

/* Outcome of statements: errors, warnings, handlers, trace */
int dm_post_error(void);
int dm_post_warning(void);
int dm_set_onevent(const char *name);
const char *dm_getdbitext(void);
void dm_set_trace_flag(int on);
void dm_clear_handler_result(void);
int dm_get_handler_result(int *value);

/* The reader of a target field's transaction-manager properties: the fetch asks it for
 * DM_SETVALID and DM_SELVALIDATE of the field's widget (object) after each value it writes.
 * It answers the property's text at an index (0 the first), null for none. The transaction
 * manager installs it; without it neither property is read. The setter answers the previous. */
typedef const char *(*DmColumnPropReader)(void *object, int code, int index);
DmColumnPropReader dm_set_column_prop_reader(DmColumnPropReader reader);

/* The DBMS statement language */
int dm_dbms(const char *text);
int dm_dbms_noexp(const char *text);
int dm_dbms_dispatch(const char *text);
const char *dm_token_get(const char **cursor, int *length);
int dm_token_lookup(const char **cursor, const DmOptionName *table, int count);
int dm_keyword_supported(int code);
int dm_set_keyword_supported(int code, int on);
int dm_read_prefix(const char *text);

/* Connections */
int dm_declare_connection(const char *options);
/* Declares and connects a connection of the current engine from {option name, value} pairs (the
 * names of the standard options or of the engine's own), with no statement text in between:
 * each value reaches the connection exactly as given. */
typedef struct DmConnOptionValue {
    const char *name;
    const char *value;
} DmConnOptionValue;
int dm_declare_connection_values(const char *name, const DmConnOptionValue *options, int count);
int dm_connect(const char *user_and_password);
int dm_close_connection(const char *name);
int dm_close_all_connections(void);
DmConnection *dm_find_connection(const char *name);
int dm_is_connection(const char *name);
const char *dm_conn_option_value(DmConnection *conn, const char *keyword);
const char *dm_conn_engine_option_value(DmConnection *conn, const char *keyword);
int dm_set_conn_pool_size(int size);
int dm_get_db_conn_handle(const char *name, void *buffer, int length);
int dm_get_db_handle(const char *name, void *buffer, int length);
/* An option of the engine (driver) or of a connection, by its name, passed through the support
 * routine (requests 85/86 and 99/100); the engine knows which names it takes. */
int dm_set_connection_option(const char *connection, const char *option, int value);
int dm_get_connection_option(const char *connection, const char *option);

/* Cursors and driver options */
DmCursor *dm_find_cursor(const char *name);
int dm_is_cursor(const char *name);
int dm_cursor_consistent(const char *name);
int dm_reset_cursor(void);
const char *dm_cursor_connection(const char *name);
const char *dm_cursor_engine(const char *name);
int dm_get_db_cursor_handle(const char *name, void *buffer, int length);
int dm_set_driver_option(const char *engine, const char *option, int value);
int dm_get_driver_option(const char *engine, const char *option);

/* Binding, the SQL path and prepared statements */
int dm_scan_binds(char *text);
int dm_bind_using(const char *text);
void dm_bind_reset(DmBindVar *binds);
void dm_free_binds(DmBindVar *binds);
int dm_convert_empty(int flag);
int dm_sql(const char *text);
int dm_sql_noexp(const char *text);
int dm_expand(const char *engine, const char *value, int type, char *buffer, int *size,
              const char *format);
int dm_declare_cursor(const char *name, const char *text);
int dm_execute_cursor(const char *values);

/* Binary variables (occurrences count from 1) */
void *dm_bin_get_occur(const char *name, int occurrence);
void *dm_bin_create_occur(const char *name, int occurrence);
void *dm_bin_delete_occur(const char *name, int occurrence);
int dm_bin_get_dlength(const char *name, int occurrence);
void dm_bin_set_dlength(const char *name, int occurrence, int length);
int dm_bin_length(const char *name);
int dm_bin_max_occur(const char *name);

/* Blob variables of the current engine and the services engine libraries drive them with */
typedef struct DmBlobChunk {
    char *user_text;
    int word;
    char *buffer; /* blob_width bytes */
} DmBlobChunk;
int dm_blob_set_mlt(const char *field, const char *blob);
int dm_blob_call_filter(int code);
int dm_blob_make_chunk(int occurrence);
void *dm_blob_data_pointer(int operation, void *pointer);
int dm_blob_data_length(int operation, int length);
void *dm_blob_current(void);
DmBlobChunk *dm_blob_current_chunk(void);
int dm_blob_select(int operation, char *name);
int dm_blob_occurrence(int operation, int occurrence);
/* Fetching: the limits of a fetch (rows per engine request, at most 1000; fetches) */
int dm_set_max_rows_per_fetch(int rows);
int dm_set_max_fetches(int fetches);

/* Suppressed repeats */
int dm_unique(const char *text);
int dm_supreps(const char *text);
int dm_column_unique(const char *name, int number);

#ifdef __cplusplus
}
#endif

#endif
