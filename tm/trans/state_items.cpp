// The state items: numbered integers and texts of the current transaction and its current
// table view, read and set by handlers and scripts through sm_tm_inquire, sm_tm_iset,
// sm_tm_pinquire, sm_tm_pset and sm_tm_pcopy, and stored by the transaction manager itself
// through sm_tm_curinfo_store.
#include "tm/trans/tm_trans.h"

#include <cstring>

#include "vnt/sm_calc.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

// Item numbers are mapped here to fields of the current transaction, of its current table view,
// and of that view's parent and server view. The extern "C" calls check a number against the kinds
// and access bits in info, then go through sm_tm_curinfo_get and sm_tm_curinfo_store, which hold
// the mapping and do not consult info. Both setters read the item back after storing it, so a
// value that did not take is reported. The view items follow the transaction's current pointer, so
// a view has to be chosen before its items are read or set.
constexpr int kTextLimit = 256;
int cancel_on_discard = 0; // process-wide, kept outside any transaction

enum Access { NONE = 0, I = 1, P = 2, S = 4 };
enum Kind { K_NONE, K_INT, K_TEXT };

struct ItemInfo {
    Kind kind;
    int access;
};

// A new item needs an entry here as well as a case in sm_tm_curinfo_get, or the public calls
// refuse it. sm_tm_pcopy tests the kind alone, so a text marked NONE, such as 11, can still be
// copied out although sm_tm_pinquire rejects it.
ItemInfo info(int item)
{
    switch (item) {
    case 1: case 2: case 15: case 30: case 41: return {K_TEXT, P};
    case 3: case 4: case 28: case 29: case 36: return {K_TEXT, P | S};
    case 11: case 13: case 22: case 48: return {K_TEXT, NONE};
    case 12: case 14: case 39: case 51: return {K_TEXT, P};
    // Settable but not readable through sm_tm_pinquire. The check inside sm_tm_pset still works,
    // because it reads through sm_tm_curinfo_get, which ignores access bits.
    case 37: return {K_TEXT, S};
    case 7: case 8: case 9: case 10: case 16: case 17: case 34: case 38: case 43: case 45: case 47:
    case 52: case 53: case 54: return {K_INT, I | S};
    case 27: case 35: return {K_INT, S};
    case 5: case 6: case 18: case 19: case 20: case 23: case 25: case 26: case 31: case 33: case 40:
    case 42: case 44: case 46: case 50: return {K_INT, I};
    case 49: return {K_INT, NONE};
    default: return {K_NONE, NONE};
    }
}

const char *kCaller[] = {"tmsubs: sm_tm_curinfo_get", "tmsubs: sm_tm_curinfo_store"};

// Expects the level in the low bit positions, so a previous level must be divided by 4 first.
// Without a view record the model falls back to the transaction's and the hook name is empty.
std::string level_name(const TmTransaction *t, const TmTableViewRec *rec, int level)
{
    switch (level) {
    case TM_MODEL_IN_USE: return rec && !rec->model_name.empty() ? rec->model_name : t->model;
    case TM_UHOOK_IN_USE: return rec ? rec->hook_name : "";
    case TM_COMMON_IN_USE: return "dm_common_model";
    default: return "";
    }
}

bool flag(const TmTransaction *t, int bit) { return (t->flags & bit) != 0; }
// Any nonzero value switches the bit on, and flag later reads it as 1 or 0, not as the number that
// was passed.
void set_flag(TmTransaction *t, int bit, int on) { t->flags = on ? t->flags | bit : t->flags & ~bit; }

// The lookup is tested for null because a std::string cannot be built from a null pointer; with no
// message found, the report is a blank and the item number.
void set_reporter(int item)
{
    std::string text = std::string(sm_msgfind(DM_TM_NOSET) ? sm_msgfind(DM_TM_NOSET) : "") + " " +
                       std::to_string(item);
    sm_tm_error("tmsubs: set_reporter", text.c_str(), nullptr, TM_WARNING);
}

} // namespace

// Either output pointer may be null. On success both given outputs are written, so an integer item
// yields an empty text and a text item yields 0. An unknown item inside a transaction returns -19
// and leaves both outputs untouched.
int sm_tm_curinfo_get(int item, std::string *text_out, int *value_out)
{
    std::string text;
    int value = 0;
    TmTransaction *t = tm_current_transaction();
    // Without a transaction the item number is not checked: the call succeeds with an empty text
    // and 0, except for the cancel switch, which lives outside transactions.
    if (!t) {
        if (item == TM_CANCEL_ON_DISCARD)
            value = cancel_on_discard;
    } else {
        TmTableViewRec *rec = t->current;
        TmTableViewRec *sv = rec ? rec->server_view : nullptr;
        switch (item) {
        case TM_TRAN_NAME: text = t->name; break;
        case TM_ROOT_NAME: text = t->root; break;
        case TM_BUFFER: text = t->buffer; break;
        case TM_USER_BUFFER: text = t->user_buffer; break;
        case TM_AT_OR_BELOW: value = t->at_or_below; break;
        case TM_HOOK_IN_USE: value = t->hook_level & 0x13; break;
        case TM_VALUE: value = t->value; break;
        case TM_VALUE2: value = t->value2; break;
        case TM_USER_VALUE: value = t->user_value; break;
        case TM_STATUS: value = t->status; break;
        // Both names read the same field. They differ in sm_tm_curinfo_store, where the first
        // creates a missing record and the second only looks one up.
        case TM_TV_NAME_CREATE:
        case TM_TV_NAME: text = rec ? rec->name : ""; break;
        case TM_SV_NAME_CREATE: text = t->building_sv ? t->building_sv->name : ""; break;
        case TM_SV_NAME: text = sv ? sv->name : ""; break;
        case TM_PARENT_NAME: text = rec && rec->parent ? rec->parent->name : ""; break;
        case TM_OCC: value = rec ? rec->occurrence : 0; break;
        case TM_OCC_COUNT: value = rec ? rec->occurrence_count : 0; break;
        case TM_LINK: value = rec ? rec->server_link_flag : 0; break;
        case TM_PARENT_OCC: value = rec && rec->parent ? rec->parent->current_occurrence : 0; break;
        case TM_PARENTING_OCC: value = rec ? rec->parenting_occurrence : 0; break;
        case TM_HOOK: text = level_name(t, rec, t->hook_level & 0x13); break;
        case TM_CURRENT_OCC: value = rec ? rec->current_occurrence : 0; break;
        case TM_CURRENT_MODE: value = tm_current_mode(); break;
        case TM_CURRENT_REQUEST: value = t->current_request; break;
        case TM_PROPOSE_STATUS: value = t->status; break;
        case TM_SV_SELECT_CURSOR: text = sv ? sv->select_cursor : ""; break;
        case TM_SAVE_CURSOR: text = t->save_cursor; break;
        case TM_TRANS_MODEL_NAME: text = rec && !rec->model_name.empty() ? rec->model_name : t->model; break;
        case TM_OCC_TYPE: value = t->occ_type; break;
        case TM_FULL: value = flag(t, TM_FLAG_FULL); break;
        case TM_MSG: case TM_PROPOSE_MSG: value = t->msg; break;
        case TM_MSG_TEXT: case TM_PROPOSE_MSG_TEXT: text = t->msg_text; break;
        case TM_EMSG_USED: value = flag(t, TM_FLAG_EMSG_USED); break;
        case TM_COMMAND_PARM: text = t->command_parm; break;
        case TM_PREVIOUS_EVENT: value = t->previous_event; break;
        // The mask 0x4c is 0x13 shifted left by two bits, so dividing by 4 moves the previous
        // level to where level_name expects it: 0x08 becomes 0x02.
        case TM_PREVIOUS_HOOK: text = level_name(t, rec, (t->hook_level & 0x4c) / 4); break;
        // Returned in its shifted position, so a level that TM_HOOK_IN_USE shows as 0x01 appears
        // here as 0x04.
        case TM_PREVIOUS_HOOK_IN_USE: value = t->hook_level & 0x4c; break;
        case TM_SV_SEL_REQUEST: value = rec ? rec->sv_sel_request : 0; break;
        case TM_CONTINUATION: value = tm_fetch_directions(); break;
        case TM_QUERY_ACTION: value = t->query_action; break;
        case TM_SAVE_COUNT: value = t->save_count; break;
        case TM_SUPPRESS_MODE_CHANGE: value = flag(t, TM_FLAG_SUPPRESS_MODE_CHANGE); break;
        case TM_SV_PARENT_NAME: text = sv && sv->parent ? sv->parent->name : ""; break;
        case TM_SV_PARENT_OCC: value = sv && sv->parent ? sv->parent->current_occurrence : 0; break;
        case TM_CURRENT_COMMAND: value = t->current_command; break;
        case TM_COMMAND_ROOT: text = t->command_root; break;
        case TM_CANCEL_ON_DISCARD: value = cancel_on_discard; break;
        case TM_XA_TRANSACTION_BEGUN: value = flag(t, TM_FLAG_XA_BEGUN); break;
        case TM_SV_SEL_COUNT: value = flag(t, TM_FLAG_SV_SEL_COUNT); break;
        default: sm_tm_command_errset(kCaller[0], DM_TM_ERR_BAD_MEMBER); return -19;
        }
    }
    if (text_out)
        *text_out = text;
    if (value_out)
        *value_out = value;
    return 0;
}

int sm_tm_curinfo_store(int item, const char *text, int value)
{
    TmTransaction *t = tm_current_transaction();
    // Handled before the transaction test because the switch belongs to no transaction; further
    // down it would be refused with -6.
    if (item == TM_CANCEL_ON_DISCARD) {
        cancel_on_discard = value;
        return 0;
    }
    if (!t)
        return -6;
    TmTableViewRec *rec = t->current;
    std::string s = text ? text : "";
    switch (item) {
    case TM_TRAN_NAME: t->name = s; break;
    case TM_ROOT_NAME: sm_tm_msg_error(kCaller[1], DM_TM_ROOT_NAME); return -1;
    case TM_PARENT_NAME: sm_tm_msg_error(kCaller[1], DM_TM_PARENT_NAME); return -1;
    case TM_HOOK: case TM_TRANS_MODEL_NAME: case TM_PREVIOUS_HOOK:
        sm_tm_msg_error(kCaller[1], DM_TM_HOOK_MODEL);
        return -1;
    case TM_BUFFER: t->buffer = s; break;
    case TM_USER_BUFFER: t->user_buffer = s; break;
    case TM_AT_OR_BELOW: t->at_or_below = value; break;
    // Only the current level is replaced and the previous one in 0x4c survives: a hook_level of
    // 0x05 with value 0x02 becomes 0x06.
    case TM_HOOK_IN_USE: t->hook_level = (t->hook_level & ~0x13) | (value & 0x13); break;
    case TM_VALUE: t->value = value; break;
    case TM_VALUE2: t->value2 = value; break;
    case TM_USER_VALUE: t->user_value = value; break;
    case TM_STATUS: t->status = value; break;
    // The result is stored even when it is null, so a failed creation, like an unknown name under
    // TM_TV_NAME, leaves the transaction with no current view.
    case TM_TV_NAME_CREATE: t->current = get_tv(s.c_str()); break;
    case TM_TV_NAME: t->current = tm_find_view(s.c_str()); break;
    // Unlike the current view, the server view being built is kept when no record can be had.
    case TM_SV_NAME_CREATE: if (TmTableViewRec *sv = get_tv(s.c_str())) t->building_sv = sv; break;
    case TM_SV_NAME: if (rec) rec->server_view = tm_find_view(s.c_str()); break;
    // With no current view the value is dropped and the call still returns 0. The setters find
    // this out by reading the item back.
    case TM_OCC: if (rec) rec->occurrence = value; break;
    case TM_OCC_COUNT: if (rec) rec->occurrence_count = value; break;
    case TM_PARENT_OCC: if (rec && rec->parent) rec->parent->current_occurrence = value; break;
    case TM_PARENTING_OCC: if (rec) rec->parenting_occurrence = value; break;
    case TM_CURRENT_OCC: if (rec) rec->current_occurrence = value; break;
    case TM_CURRENT_REQUEST: t->current_request = value; break;
    case TM_SV_SELECT_CURSOR: if (rec && rec->server_view) rec->server_view->select_cursor = s; break;
    case TM_SAVE_CURSOR: t->save_cursor = s; break;
    case TM_OCC_TYPE: t->occ_type = value; break;
    case TM_FULL: set_flag(t, TM_FLAG_FULL, value); break;
    case TM_MSG: t->msg = value; break;
    case TM_MSG_TEXT: t->msg_text = s; break;
    case TM_EMSG_USED: set_flag(t, TM_FLAG_EMSG_USED, value); break;
    case TM_COMMAND_PARM: t->command_parm = s; break;
    case TM_PREVIOUS_EVENT: t->previous_event = value; break;
    case TM_PREVIOUS_HOOK_IN_USE: t->hook_level = (t->hook_level & ~0x4c) | (value & 0x4c); break;
    case TM_SV_SEL_REQUEST: if (rec) rec->sv_sel_request = value; break;
    case TM_QUERY_ACTION: t->query_action = value; break;
    case TM_SAVE_COUNT: t->save_count = value; break;
    case TM_SUPPRESS_MODE_CHANGE: set_flag(t, TM_FLAG_SUPPRESS_MODE_CHANGE, value); break;
    case TM_CURRENT_COMMAND: t->current_command = value; break;
    case TM_COMMAND_ROOT: t->command_root = s; break;
    case TM_XA_TRANSACTION_BEGUN: set_flag(t, TM_FLAG_XA_BEGUN, value); break;
    case TM_SV_SEL_COUNT: set_flag(t, TM_FLAG_SV_SEL_COUNT, value); break;
    // Items that are computed on reading, such as TM_CURRENT_MODE and TM_CONTINUATION, have no
    // case above and end here. So do the TM_PROPOSE_ items, which the setters translate before
    // they store.
    default: sm_tm_command_errset(kCaller[1], DM_TM_ERR_BAD_MEMBER); return -19;
    }
    return 0;
}

extern "C" {

int sm_tm_inquire(int item)
{
    if (item < 5 || item > 54 || !(info(item).access & I) || info(item).kind != K_INT) {
        sm_tm_command_errset("tmsubs: sm_tm_inquire", DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    int value = 0;
    // Reading without a transaction gives 0 and raises no error, whereas sm_tm_iset refuses with
    // -2.
    if (!tm_current_transaction() && item != TM_CANCEL_ON_DISCARD)
        return 0;
    sm_tm_curinfo_get(item, nullptr, &value);
    return value;
}

int sm_tm_iset(int item, int value)
{
    if (!tm_current_transaction()) {
        sm_tm_msg_emsg("tmsubs: sm_tm_iset", DM_TM_NO_TRANSACTION);
        return -2;
    }
    // A proposal counts only while the real item is still 0, so the first nonzero one wins.
    // Proposing status 5 and then 7 leaves 5, and the second call also returns 0.
    if (item == TM_PROPOSE_STATUS || item == TM_PROPOSE_MSG) {
        item = item == TM_PROPOSE_STATUS ? TM_STATUS : TM_MSG;
        if (sm_tm_inquire(item) != 0)
            return 0;
    }
    if (info(item).kind != K_INT || !(info(item).access & S)) {
        sm_tm_command_emsgset("tmsubs: sm_tm_iset", DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    sm_tm_curinfo_store(item, nullptr, value);
    int now = 0;
    sm_tm_curinfo_get(item, nullptr, &now);
    // A dropped or masked value shows up here: storing 3 in a view item with no current view reads
    // back 0, which is reported and returned as -2.
    if (now != value) {
        set_reporter(item);
        return -2;
    }
    return 0;
}

const char *sm_tm_pinquire(int item)
{
    char *out = sm_scratch_buf();
    // Emptied before the checks, so a refused item, a missing transaction or an overlong text
    // gives the caller an empty string and not a null pointer.
    out[0] = 0;
    if (info(item).kind != K_TEXT || !(info(item).access & P)) {
        sm_tm_command_emsgset("tmsubs: sm_tm_pinquire", DM_TM_ERR_BAD_MEMBER);
        return out;
    }
    std::string text;
    // The limit includes the terminator: 255 characters are copied as 256 bytes, while a text of
    // 256 characters is not cut but returned as empty.
    if (tm_current_transaction() && sm_tm_curinfo_get(item, &text, nullptr) == 0 && text.size() < kTextLimit)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

int sm_tm_pset(int item, const char *text)
{
    if (!tm_current_transaction()) {
        sm_tm_msg_emsg("tmsubs: sm_tm_pset", DM_TM_NO_TRANSACTION);
        return -2;
    }
    if (!text) {
        sm_tm_command_emsgset("tmsubs: sm_tm_pset", DM_TM_ERR_ARGS);
        return -1;
    }
    // The text counterpart of a proposed status: a message text already present is kept and the
    // call reports success, so the first proposer's explanation stands.
    if (item == TM_PROPOSE_MSG_TEXT) {
        item = TM_MSG_TEXT;
        if (!tm_current_transaction()->msg_text.empty())
            return 0;
    }
    if (info(item).kind != K_TEXT || !(info(item).access & S)) {
        sm_tm_command_emsgset("tmsubs: sm_tm_pset", DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    sm_tm_curinfo_store(item, text, 0);
    std::string now;
    sm_tm_curinfo_get(item, &now, nullptr);
    // Compares contents, not pointers, since the store made its own copy of the text.
    if (now != text) {
        set_reporter(item);
        return -2;
    }
    return 0;
}

int sm_tm_pcopy(int item, char *buffer, int size)
{
    const char *caller = "tmsubs: sm_tm_pcopy";
    if (!tm_current_transaction())
        return -6;
    if (!buffer) {
        sm_tm_command_emsgset(caller, DM_TM_ERR_ARGS);
        return -10;
    }
    // Access bits are left out on purpose of the kind test, so texts closed to sm_tm_pinquire pass
    // as well.
    if (info(item).kind != K_TEXT) {
        sm_tm_command_emsgset(caller, DM_TM_ERR_BAD_MEMBER);
        return -19;
    }
    std::string text;
    sm_tm_curinfo_get(item, &text, nullptr);
    // A negative size means that only the general limit applies. Otherwise size counts characters
    // without the terminator: with size 10 a text of 10 characters passes and 11 bytes are
    // written, so the buffer needs size + 1 bytes.
    if (text.size() >= kTextLimit || (size >= 0 && text.size() > static_cast<std::size_t>(size)))
        return -1;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

} // extern "C"
