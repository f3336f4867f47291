// The two globals blocks handed to engine and model libraries. Words are machine words; the
// order of entries is fixed for every library built for this runtime, and words 0-2 (size,
// kind, version) let a library refuse a block of another layout. The two transaction-monitor
// forwarders are -1 while no monitor hook is installed (looked at each time a library is given
// the block). The Java bridge's forwarder is always there: it answers for a bridge that does not
// run, so a library never calls through an empty word.
#include <cstdlib>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/libs/dm_libs.h"
#include "dbms/sql/dm_sql_internal.h"
#include "foundation/hooks/find_function.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_number.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_date.h"
#include "vnt/sm_install.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_startup.h"
#include "vnt/sm_tmhook.h"
#include "vnt/sm_xa.h"

namespace {

DmDllWord engine_block[DM_DLL_ENGINE_WORDS];
DmDllWord *model_block = nullptr;

template <typename F> DmDllWord word(F *function)
{
    return reinterpret_cast<DmDllWord>(function);
}

char *statement_buffer() { return dm_statement_buffer(); }
char *statement_half() { return dm_statement_buffer() + kDmStatementBufferSize / 2; }
int half_size() { return kDmStatementBufferSize / 2; }
int answer_one() { return 1; }
int answer_zero() { return 0; }
void nothing() {}

// The first letter of a yes or no message and its upper case.
const char *answer_chars(int number, char *out)
{
    const char *text = sm_msg_get(number);
    out[0] = static_cast<char>(sm_tolower(static_cast<unsigned char>(text[0])));
    out[1] = static_cast<char>(sm_toupper(static_cast<unsigned char>(text[0])));
    out[2] = '\0';
    return out;
}
const char *no_chars()
{
    static char chars[3];
    return answer_chars(SM_NO, chars);
}
const char *yes_chars()
{
    static char chars[3];
    return answer_chars(SM_YES, chars);
}

int post_status(int warning) { return warning ? dm_post_warning() : dm_post_error(); }

void lower_case(char *text)
{
    for (; text && *text; text++)
        *text = static_cast<char>(sm_tolower(static_cast<unsigned char>(*text)));
}

void *saved_ptr1() { return sm_saved_ptr1(); }
void *saved_ptr2() { return sm_saved_ptr2(); }

// Values as SQL literals of the current engine (vnt/dm_dll.h gives the shapes libraries call).
int number_text(const char *value, char *buffer, int *size) { return dm_expand(nullptr, value, 8, buffer, size, nullptr); }
int quoted_text(const char *value, char *buffer, int *size) { return dm_expand(nullptr, value, 2, buffer, size, nullptr); }
int colon_plus(void *record) { return dm_colon_value(record); }
int closing_failed() { return dm_closing_failed_connection(); }
void reset_cursor_release() { dm_reset_cursor_release(); }

const char *target_name(DmCursor *cursor, DmColumn *column, int number)
{
    static std::string name;
    name = cursor && column ? dm_column_target_name(cursor, column, number) : std::string();
    return name.c_str();
}

// The script engine's readers in the shapes of plain C: a word (the cursor moves behind it) and
// an occurrence token (at most 31 characters into a buffer of 32).
int scan_word_at(const char **cursor, char *buffer, int size)
{
    if (!cursor || !*cursor || !buffer || size <= 0)
        return 0;
    int length = scan_word(*cursor, buffer, size);
    *cursor += length;
    return static_cast<int>(std::strlen(buffer));
}

int occurrence_token(const char **cursor, char *buffer, int base)
{
    std::string token;
    int result = cursor && *cursor ? parse_occurrence_token(cursor, base, &token) : -1;
    if (buffer)
        std::snprintf(buffer, 32, "%s", token.c_str());
    return result;
}

// The monitor's forwarders of integers, or -1 in both words without a monitor hook.
void set_monitor_forwarders(DmDllWord *b)
{
    bool monitor = sm_tm_get_hook() != nullptr;
    b[DM_DLLW_TP_FORWARD_3] = monitor ? word(tp_forward_3) : -1;
    b[DM_DLLW_TP_FORWARD_2] = monitor ? word(tp_forward_2) : -1;
}

void fill_engine_block()
{
    DmDllWord *b = engine_block;
    b[DM_DLLW_SIZE] = DM_DLL_ENGINE_SIZE;
    b[DM_DLLW_KIND] = DM_DLL_KIND;
    b[DM_DLLW_VERSION] = DM_DLL_VERSION;
    set_monitor_forwarders(b);
    b[DM_DLLW_SET_KEYWORD_SUPPORTED] = word(dm_set_keyword_supported);
    b[DM_DLLW_COLON_PLUS] = word(colon_plus);
    b[DM_DLLW_STATEMENT_BUFFER] = word(statement_buffer);
    b[DM_DLLW_CLOSING_FAILED] = word(closing_failed);
    b[DM_DLLW_STATEMENT_HALF] = word(statement_half);
    b[DM_DLLW_HALF_SIZE] = word(half_size);
    b[DM_DLLW_STATEMENT_BUFFER_2] = word(statement_buffer);
    b[DM_DLLW_HALF_SIZE_2] = word(half_size);
    b[DM_DLLW_FIND_ENGINE] = word(dm_find_engine);
    b[DM_DLLW_NO_CHARS] = word(no_chars);
    b[DM_DLLW_OPTION_TABLE] = word(sm_option);
    b[DM_DLLW_YES_CHARS] = word(yes_chars);
    b[DM_DLLW_ANSWER_ONE] = word(answer_one);
    b[DM_DLLW_NUMBER_TEXT] = word(number_text);
    b[DM_DLLW_RESET_CURSOR] = word(reset_cursor_release);
    b[DM_DLLW_TARGET_NAME] = word(target_name);
    b[DM_DLLW_QUOTED_TEXT] = word(quoted_text);
    b[DM_DLLW_POST_STATUS] = word(post_status);
    b[DM_DLLW_LOWER_CASE] = word(lower_case);
    b[DM_DLLW_SKIP_SPACE] = word(sm_skip_space);
    b[DM_DLLW_FCLOSE] = word(sm_fclose);
    b[DM_DLLW_FFREE] = word(sm_ffree);
    b[DM_DLLW_NUMBER_FORMAT] = word(fref_number_format);
    b[DM_DLLW_FI_PATH] = word(sm_fi_path);
    b[DM_DLLW_FMALLOC] = word(sm_fmalloc);
    b[DM_DLLW_IS_NULL] = word(fref_is_null);
    b[DM_DLLW_FOPEN] = word(sm_fopen);
    b[DM_DLLW_FSEEK] = word(sm_fseek);
    b[DM_DLLW_FTELL] = word(sm_ftell);
    b[DM_DLLW_SAVED_PTR1] = word(saved_ptr1);
    b[DM_DLLW_SAVED_PTR2] = word(saved_ptr2);
    b[DM_DLLW_OCCURRENCE_TOKEN] = word(occurrence_token);
    b[DM_DLLW_PARSE_NUMBER] = word(parse_number);
    b[DM_DLLW_TOKEN_LOOKUP] = word(dm_token_lookup);
    b[DM_DLLW_TOKEN_GET] = word(dm_token_get);
    b[DM_DLLW_INSTALL] = word(sm_install);
    b[DM_DLLW_KSLCALL] = word(sm_kslcall);
    b[DM_DLLW_SKSLCALL] = word(sm_skslcall);
    b[DM_DLLW_DKSLCALL] = word(sm_dkslcall);
    b[DM_DLLW_FIND_FUNCTION] = word(sm_find_function);
    b[DM_DLLW_ISALPHA] = word(sm_isalpha);
    b[DM_DLLW_DAYS_TO_DATE] = word(sm_days_to_date);
    b[DM_DLLW_MSG_GET] = word(sm_msg_get);
    b[DM_DLLW_NISTRCMP] = word(sm_nistrcmp);
    b[DM_DLLW_DATE_FORMAT] = word(sm_date_format);
    b[DM_DLLW_TP_FORWARD_PTR] = word(tp_engine_request);
    b[DM_DLLW_SCAN_WORD] = word(scan_word_at);
    b[DM_DLLW_STOL_BASE] = word(sm_stol_base);
    b[DM_DLLW_STRDUP] = word(sm_strdup);
    b[DM_DLLW_TMPNAM] = word(sm_tmpnam);
    b[DM_DLLW_BLOB_CALL_FILTER] = word(dm_blob_call_filter);
    b[DM_DLLW_BLOB_MAKE_CHUNK] = word(dm_blob_make_chunk);
    b[DM_DLLW_BLOB_DATA_POINTER] = word(dm_blob_data_pointer);
    b[DM_DLLW_BLOB_DATA_LENGTH] = word(dm_blob_data_length);
    b[DM_DLLW_BLOB_CURRENT] = word(dm_blob_current);
    b[DM_DLLW_BLOB_CURRENT_CHUNK] = word(dm_blob_current_chunk);
    b[DM_DLLW_BLOB_SELECT] = word(dm_blob_select);
    b[DM_DLLW_BLOB_OCCURRENCE] = word(dm_blob_occurrence);
    b[DM_DLLW_XA_IN_TRAN] = word(sm_xa_in_tran);
    b[DM_DLLW_JAVA_FORWARD] = word(java_bridge_forward);
    b[DM_DLLW_NOTHING_1] = word(nothing);
    b[DM_DLLW_NOTHING_2] = word(nothing);
    b[DM_DLLW_SLEEP_MS] = word(sm_sleep_ms);
    b[DM_DLLW_ANSWER_ZERO] = word(answer_zero);
}

} // namespace

const DmDllWord *dm_engine_globals_block()
{
    if (engine_block[DM_DLLW_SIZE] == 0)
        fill_engine_block();
    else
        set_monitor_forwarders(engine_block);
    return engine_block;
}

int dm_dll_set_engine_word(int number, DmDllWord value)
{
    // The header words identify the block; they are not the subsystems' to change.
    if (number <= DM_DLLW_RESERVED || number >= DM_DLL_ENGINE_WORDS || number == DM_DLLW_NULL)
        return -1;
    dm_engine_globals_block();
    engine_block[number] = value;
    return 0;
}

bool dm_model_globals_make()
{
    if (!model_block) {
        model_block = static_cast<DmDllWord *>(std::calloc(DM_DLL_MODEL_WORDS, sizeof(DmDllWord)));
        if (!model_block)
            return false;
    }
    model_block[0] = DM_DLL_MODEL_SIZE;
    model_block[1] = DM_DLL_KIND;
    model_block[2] = DM_DLL_VERSION;
    return true;
}

const DmDllWord *dm_dll_engine_globals(void) { return dm_engine_globals_block(); }

const DmDllWord *dm_dll_model_globals(void) { return model_block; }

void dm_dll_globals_copy(const DmDllWord *block)
{
    if (model_block && block)
        std::memcpy(model_block, block, DM_DLL_MODEL_WORDS * sizeof(DmDllWord));
}

