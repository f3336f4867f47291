// The command line of the transaction manager: its word, table view and scope, the mode gate,
// the command bodies over their walks, the mode changes and the result with its message.
#include "tm/commands/tm_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "manager/windows/window_stack.h"
#include "tm/errors/tm_errors.h"
#include "tm/props/tm_props.h"
#include "tm/walks/tm_walks.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_messages.h"

namespace {

constexpr const char *kCaller = "tm: sm_tm_command";
constexpr std::size_t kMessageMax = 250;
constexpr int kWalk2 = TM_WALK_SERVER_VIEWS_AND_MEMBERS;

struct Word {
    const char *name;
    int code;
};

constexpr Word kCommands[] = {
    {"CHANGE", TM_CHANGE}, {"CLEAR", TM_CLEAR}, {"CLOSE", TM_CLOSE}, {"CONTINUE", TM_CONTINUE},
    {"CONTINUE_BOTTOM", TM_CONTINUE_BOTTOM}, {"CONTINUE_DOWN", TM_CONTINUE_DOWN},
    {"CONTINUE_TOP", TM_CONTINUE_TOP}, {"CONTINUE_UP", TM_CONTINUE_UP}, {"COPY", TM_COPY},
    {"COPY_FOR_UPDATE", TM_COPY_FOR_UPDATE}, {"COPY_FOR_VIEW", TM_COPY_FOR_VIEW}, {"FETCH", TM_FETCH},
    {"FINISH", TM_FINISH}, {"FORCE_CLOSE", TM_FORCE_CLOSE}, {"NEW", TM_NEW}, {"REFRESH", TM_REFRESH},
    {"RELEASE", TM_RELEASE}, {"SAVE", TM_SAVE}, {"SELECT", TM_SELECT}, {"START", TM_START},
    {"VALIDATE_LINK", TM_VAL_LINK}, {"VIEW", TM_VIEW}, {"WALK_DELETE", TM_WALK_DELETE},
    {"WALK_INSERT", TM_WALK_INSERT}, {"WALK_SELECT", TM_WALK_SELECT}, {"WALK_UPDATE", TM_WALK_UPDATE},
};

constexpr Word kScopes[] = {
    {"FETCH_SIMPLE", TM_SCOPE_FETCH_SIMPLE}, {"FETCH_SPECIAL", TM_SCOPE_FETCH_SPECIAL},
    {"BELOW_TV", TM_SCOPE_BELOW_TV}, {"SV_ONLY", TM_SCOPE_SV_ONLY}, {"TV_AND_BELOW", TM_SCOPE_TV_AND_BELOW},
    {"TV_ONLY", TM_SCOPE_TV_ONLY}, {"VALIDATE_TV", TM_SCOPE_VALIDATE_TV},
};

constexpr const char *kModeNames[] = {"INITIAL_MODE", "NEW_MODE", "VIEW_MODE", "UPDATE_OLD_OCC_MODE",
                                      "UPDATE_MODE"};

template <std::size_t N> int lookup(const Word (&table)[N], const std::string &word)
{
    std::string upper = word;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Word &w : table)
        if (upper == w.name)
            return w.code;
    return 0;
}

bool is_continue(int code)
{
    return code == TM_CONTINUE || (code >= TM_CONTINUE_BOTTOM && code <= TM_CONTINUE_UP);
}

std::string message_text(int number)
{
    std::string text = tm_msg_text(number);
    return text;
}

std::string code_text(int code)
{
    const char *text = tm_error_text(code);
    return text ? text : "";
}

// Whether the mode at entry allows the command; -4 or -7 when not.
int mode_gate(int code, int mode, bool named)
{
    bool ok = true;
    switch (code) {
    case TM_SELECT: case TM_VIEW: case TM_CLOSE: case TM_CLEAR: case TM_FORCE_CLOSE:
        ok = mode == 0 || mode == 1 || mode == 2 || mode == 4;
        break;
    case TM_SAVE: ok = mode == 1 || mode == 4; break;
    case TM_NEW: ok = !named || mode == 1; break;
    case TM_FETCH: ok = mode == 2 || mode == 4; break;
    case TM_COPY_FOR_UPDATE: case TM_COPY_FOR_VIEW:
        if (named)
            return DM_TM_ERR_CMD;
        break;
    default:
        if (is_continue(code))
            ok = mode == 2 || mode == 4 || (mode == 1 && named);
        break;
    }
    return ok ? 0 : DM_TM_ERR_MODE;
}

// The root becomes the current table view without a link, for the whole tree below it.
void root_current()
{
    TmTransaction *t = tm_current_transaction();
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, t->root.c_str(), 0);
    if (t->current)
        t->current->link = nullptr;
    t->at_or_below = TM_SCOPE_TV_AND_BELOW;
}

// Applies the mode a handler left in TM_VALUE: 0, or the mode change's failure.
int apply_value_mode()
{
    int mode = tm_item(TM_VALUE);
    if (mode == -1 || tm_item(TM_SUPPRESS_MODE_CHANGE))
        return 0;
    return sm_tm_set_mode(mode);
}

struct Command {
    int code = 0;
    std::string line;
    std::string rest; // after the command word
    bool named = false;
    bool mode_changed = false;
    int error = 0;
};

int status() { return tm_item(TM_STATUS); }

// SELECT, VIEW, NEW, COPY and the two copies.
int select_family(Command &c)
{
    TmCommandState &s = tm_command_state();
    TmTransaction *t = tm_current_transaction();
    int mode = t->mode;
    int code = c.code;
    bool viewing = code == TM_VIEW || code == TM_COPY_FOR_VIEW;
    if (mode == TM_INITIAL_MODE || (mode == TM_VIEW_MODE && !viewing)) {
        // The arrays for synchronised scrolling are collected by later work; the walk checks
        // that the tree can be walked at all.
        std::string named = t->current ? t->current->name : "";
        int scope = t->at_or_below;
        root_current();
        TmWalk walk;
        int result = do_traverse_init(&walk, kWalk2);
        do_traverse_end(&walk);
        sm_tm_curinfo_store(TM_TV_NAME, named.c_str(), 0);
        t->at_or_below = scope;
        if (result) {
            sm_tm_command_errset("tm: sync_array", sm_tm_sqlgen_check(result));
            return result;
        }
        if (!c.named)
            root_current();
    } else if (!c.named) {
        root_current();
    }
    if (mode != TM_INITIAL_MODE && mode != TM_VIEW_MODE) {
        int scope = t->at_or_below;
        if (s.validate_sv)
            t->at_or_below = TM_SCOPE_BELOW_TV;
        int result = do_close(code);
        t->at_or_below = scope;
        if (s.close_stopped)
            return 0;
        if (result) {
            sm_tm_msg_error(kCaller, DM_TM_CLOSE_ERROR);
            apply_value_mode();
            return result;
        }
    }
    if (!c.named || mode == TM_INITIAL_MODE) {
        int next = code == TM_SELECT || code == TM_COPY_FOR_UPDATE ? TM_UPDATE_MODE
                   : viewing                                        ? TM_VIEW_MODE
                                                                    : TM_NEW_MODE;
        if (next != t->mode) {
            if (int result = sm_tm_set_mode(next))
                return c.error = result;
            c.mode_changed = true;
        }
    }
    do_request(code + 1, kWalk2);
    if (int result = status())
        return result;
    s.select_in_progress = code == TM_SELECT || code == TM_VIEW;
    do_general(code, kWalk2, do_images);
    do_request(code + 2, kWalk2);
    return status();
}

int continue_family(Command &c)
{
    TmCommandState &s = tm_command_state();
    TmTransaction *t = tm_current_transaction();
    if (!c.named)
        root_current();
    std::string view = t->current ? t->current->name : "";
    int scope = t->at_or_below;
    int closed = do_close(c.code);
    if (s.close_stopped)
        return 0;
    if (int result = apply_value_mode())
        return c.error = result;
    if (closed) {
        sm_tm_msg_error(kCaller, DM_TM_CLOSE_ERROR);
        return closed;
    }
    sm_tm_curinfo_store(TM_TV_NAME, view.c_str(), 0);
    if (scope != TM_SCOPE_BELOW_TV) {
        TmTableViewRec *sv = t->current && t->current->server_view ? t->current->server_view : t->current;
        if (sv)
            sm_tm_curinfo_store(TM_TV_NAME, sv->name.c_str(), 0);
        t->at_or_below = TM_SCOPE_SV_ONLY;
        int result = do_general(c.code == TM_CONTINUE ? TM_FETCH : c.code, kWalk2, do_continue);
        sm_tm_curinfo_store(TM_TV_NAME, view.c_str(), 0);
        t->at_or_below = scope;
        if (result || s.row_count == 0)
            return result;
    }
    if (scope != TM_SCOPE_SV_ONLY && scope != TM_SCOPE_TV_ONLY) {
        bool update = t->mode == TM_UPDATE_MODE;
        int event = update ? TM_SELECT : TM_VIEW;
        int rows = s.row_count;
        t->at_or_below = TM_SCOPE_BELOW_TV;
        do_request(event + 1, kWalk2);
        if (status() == 0)
            do_general(event, kWalk2, do_images);
        do_request(event + 2, kWalk2);
        t->at_or_below = scope;
        s.row_count = rows;
    }
    return status();
}

// The command's body once the entry steps passed; 0 or the command's failure.
int body(Command &c, int *finish_status, int *finish_msg, std::string *finish_text)
{
    TmCommandState &s = tm_command_state();
    TmTransaction *t = tm_current_transaction();
    switch (c.code) {
    case TM_SELECT: case TM_VIEW: case TM_NEW: case TM_COPY: case TM_COPY_FOR_UPDATE: case TM_COPY_FOR_VIEW:
        return select_family(c);
    case TM_SAVE: {
        if (!c.named)
            root_current();
        do_request(TM_PRE_SAVE, kWalk2);
        if (int result = status())
            return result;
        s.save_in_progress = true;
        int result = do_save();
        do_request(TM_POST_SAVE, kWalk2);
        s.save_in_progress = false;
        if (result || status())
            sm_tm_curinfo_store(TM_SAVE_COUNT, nullptr, 0);
        int mode = tm_item(TM_VALUE);
        if (mode != -1 && !tm_item(TM_SUPPRESS_MODE_CHANGE))
            sm_tm_set_mode(mode);
        else if (!c.named)
            sm_tm_modalities_check(tm_apply_mode_styles(t->mode));
        return result ? result : status();
    }
    case TM_CLOSE: case TM_FORCE_CLOSE: {
        if (!c.named)
            root_current();
        int result = do_close(c.code);
        if (s.close_stopped)
            return 0;
        if (result)
            sm_tm_msg_error(kCaller, DM_TM_CLOSE_ERROR);
        if (c.named)
            apply_value_mode();
        else
            sm_tm_set_mode(TM_INITIAL_MODE);
        return result;
    }
    case TM_CLEAR: case TM_RELEASE:
        if (!c.named)
            root_current();
        do_request(c.code + 1, kWalk2);
        if (status() == 0) {
            if (c.code == TM_CLEAR)
                do_general(TM_CLEAR, kWalk2, do_images);
            else
                do_request(TM_RELEASE, kWalk2);
        }
        do_request(c.code + 2, kWalk2);
        return status();
    case TM_FETCH: {
        if (!c.named) {
            sm_tm_command_errset(kCaller, DM_TM_ERR_ARGS);
            return DM_TM_ERR_ARGS;
        }
        s.select_in_progress = true;
        int result = fetcher(t->current->name, t->at_or_below);
        s.row_count = tm_item(TM_OCC_COUNT);
        return result;
    }
    case TM_VAL_LINK: {
        s.select_in_progress = true;
        tm_view_bi_state(-1);
        int result = sm_tm_trans_model(TM_PRE_VAL_LINK);
        if (result == 0) {
            result = sm_tm_trans_model(TM_VAL_LINK);
            if (result == 0)
                s.row_count = tm_item(TM_OCC_COUNT);
        }
        tm_view_bi_state(-2);
        sm_tm_trans_model(TM_POST_VAL_LINK);
        return result ? result : status();
    }
    case TM_WALK_DELETE: do_request(c.code, TM_WALK_DELETE_ORDER); return status();
    case TM_WALK_INSERT: do_request(c.code, TM_WALK_INSERT_ORDER); return status();
    case TM_WALK_SELECT: do_request(c.code, kWalk2); return status();
    case TM_WALK_UPDATE: do_request(c.code, TM_WALK_UPDATE_ORDER); return status();
    case TM_REFRESH: return sm_tm_modalities_check(tm_apply_mode_styles(t->mode));
    case TM_FINISH:
        root_current();
        do_request(TM_FINISH, kWalk2);
        sm_tm_errorlog(TM_ERR_KEEP, 0, nullptr);
        tm_free_transaction(finish_status, finish_msg, finish_text);
        return 0;
    default:
        if (is_continue(c.code))
            return continue_family(c);
        return 0;
    }
}

// START: the transaction named by the rest of the line becomes current in INITIAL mode.
int start(Command &c)
{
    if (c.rest.find_first_not_of(' ') == std::string::npos) {
        sm_tm_msg_error(kCaller, DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    TmTransaction *t = sm_tm_get_transaction(c.rest.c_str());
    if (!t) {
        sm_tm_msg_error(kCaller, DM_TM_NO_TRANSACTION);
        return DM_TM_ERR_NO_TRANSACTION;
    }
    tm_set_current_transaction(t);
    t->status = 0;
    t->msg = 0;
    t->msg_text.clear();
    sm_tm_curinfo_store(TM_EMSG_USED, nullptr, 0);
    t->command_parm = c.line;
    t->current_command = TM_START;
    if (int result = sm_tm_set_mode(TM_INITIAL_MODE))
        return result;
    bool model = sm_tm_get_model() == 0;
    root_current();
    t->command_root = t->root;
    if (model)
        do_request(TM_START, kWalk2);
    return status();
}

// Splits "name[ scope]" after the command word: the table view and the scope.
int name_and_scope(Command &c, bool *bad_scope)
{
    TmTransaction *t = tm_current_transaction();
    std::size_t at = c.rest.find_first_not_of(' ');
    if (at == std::string::npos)
        return 0;
    std::size_t end = c.rest.find(' ', at);
    std::string name = c.rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (name.size() > 30)
        name.resize(30);
    tm_command_state().tv_name = name;
    c.named = true;
    if (!tm_find_view(name.c_str()) && tm_find_view_object(name.c_str(), t->screen))
        get_tv(name.c_str());
    if (!tm_find_view(name.c_str())) {
        sm_tm_msg_error(kCaller, DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    sm_tm_curinfo_store(TM_TV_NAME, name.c_str(), 0);
    t->command_root = name;
    if (end != std::string::npos) {
        int scope = lookup(kScopes, c.rest.substr(end + 1));
        if (!scope) {
            *bad_scope = true;
            sm_tm_msg_error(kCaller, DM_BAD_ARGS);
            return DM_TM_ERR_ARGS;
        }
        t->at_or_below = scope;
    }
    if (t->at_or_below == TM_SCOPE_VALIDATE_TV && tm_item(TM_LINK) == 0)
        tm_command_state().validate_sv = true;
    return 0;
}

// "%s %s %s" of a prefix, a text and the line cut to keep the whole within 250 characters.
std::string compose(int error, bool bad_scope, int mode, const std::string &line)
{
    std::string prefix, text;
    switch (error) {
    case DM_TM_ERR_WRONG_FORM: text = message_text(DM_TM_WRONG_FORM); break;
    case DM_TM_ERR_ARGS: text = message_text(bad_scope ? DM_TM_NO_SUCH_SCOPE : DM_TM_NO_SUCH_TV); break;
    case DM_TM_ERR_MODE:
        prefix = mode >= 0 && mode <= TM_UPDATE_MODE ? kModeNames[mode] : "";
        text = message_text(DM_TM_CMD_MODE);
        break;
    case DM_TM_ERR_CMD: text = message_text(DM_TM_NO_SUCH_CMD); break;
    default: return "";
    }
    std::string head = prefix + " " + text + " ";
    std::string tail = line;
    if (head.size() >= kMessageMax)
        head.resize(kMessageMax), tail.clear();
    else if (head.size() + tail.size() > kMessageMax)
        tail.resize(kMessageMax - head.size());
    return head + tail;
}

} // namespace

SmTableView *tm_current_view_object()
{
    TmTransaction *t = tm_current_transaction();
    return t && t->current ? t->current->view : nullptr;
}

SmWidget *tm_current_link()
{
    TmTransaction *t = tm_current_transaction();
    return t && t->current ? t->current->link : nullptr;
}

extern "C" int sm_tm_command(const char *text)
{
    if (!sm_cur_screen)
        return -1;
    TmCommandState &s = tm_command_state();
    Command c;
    c.line = text ? text : "";
    TmDebugHook hook = tm_debug_hook();
    if (hook)
        hook(11, TM_DBG_ENTER, c.line.c_str());
    if (s.in_progress) {
        // A handler of the running command may not start another; the running one fails.
        sm_tm_msg_error(kCaller, DM_TM_IN_PROGRESS);
        if (tm_current_transaction())
            sm_tm_iset(TM_PROPOSE_STATUS, -1);
        if (hook)
            hook(11, TM_DBG_EXIT, c.line.c_str());
        return tm_item(TM_STATUS);
    }
    int clear_no_select = s.clear_no_select, clear_fast = s.clear_fast;
    s = TmCommandState();
    s.clear_no_select = clear_no_select;
    s.clear_fast = clear_fast;

    std::size_t at = c.line.find_first_not_of(' ');
    std::size_t end = at;
    while (end < c.line.size() && (std::isalnum(static_cast<unsigned char>(c.line[end])) || c.line[end] == '_'))
        ++end;
    std::string word = at == std::string::npos ? "" : c.line.substr(at, std::min<std::size_t>(end - at, 31));
    c.code = word.empty() ? 0 : lookup(kCommands, word);
    if (at != std::string::npos)
        c.rest = c.line.substr(end < c.line.size() && c.line[end] == ' ' ? end + 1 : end);

    bool entry_error = true, bad_scope = false;
    int error = 0, entry_mode = -1;
    int finish_status = 0, finish_msg = 0;
    std::string finish_text;
    bool finished = false;
    TmTransaction *t = tm_current_transaction();
    if (!c.code) {
        sm_tm_msg_error(kCaller, DM_BAD_CMD);
        error = DM_TM_ERR_CMD;
    } else {
        sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr);
        if (c.code != TM_START && c.code != TM_CHANGE) {
            if (!t) {
                sm_tm_msg_error(kCaller, DM_TM_NO_TRANSACTION);
                error = DM_TM_ERR_NO_TRANSACTION;
            } else if (t->screen != sm_cur_screen) {
                sm_tm_msg_error(kCaller, DM_TM_WRONG_FORM);
                error = DM_TM_ERR_WRONG_FORM;
            } else {
                t->status = 0;
                t->msg = 0;
                t->msg_text.clear();
                sm_tm_curinfo_store(TM_EMSG_USED, nullptr, 0);
                t->command_parm = c.line;
                t->command_root = t->root;
                t->current_command = c.code;
                t->at_or_below = TM_SCOPE_FETCH_SIMPLE;
                error = name_and_scope(c, &bad_scope);
                sm_tm_curinfo_store(TM_FULL, nullptr, c.named ? 0 : 1);
                entry_mode = t->mode;
                if (!error)
                    error = mode_gate(c.code, t->mode, c.named);
                if (error == DM_TM_ERR_CMD)
                    sm_tm_msg_error(kCaller, DM_BAD_CMD);
                if (!error && c.code == TM_SELECT && t->mode == TM_VIEW_MODE && c.named)
                    c.code = TM_VIEW;
            }
        }
    }
    if (!error) {
        entry_error = false;
        s.in_progress = true;
        if (c.code == TM_START) {
            error = start(c);
        } else if (c.code == TM_CHANGE) {
            std::string name = c.rest;
            if (name.empty())
                sm_tm_msg_error(kCaller, DM_NO_NAME);
            TmTransaction *found = name.empty() ? nullptr : sm_tm_find_transaction(name.c_str());
            if (!found) {
                error = DM_TM_ERR_NO_TRANSACTION;
            } else {
                tm_set_current_transaction(found);
                found->command_root = found->root;
                error = sm_tm_modalities_check(tm_apply_mode_styles(found->mode));
            }
        } else {
            error = body(c, &finish_status, &finish_msg, &finish_text);
            finished = c.code == TM_FINISH;
        }
        t = tm_current_transaction();
        if (t && !finished) {
            bool failed = error || t->status;
            if (c.mode_changed && failed) {
                if (int result = sm_tm_set_mode(TM_INITIAL_MODE))
                    error = result;
                else
                    sm_tm_msg_error(kCaller, DM_TM_INITIAL_MODE);
            }
            sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, s.row_count);
        }
    }

    std::string composed;
    if (entry_error && error != DM_TM_ERR_IN_PROGRESS)
        composed = compose(error, bad_scope, entry_mode, c.line);
    if (error != DM_TM_ERR_IN_PROGRESS) {
        s.in_progress = false;
        s.select_in_progress = false;
    }
    t = tm_current_transaction();
    if (error && t && !finished)
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
    int result;
    if (c.code == TM_CHANGE && !entry_error) {
        if (error) {
            std::string shown = code_text(error);
            sm_qui_msg((shown.empty() ? message_text(error) : shown).c_str());
        }
        result = error ? -1 : 0;
    } else if (!t) {
        result = entry_error ? -1 : finished ? finish_status : 0;
        std::string shown = finished ? finish_text : composed;
        int code = finished ? finish_msg : error;
        if (shown.empty() && code) {
            shown = code_text(code);
            if (shown.empty())
                shown = message_text(code);
            if (result == 0)
                result = code;
        }
        if (result && !shown.empty())
            sm_qui_msg(shown.c_str());
    } else if (c.code == TM_VAL_LINK || tm_item(TM_EMSG_USED)) {
        result = t->status;
    } else {
        int code = error ? error : t->msg;
        std::string shown = !composed.empty() ? composed : t->msg_text;
        if (shown.empty())
            shown = code_text(code);
        result = t->status;
        if (result && !shown.empty())
            sm_qui_msg(shown.c_str());
    }
    if (hook)
        hook(11, TM_DBG_EXIT, c.line.c_str());
    return result;
}
