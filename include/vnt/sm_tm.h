/* The transaction manager as scripts, handlers and the other subsystems call it: its messages,
 * the error severities and the error log, the state items of the current transaction, the
 * property codes it keeps on screens, table views, widgets and links, the events of its chain
 * and the answers of its handlers. */
#ifndef VNT_SM_TM_H
#define VNT_SM_TM_H

#include "vnt/dm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Messages of the transaction manager */
#define DM_TM_ALREADY 53376
#define DM_TM_IN_PROGRESS 53377
#define DM_TM_CLOSE_ERROR 53378
#define DM_TM_BAD_MODE 53379
#define DM_TM_BAD_CLOSE_ACTION 53380
#define DM_TM_INTERNAL 53381
#define DM_TM_MODEL_INTERNAL 53382
#define DM_TM_NO_ROOT 53383
#define DM_TM_NO_TRANSACTION 53384
#define DM_TM_INITIAL_MODE 53385
#define DM_TM_PARENT_NAME 53386
#define DM_TM_BAD_MEMBER 53387
#define DM_TM_FLD_NAM_LEN 53388
#define DM_TM_NO_PARENT 53389
#define DM_TM_BAD_REQUEST 53390
#define DM_TM_CANNOT_GEN_SQL 53391
#define DM_TM_CANNOT_EXEC_SQL 53392
#define DM_TM_DBI_ERROR 53393
#define DM_TM_DISCARD_ALL 53394
#define DM_TM_DISCARD_LATEST 53395
#define DM_TM_CALL_ERROR 53396
#define DM_TM_CALL_TYPE 53397
#define DM_TM_HOOK_MODEL 53398
#define DM_TM_ROOT_NAME 53399
#define DM_TM_TV_INVALID 53400
#define DM_TM_COL_NOT_FOUND 53401
#define DM_TM_BAD_LINK 53402
#define DM_TM_HOOK_MODEL_ERROR 53403
#define DM_TM_ONE_ROW 53404
#define DM_TM_SOME_ROWS 53405
#define DM_TM_GENERAL 53406
#define DM_TM_NO_HOOK 53407
#define DM_TM_NOSET 53408
#define DM_TM_TBLNAME 53409
#define DM_TM_PRIMARY_KEY 53410
#define DM_TM_INCOMPLETE_KEY 53411
#define DM_TM_CMD_MODE 53412
#define DM_TM_NO_SUCH_CMD 53413
#define DM_TM_NO_SUCH_SCOPE 53414
#define DM_TM_NO_SUCH_TV 53415
#define DM_TM_EVENT_LOOP 53416
#define DM_TM_UNSUPPORTED 53417
#define DM_TM_NO_MODEL 53418
#define DM_TM_SYNCH_SV 53419
#define DM_TM_WRONG_FORM 53420
#define DM_TM_VC_FIELD 53421
#define DM_TM_VC_DATE 53422
#define DM_TM_VC_TYPE 53423
#define DM_TM_BAD_CONTINUE 53424
#define DM_TM_OJ_ILLEGAL 53426
#define DM_TM_CALL_TYPE2 53427
#define DM_TM_INVOKED_MSG 53428
#define DM_TM_INVOKE_ERROR 53429

/* Failure codes of the transaction manager */
#define DM_TM_ERR_GENERAL (-1)
#define DM_TM_ERR_DBI (-2)
#define DM_TM_ERR_MALLOC (-3)
#define DM_TM_ERR_CMD (-4)
#define DM_TM_ERR_IN_PROGRESS (-5)
#define DM_TM_ERR_NO_TRANSACTION (-6)
#define DM_TM_ERR_MODE (-7)
#define DM_TM_ERR_GEN_SQL (-8)
#define DM_TM_ERR_EXEC_SQL (-9)
#define DM_TM_ERR_ARGS (-10)
#define DM_TM_ERR_MODALITY (-11)
#define DM_TM_ERR_NO_CHILD (-12)
#define DM_TM_ERR_NO_PARENT (-13)
#define DM_TM_ERR_MAX_DEPTH (-14)
#define DM_TM_ERR_COL_NOT_FOUND (-15)
#define DM_TM_ERR_TV_INVALID (-16)
#define DM_TM_ERR_TBLNAME (-17)
#define DM_TM_ERR_PRIMARY_KEY (-18)
#define DM_TM_ERR_BAD_MEMBER (-19)
#define DM_TM_ERR_INCOMPLETE_KEY (-20)
#define DM_TM_ERR_ONE_ROW (-21)
#define DM_TM_ERR_SOME_ROWS (-22)
#define DM_TM_ERR_WRONG_FORM (-23)
#define DM_TM_ERR_VC_FIELD (-24)
#define DM_TM_ERR_VC_DATE (-25)
#define DM_TM_ERR_VC_TYPE (-26)
#define DM_TM_ERR_OUTER_JOIN_TYPE (-27)

/* Severities */
#define TM_COMMENT 100
#define TM_WARNING 200
#define TM_ERROR 300
#define TM_EMSG 400

/* Error-log operations */
#define TM_ERR_KEEP 1
#define TM_ERR_SUPPRESS 2
#define TM_ERR_FILE 3
#define TM_ERR_NEW_COMMAND 4

/* Kinds the debugger hook is sent */
#define TM_DBG_ENTER 1
#define TM_DBG_ERROR 2
#define TM_DBG_EXIT 3
#define TM_DBG_WARNING 4

/* State items */
#define TM_TRAN_NAME 1
#define TM_ROOT_NAME 2
#define TM_BUFFER 3
#define TM_USER_BUFFER 4
#define TM_AT_OR_BELOW 5
#define TM_HOOK_IN_USE 6
#define TM_VALUE 7
#define TM_VALUE2 8
#define TM_USER_VALUE 9
#define TM_STATUS 10
#define TM_TV_NAME_CREATE 11
#define TM_TV_NAME 12
#define TM_SV_NAME_CREATE 13
#define TM_SV_NAME 14
#define TM_PARENT_NAME 15
#define TM_OCC 16
#define TM_OCC_COUNT 17
#define TM_LINK 18
#define TM_PARENT_OCC 19
#define TM_PARENTING_OCC 20
#define TM_TV_FIELD_NO 21
#define TM_HOOK 22
#define TM_CURRENT_OCC 23
#define TM_TRANS_MODEL 24
#define TM_CURRENT_MODE 25
#define TM_CURRENT_REQUEST 26
#define TM_PROPOSE_STATUS 27
#define TM_SV_SELECT_CURSOR 28
#define TM_SAVE_CURSOR 29
#define TM_TRANS_MODEL_NAME 30
#define TM_OCC_TYPE 31
#define TM_FULL 33
#define TM_MSG 34
#define TM_PROPOSE_MSG 35
#define TM_MSG_TEXT 36
#define TM_PROPOSE_MSG_TEXT 37
#define TM_EMSG_USED 38
#define TM_COMMAND_PARM 39
#define TM_PREVIOUS_EVENT 40
#define TM_PREVIOUS_HOOK 41
#define TM_PREVIOUS_HOOK_IN_USE 42
#define TM_SV_SEL_REQUEST 43
#define TM_CONTINUATION 44
#define TM_QUERY_ACTION 45
#define TM_SAVE_COUNT 46
#define TM_SUPPRESS_MODE_CHANGE 47
#define TM_SV_PARENT_NAME 48
#define TM_SV_PARENT_OCC 49
#define TM_CURRENT_COMMAND 50
#define TM_COMMAND_ROOT 51
#define TM_CANCEL_ON_DISCARD 52
#define TM_XA_TRANSACTION_BEGUN 53
#define TM_SV_SEL_COUNT 54

/* Levels of the event chain (TM_HOOK_IN_USE) and of the previous event */
#define TM_NOTHING_IN_USE 0
#define TM_MODEL_IN_USE 1
#define TM_UHOOK_IN_USE 2
#define TM_COMMON_IN_USE 16
#define TM_MODEL_PREV_IN_USE 4
#define TM_UHOOK_PREV_IN_USE 8
#define TM_COMMON_PREV_IN_USE 64

/* Modes */
#define TM_INITIAL_MODE 0
#define TM_NEW_MODE 1
#define TM_VIEW_MODE 2
#define TM_UPDATE_OLD_OCC_MODE 3
#define TM_UPDATE_MODE 4
#define TM_MAXIMUM_MODE 4

/* Scopes of a command (the word after the table view's name; TM_AT_OR_BELOW reads it) */
#define TM_TV_ONLY 1
#define TM_TV_AND_BELOW 2
#define TM_BELOW_TV 3
#define TM_FETCH_SIMPLE 4
#define TM_FETCH_SPECIAL 5
#define TM_VALIDATE_TV 6
#define TM_SV_ONLY 7

/* Close actions; XA flags */
#define TM_NO_ACTION 0
#define TM_DISCARD_ACTION 1
#define TM_SAVE_ACTION 2
#define TM_EXIT_ACTION 3
#define TM_XA_NOT_BEGUN 0
#define TM_XA_BEGUN 1

/* Answers of handlers */
#define TM_OK 0
#define TM_FAILURE (-1)
#define TM_PROCEED (-2)
#define TM_CHECK (-3)
#define TM_CHECK_ONE_ROW (-4)
#define TM_CHECK_SOME_ROWS (-5)
#define TM_UNSUPPORTED (-6)

/* Events */
#define TM_SELECT 1
#define TM_PRE_SELECT 2
#define TM_POST_SELECT 3
#define TM_VIEW 4
#define TM_PRE_VIEW 5
#define TM_POST_VIEW 6
#define TM_SAVE 7
#define TM_PRE_SAVE 8
#define TM_POST_SAVE 9
#define TM_CLOSE 10
#define TM_PRE_CLOSE 11
#define TM_POST_CLOSE 12
#define TM_NEW 13
#define TM_PRE_NEW 14
#define TM_POST_NEW 15
#define TM_COPY 16
#define TM_PRE_COPY 17
#define TM_POST_COPY 18
#define TM_CLEAR 19
#define TM_PRE_CLEAR 20
#define TM_POST_CLEAR 21
#define TM_QUERY 22
#define TM_DISCARD 23
#define TM_FETCH 24
#define TM_SAVE_ENDING 25
#define TM_DELETE 26
#define TM_UPDATE 27
#define TM_INSERT 28
#define TM_START 29
#define TM_CHANGE 30
#define TM_FINISH 31
#define TM_REFRESH 32
#define TM_CONTINUE 33
#define TM_FORCE_CLOSE 34
#define TM_VAL_LINK 35
#define TM_PRE_VAL_LINK 36
#define TM_POST_VAL_LINK 37
#define TM_COPY_FOR_UPDATE 38
#define TM_PRE_COPY_FOR_UPDATE 39
#define TM_POST_COPY_FOR_UPDATE 40
#define TM_COPY_FOR_VIEW 41
#define TM_PRE_COPY_FOR_VIEW 42
#define TM_POST_COPY_FOR_VIEW 43
#define TM_CONTINUE_BOTTOM 44
#define TM_CONTINUE_DOWN 45
#define TM_CONTINUE_TOP 46
#define TM_CONTINUE_UP 47
#define TM_WALK_DELETE 48
#define TM_WALK_INSERT 49
#define TM_WALK_SELECT 50
#define TM_WALK_UPDATE 51
#define TM_RELEASE 52
#define TM_PRE_RELEASE 53
#define TM_POST_RELEASE 54
#define TM_MAX_REQUEST 54
#define TM_TEST_ERROR 1000
#define TM_TEST_ONE_ROW 1001
#define TM_TEST_SOME_ROWS 1002
#define TM_NOTE_FAILURE 1003
#define TM_NOTE_UNSUPPORTED 1004
#define TM_GET_SEL_CURSOR 1024
#define TM_GIVE_UP_SEL_CURSOR 1025
#define TM_GET_SAVE_CURSOR 1026
#define TM_GIVE_UP_SAVE_CURSOR 1027
#define TM_DELETE_DECLARE 1028
#define TM_INSERT_DECLARE 1029
#define TM_UPDATE_DECLARE 1030
#define TM_DELETE_EXEC 1031
#define TM_INSERT_EXEC 1032
#define TM_UPDATE_EXEC 1033
#define TM_SEL_GEN 1034
#define TM_SEL_CHECK 1035
#define TM_VAL_GEN 1036
#define TM_VAL_CHECK 1037
#define TM_POST_SAVE1 1038
#define TM_POST_SAVE2 1039
#define TM_SAVE_CHECK 1040
#define TM_SEL_BUILD_PERFORM 1041
#define TM_VAL_BUILD_PERFORM 1042
#define TM_PREPARE_CONTINUE 1045
#define TM_SAVE_BEGIN 1046
#define TM_SAVE_COMMIT 1047
#define TM_SAVE_ROLLBACK 1048
#define TM_SAVE_SET_MODE 1049
#define TM_SET_SEL_COUNT_FLAG 1050
#define TM_SEL_COUNT_CHECK 1051
#define TM_CLEAR_SEL_COUNT_FLAG 1052

/* Property codes kept as tags on screens, table views, widgets and links */
#define DM_DEF_TRAN 6
#define DM_BI_STRING 3
#define DM_DI_STRING 4
#define DM_CHTABLE 5
#define DM_COLLEN 10
#define DM_COLPRECISION 15
#define DM_COLSCALE 20
#define DM_COLTYPE 25
#define DM_COLUMN 30
#define DM_COLUMNS 35
#define DM_NUM_COLUMNS 36
#define DM_DELPFIRST 37
#define DM_NUM_DEL_IMAGES 38
#define DM_DISTINCT 41
#define DM_GROUP_BY 49
#define DM_HAVING 61
#define DM_HOOK_FN 62
#define DM_INCLIFNULL 65
#define DM_ININSERT 70
#define DM_INSELECT 75
#define DM_INSEXPRESSION 80
#define DM_INSPFIRST 82
#define DM_INUPDATE 85
#define DM_LTYPE 95
#define DM_JTYPE 97
#define DM_MODALITY 104
#define DM_PKEY 110
/* The primary key sorts the selected rows first: asc or desc (empty: none) */
#define DM_PKEYSORT 111
#define DM_PTABLE 120
#define DM_RELATIONS 125
#define DM_REL_PARENT 126
#define DM_REL_OP 127
#define DM_REL_CHILD 128
#define DM_ROOT 135
#define DM_SELEXPRESSION 140
#define DM_SETVALID 145
#define DM_SORT 146
#define DM_TBLNAME 155
#define DM_TRAN_MODEL 157
#define DM_UPDATABLE 165
#define DM_UPDEXPRESSION 170
#define DM_UPDPFIRST 172
#define DM_WHERE 180
#define DM_INWHERE 185
#define DM_SELECT_HANDLING 186
#define DM_INSERT_HANDLING 187
#define DM_UPDATE_HANDLING 188
#define DM_DELETE_HANDLING 189
#define DM_VALIDATIONLINK 190
#define DM_SELVALIDATE 195
#define DM_REGENERATE_INS_SQL 197
#define DM_REGENERATE_UPD_SQL 198
#define DM_SYNC 200
#define DM_SEL_FUNC_NAME 201
#define DM_INS_FUNC_NAME 202
#define DM_UPD_FUNC_NAME 203
#define DM_DEL_FUNC_NAME 204
#define DM_INUPDWHERE 205
#define DM_CONTINUE_FUNC_NAME 206
#define DM_SAVE_FUNC_NAME 207
#define DM_INDELWHERE 210
#define DM_VERCOL 215
#define DM_FETCH_DIRECTIONS 220
#define DM_COUNT_RESULT 221
#define DM_COUNT_SELECT 222
#define DM_COUNT_THRESHOLD 223
#define DM_COUNT_WARNING 224
#define DM_NUM_RELATIONS 268

/* Relation operators (values of the relation-operator property) */
#define PV_REL_OP_JOIN 1
#define PV_REL_OP_LOOKUP 2

/* Errors */
int sm_tm_error(const char *caller, const char *text, const char *user_text, int severity);
int sm_tm_msg_error(const char *caller, int message);
int sm_tm_msg_emsg(const char *caller, int message);
int sm_tm_msg_count_error(const char *caller, int message, int number);
int sm_tm_command_errset(const char *caller, int code);
int sm_tm_command_emsgset(const char *caller, int code);
int sm_tm_command_msgset(const char *caller, int code, int severity, const char *text);
const char *tm_error_text(int code);
int sm_tm_sqlgen_check(int number);
int sm_tm_modalities_check(int number);

/* The error log */
int sm_tm_errorlog(int operation, int value, const char *path);
int sm_tm_error_next(void);
int sm_tm_error_severity(int entry);
const char *sm_tm_error_caller(int entry);
const char *sm_tm_error_text(int entry);
const char *sm_tm_error_user_use(int entry);

/* The debugger hook: (11, kind, text). Nothing installs it by default. */
typedef int (*TmDebugHook)(int source, int kind, const char *text);
TmDebugHook sm_tm_set_debug_hook(TmDebugHook hook);

/* State items of the current transaction */
int sm_tm_inquire(int item);
int sm_tm_iset(int item, int value);
const char *sm_tm_pinquire(int item);
int sm_tm_pset(int item, const char *text);
int sm_tm_pcopy(int item, char *buffer, int size);
int sm_tm_set_mode(int mode);
int tm_current_mode(void);
int sm_tm_update_pkey(void);
int tm_set_update_pkey(int on);
int sm_tm_rm_tvlist(void);
int dm_set_ptocc(int field, int unused, int occurrence, int flags);

/* Tags of transaction-manager properties, by field number or object name */
const char *sm_tm_prop_get(int field, int code);
const char *sm_tm_prop_get_m(int field, int code, int item);
const char *sm_n_tm_prop_get(const char *name, int code);
const char *sm_n_tm_prop_get_m(const char *name, int code, int item);
int sm_tm_prop_set(int field, int code, const char *text);
int sm_tm_prop_set_m(int field, int code, int item, const char *text);
int sm_n_tm_prop_set(const char *name, int code, const char *text);
int sm_n_tm_prop_set_m(const char *name, int code, int item, const char *text);

/* The event chain */
typedef int (*TmModelFn)(int event);
int sm_tm_trans_model(int event);
int sm_tm_push_model_event(int event);
int sm_tm_pop_model_event(void);
int sm_tm_clear_model_events(void);
int sm_tm_event(const char *name);
const char *sm_tm_event_name(int code);
int sm_tm_handling(int request);
int sm_tm_dbi_checker(int event);
int sm_tm_failure_message(int event, const char *caller, const char *text);
int sm_tm_dbms(const char *statement);
/* The SQL-listing callback. While one is installed, sm_tm_dbms hands it every statement first
 * (with the data given here): an answer of 0 lets the statement run, any other answer is the
 * statement's result and it does not run. A screen with table views opened meanwhile makes a
 * listing run: START, SELECT, SAVE and FINISH of its own transaction, then the screen and the
 * application close and the slot is emptied. A null callback empties the slot. */
typedef int (*DmTmListingFn)(const char *statement, void *data);
void dm_tm_set_listing_sql(DmTmListingFn callback, void *data);
/* 1 while a listing callback is installed, else 0. */
int dm_tm_listing_sql(void);
/* The common model: until the commands that use it come, it proceeds (hands events back). */
int dm_common_model(int event);

/* Commands and start-up */
int sm_tm_command(const char *line);
int sm_tm_clear_no_select(int on);
int dm_set_tm_clear_fast(int value);
int dm_dbi6_init(void);

/* The generated SELECT of the current table view's server view */
int dm_gen_sql_info(int kind, const char *cursor);
int dm_exec_sql(int kind, const char *cursor);
/* Switches of the INSERT, UPDATE and DELETE generator: the previous value. */
int dm_set_regenerate_sql(int on);
int dm_set_selective_insert(int on);
int dm_set_selective_update(int on);
int dm_set_empty_is_null(int on);
int sm_tm_set_max_bind_name_len(int length);
/* Marks the parent fields of the last validation lookup as validated. */
void dm_val_relative(void);
int dm_free_sql_info(int kind);
const char *dm_gen_get_tv_alias(const char *view);
int dm_gen_set_select_suffix(const char *text);
/* The modes of the changes to a generated select's lists, the sort kinds of its order list and
 * the occurrence kinds of its parameters. */
#define DM_GEN_REPLACE_ALL 1
#define DM_GEN_APPEND 2
#define DM_GEN_PREPEND 3
#define DM_GEN_ASC_SORTED 1
#define DM_GEN_DESC_SORTED 2
#define DM_GEN_UNSORTED 3
#define DM_GEN_ABSOLUTE_OCCUR 0
#define DM_GEN_RELATIVE_TO_PARENT 1
#define DM_GEN_RELATIVE_TO_CHILD 2
int dm_gen_change_select_list(const char *view, const char *expression, const char *target, int mode);
int dm_gen_change_select_from(const char *view, const char *table, const char *alias, int mode);
int dm_gen_change_select_where(const char *view, const char *text, int mode);
int dm_gen_change_select_group_by(const char *view, const char *text, int mode);
int dm_gen_change_select_having(const char *view, const char *text, int mode);
int dm_gen_change_select_order_by(const char *view, const char *target, int kind, int mode);
int dm_gen_change_execute_using(const char *view, const char *name, const char *value, int occurrence,
                                int relative, int mode);
int dm_gen_change_select_suffix(const char *view, const char *text);

#ifdef __cplusplus
}
#endif

#endif
