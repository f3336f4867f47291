/* Engine and model libraries named in the runtime's ini file, as the runtime loads them and as
 * the libraries see it.
 *
 * The ini file's [databases] section names the engines (installed=) and the engine to make
 * current (default=); each engine's own section "dbms NAME" names its library (driver=), its
 * argument string (args=), its name case (case=) and its transaction-model library (model=).
 * An engine library exports "dm_dll_set_globals" and "dm_dllsup"; a model library exports
 * "dm_dll_set_globals" and "dm_dll1". Before anything else each library is handed the address
 * of a globals block: a table of machine words whose first four identify the block and whose
 * others are runtime functions the library calls instead of linking against the runtime. A
 * library checks the header and answers non-zero from dm_dll_set_globals when it was built for
 * another layout. The records it exchanges with the database manager are those of vnt/dm.h. */
#ifndef VNT_DM_DLL_H
#define VNT_DM_DLL_H

#include <stddef.h>
#include <stdint.h>

#include "vnt/dm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Messages of the library loading (class 8) */
#ifndef SM_DLL_LOAD_ERR
#define SM_DLL_LOAD_ERR 33068
#endif
#ifndef SM_DLL_UNRESOLVED
#define SM_DLL_UNRESOLVED 33069
#endif
#ifndef SM_DLL_VERSION_ERR
#define SM_DLL_VERSION_ERR 33070
#endif
#ifndef SM_DLL_OPTION_ERR
#define SM_DLL_OPTION_ERR 33071
#endif

/* One word of a globals block: a number or the address of a function. */
typedef intptr_t DmDllWord;

#define DM_DLL_ENGINE_WORDS 71
#define DM_DLL_MODEL_WORDS 67
/* Word 1 and word 2 of both blocks: the block's kind and the version of this layout. Word 0, the
 * block's size in bytes, tells a library built for 4-byte words (284 and 268) from one built for
 * 8-byte words. */
#define DM_DLL_KIND 7
#define DM_DLL_VERSION 79
/* Word 0: the block's size in bytes. */
#define DM_DLL_ENGINE_SIZE (DM_DLL_ENGINE_WORDS * (int)sizeof(DmDllWord))
#define DM_DLL_MODEL_SIZE (DM_DLL_MODEL_WORDS * (int)sizeof(DmDllWord))

/* Words of the engine globals block. The two transaction-monitor forwarders (4, 5) are -1
 * while no monitor hook is installed (vnt/sm_tmhook.h); a library checks a word before calling
 * it. */
enum DmDllEngineWord {
    DM_DLLW_SIZE = 0,
    DM_DLLW_KIND = 1,
    DM_DLLW_VERSION = 2,
    DM_DLLW_RESERVED = 3,
    DM_DLLW_TP_FORWARD_3 = 4,          /* int (intptr_t, intptr_t, intptr_t): tp_forward_3 */
    DM_DLLW_TP_FORWARD_2 = 5,          /* int (intptr_t, intptr_t): tp_forward_2 (vnt/sm_xa.h) */
    DM_DLLW_SET_KEYWORD_SUPPORTED = 6, /* int (int code, int on) */
    DM_DLLW_COLON_PLUS = 7,            /* int (ColonHookRecord *): a ":+" or ":=" value as SQL */
    DM_DLLW_STATEMENT_BUFFER = 8,      /* char *(void) */
    DM_DLLW_CLOSING_FAILED = 9,        /* int (void): 1 while a failed connection is closed again */
    DM_DLLW_STATEMENT_HALF = 10,       /* char *(void) */
    DM_DLLW_HALF_SIZE = 11,            /* int (void) */
    DM_DLLW_STATEMENT_BUFFER_2 = 12,   /* char *(void) */
    DM_DLLW_HALF_SIZE_2 = 13,          /* int (void) */
    DM_DLLW_FIND_ENGINE = 14,          /* DmEngine *(const char *name) */
    DM_DLLW_NO_CHARS = 15,             /* const char *(void) */
    DM_DLLW_OPTION_TABLE = 16,
    DM_DLLW_YES_CHARS = 17,            /* const char *(void) */
    DM_DLLW_ANSWER_ONE = 18,           /* int (void) */
    DM_DLLW_NUMBER_TEXT = 19,          /* int (const char *value, char *buffer, int *size) */
    DM_DLLW_RESET_CURSOR = 20,         /* void (void): the current cursor reset, no request 29 */
    DM_DLLW_NULL = 21,
    DM_DLLW_TARGET_NAME = 22,          /* const char *(DmCursor *, DmColumn *, int number) */
    DM_DLLW_QUOTED_TEXT = 23,          /* int (const char *value, char *buffer, int *size) */
    DM_DLLW_POST_STATUS = 24,          /* int (int warning): posts the current engine's status */
    DM_DLLW_LOWER_CASE = 25,           /* void (char *text) */
    DM_DLLW_SKIP_SPACE = 26,
    DM_DLLW_FCLOSE = 27,
    DM_DLLW_FFREE = 28,                /* int (void *block) */
    DM_DLLW_NUMBER_FORMAT = 29,
    DM_DLLW_FI_PATH = 30,              /* const char *(const char *name) */
    DM_DLLW_FMALLOC = 31,              /* void *(size_t size) */
    DM_DLLW_IS_NULL = 32,
    DM_DLLW_FOPEN = 33,
    DM_DLLW_FSEEK = 34,
    DM_DLLW_FTELL = 35,
    DM_DLLW_SAVED_PTR1 = 36,
    DM_DLLW_SAVED_PTR2 = 37,
    DM_DLLW_OCCURRENCE_TOKEN = 38,     /* int (const char **cursor, char buffer[32], int base) */
    DM_DLLW_PARSE_NUMBER = 39,
    DM_DLLW_TOKEN_LOOKUP = 40,
    DM_DLLW_TOKEN_GET = 41,
    DM_DLLW_INSTALL = 42,
    DM_DLLW_KSLCALL = 43,
    DM_DLLW_SKSLCALL = 44,
    DM_DLLW_DKSLCALL = 45,
    DM_DLLW_FIND_FUNCTION = 46,
    DM_DLLW_ISALPHA = 47,
    DM_DLLW_DAYS_TO_DATE = 48,
    DM_DLLW_MSG_GET = 49,              /* const char *(int number) */
    DM_DLLW_NISTRCMP = 50,
    DM_DLLW_DATE_FORMAT = 51,
    DM_DLLW_TP_FORWARD_PTR = 52,       /* int (const char *request): tp_engine_request */
    DM_DLLW_SCAN_WORD = 53,            /* int (const char **cursor, char *buffer, int size) */
    DM_DLLW_STOL_BASE = 54,
    DM_DLLW_STRDUP = 55,
    DM_DLLW_TMPNAM = 56,
    DM_DLLW_BLOB_FIRST = 57,
    DM_DLLW_BLOB_CALL_FILTER = 57,     /* int (int code) */
    DM_DLLW_BLOB_MAKE_CHUNK = 58,      /* int (int occurrence) */
    DM_DLLW_BLOB_DATA_POINTER = 59,    /* void *(int operation, void *pointer) */
    DM_DLLW_BLOB_DATA_LENGTH = 60,     /* int (int operation, int length) */
    DM_DLLW_BLOB_CURRENT = 61,         /* void *(void) */
    DM_DLLW_BLOB_CURRENT_CHUNK = 62,   /* DmBlobChunk *(void) */
    DM_DLLW_BLOB_SELECT = 63,          /* int (int operation, char *name) */
    DM_DLLW_BLOB_OCCURRENCE = 64,      /* int (int operation, int occurrence) */
    DM_DLLW_BLOB_LAST = 64,
    DM_DLLW_XA_IN_TRAN = 65,           /* int (void): sm_xa_in_tran */
    DM_DLLW_JAVA_FORWARD = 66,         /* int (void *out): java_bridge_forward (vnt/sm_jni.h) */
    DM_DLLW_NOTHING_1 = 67,
    DM_DLLW_NOTHING_2 = 68,
    DM_DLLW_SLEEP_MS = 69,
    DM_DLLW_ANSWER_ZERO = 70
};

/* What the libraries export. */
typedef int (*DmDllSetGlobals)(const DmDllWord *block);
typedef int (*DmDllModelEntry)(int event);

/* The database manager's bind-variable record (request 26: req_arg) and result-column record
 * (requests 33, 34: req_arg), under the names engine libraries use. */
typedef DmBindVar DmBindVarHead;
typedef DmColumn DmColumnHead;

/* An engine's outer-join syntax (oj_syntax_left, _right, _full of DmEngine). */
typedef DmOuterJoinSyntax DmDllOjSyntax;


/* The date record of requests 6-8: second, minute, hour, day, month, year, and three more. */
typedef struct DmDllDate {
    int second, minute, hour, day, month, year;
    int extra[3];
} DmDllDate;

/* Start-up: the engines of the ini file and the default engine made current (null: none). */
DmEngine *dm_load_ini_engines(void);
/* 0 when the engine's library was loaded and the engine registered; -1 otherwise. */
int dm_load_engine_lib(const char *name);
/* 0 when the engine's model function is installed (or was before); -1 otherwise. */
int dm_load_model_lib(const char *name);
/* A subsystem that starts after the database manager (the transaction monitor, the bridges)
 * fills its word of the engine block: 0, or -1 for a header word or a number out of range.
 * Libraries keep the block's address, so a word filled later is seen by them. */
int dm_dll_set_engine_word(int number, DmDllWord value);
/* Words of the model globals block as the transaction manager's start-up fills it (the first
 * three are the header of both blocks): the transaction-manager services a transaction model
 * calls. The words after the last named one are 0. */
enum DmDllModelWord {
    DM_DLLM_TM_INQUIRE = 4,           /* int (int item): sm_tm_inquire */
    DM_DLLM_TM_ISET = 5,              /* int (int item, int value): sm_tm_iset */
    DM_DLLM_TM_PINQUIRE = 6,          /* const char *(int item): sm_tm_pinquire */
    DM_DLLM_TM_PSET = 7,              /* int (int item, const char *text): sm_tm_pset */
    DM_DLLM_PUSH_MODEL_EVENT = 8,     /* int (int event) */
    DM_DLLM_POP_MODEL_EVENT = 9,      /* int (void) */
    DM_DLLM_GEN_SQL_INFO = 10,        /* int (int kind, const char *cursor): dm_gen_sql_info */
    DM_DLLM_EXEC_SQL = 11,            /* int (int kind, const char *cursor): dm_exec_sql */
    DM_DLLM_FREE_SQL_INFO = 12,       /* int (int kind): dm_free_sql_info */
    DM_DLLM_BI_COMPARE = 13,          /* int (void): sm_bi_compare */
    DM_DLLM_MSG_ERROR = 14,           /* int (const char *caller, int message): sm_tm_msg_error */
    DM_DLLM_MSG_EMSG = 15,            /* int (const char *caller, int message): sm_tm_msg_emsg */
    DM_DLLM_MSG_COUNT_ERROR = 16,     /* int (const char *caller, int message, int number) */
    DM_DLLM_COMMAND_ERRSET = 17,      /* int (const char *caller, int code) */
    DM_DLLM_TM_DBMS = 18,             /* int (const char *statement): sm_tm_dbms */
    DM_DLLM_UPDATE_PKEY = 19,         /* int (void): sm_tm_update_pkey */
    DM_DLLM_DBI_CHECKER = 20,         /* int (int event): sm_tm_dbi_checker */
    DM_DLLM_FAILURE_MESSAGE = 21,     /* int (int event, const char *, const char *) */
    DM_DLLM_LAST = 21
};
/* Copies a model globals block (DM_DLL_MODEL_WORDS words) over the one the models were given. */
void dm_dll_globals_copy(const DmDllWord *block);
/* The two blocks as handed to the libraries (the model block once the ini file was read). */
const DmDllWord *dm_dll_engine_globals(void);
const DmDllWord *dm_dll_model_globals(void);

#ifdef __cplusplus
}
#endif

#endif
