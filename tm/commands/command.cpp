// The command line of the transaction manager: its word, table view and scope, the mode gate,
// the mode's return after a failure and the result with its message.
#include "tm/commands/command_parts.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "manager/windows/window_stack.h"
#include "manager/windows/zoom.h"
#include "tm/errors/tm_errors.h"
#include "tm/props/tm_props.h"
#include "tm/walks/tm_walks.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_messages.h"

namespace {

constexpr const char *kCaller = "tm: sm_tm_command";
// Upper limit on the text compose() builds, blanks between its parts included.
constexpr std::size_t kMessageMax = 250;

struct Word {
    const char *name;
    int code;
};

// Names must be upper case, because lookup() raises just the typed word, not the table's entry. A
// code of 0 could not be told from "not found".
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

// Indexed by the mode number in compose(), so the order of the names must follow the numbering of
// the modes.
constexpr const char *kModeNames[] = {"INITIAL_MODE", "NEW_MODE", "VIEW_MODE", "UPDATE_OLD_OCC_MODE",
                                      "UPDATE_MODE"};

// Matches whole words in any letter case; "select" finds SELECT, "sel" finds nothing. The answer 0
// means no match, which both callers treat as an error.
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

std::string message_text(int number)
{
    std::string text = tm_msg_text(number);
    return text;
}

// A null text becomes an empty string, which the callers take as the sign to fall back on another
// text or show none.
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
    // Modes 3 and 5 fall outside this list and are refused with the mode error.
    case TM_SELECT: case TM_VIEW: case TM_CLOSE: case TM_CLEAR: case TM_FORCE_CLOSE:
        ok = mode == 0 || mode == 1 || mode == 2 || mode == 4;
        break;
    case TM_SAVE: ok = mode == 1 || mode == 4; break;
    // NEW for the whole tree passes in any mode; with a table view named it needs mode 1.
    case TM_NEW: ok = !named || mode == 1; break;
    case TM_FETCH: ok = mode == 2 || mode == 4; break;
    case TM_COPY_FOR_UPDATE: case TM_COPY_FOR_VIEW:
        // The two COPY_FOR commands take no table view. Naming one is reported as a bad command,
        // not as a wrong mode.
        if (named)
            return DM_TM_ERR_CMD;
        break;
    default:
        if (tm_is_continue(code))
            ok = mode == 2 || mode == 4 || (mode == 1 && named);
        break;
    }
    return ok ? 0 : DM_TM_ERR_MODE;
}

// The root becomes the current table view without a link, for the whole tree below it.
int name_and_scope(TmCommandLine &c, bool *bad_scope)
{
    // Needs a current transaction. The caller has already stored the root and
    // TM_SCOPE_FETCH_SIMPLE as defaults, so a line with nothing after the command word returns 0
    // and keeps both.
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
    // A table view of the screen may have no record yet. get_tv is called for it first, because
    // storing TM_TV_NAME for a name without a record would leave no table view current.
    if (!tm_find_view(name.c_str()) && tm_find_view_object(name.c_str(), t->screen))
        get_tv(name.c_str());
    if (!tm_find_view(name.c_str())) {
        sm_tm_msg_error(kCaller, DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    sm_tm_curinfo_store(TM_TV_NAME, name.c_str(), 0);
    t->command_root = name;
    if (end != std::string::npos) {
        // Everything after the blank that ends the name is looked up as one word: "visit tv_only"
        // gives the name "visit" and the scope TM_SCOPE_TV_ONLY. An extra blank before or after
        // the scope makes the lookup fail.
        int scope = lookup(kScopes, c.rest.substr(end + 1));
        if (!scope) {
            *bad_scope = true;
            sm_tm_msg_error(kCaller, DM_BAD_ARGS);
            return DM_TM_ERR_ARGS;
        }
        t->at_or_below = scope;
    }
    // A TM_LINK value of 0 stands for a server link, so this case is a table view that belongs to
    // its parent's server view.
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
        // A mode without a name, such as 5, gives an empty prefix, and the message then starts
        // with a blank.
        prefix = mode >= 0 && mode <= TM_UPDATE_MODE ? kModeNames[mode] : "";
        text = message_text(DM_TM_CMD_MODE);
        break;
    case DM_TM_ERR_CMD: text = message_text(DM_TM_NO_SUCH_CMD); break;
    // Other errors get no composed text; the caller then looks for the text of the error code.
    default: return "";
    }
    std::string head = prefix + " " + text + " ";
    // The message has priority over the command line. With a head of 240 characters, 10 of the
    // line are kept; a head of 250 or more is cut to 250 and the line is dropped.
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

namespace {

// A command that starts while a zoomed array is shown runs on the array's own screen; the zoom
// windows come back afterwards.
class ZoomStepOut {
public:
    // Remembers whether a step out took place, so that the destructor unwinds just what this
    // object did.
    ZoomStepOut() : stepped_(sm_zoom_step_out() == 1) {}
    ~ZoomStepOut()
    {
        if (stepped_)
            sm_zoom_unwind();
    }
    ZoomStepOut(const ZoomStepOut &) = delete;
    ZoomStepOut &operator=(const ZoomStepOut &) = delete;

private:
    bool stepped_;
};

} // namespace

extern "C" int sm_tm_command(const char *text)
{
    if (!sm_cur_screen)
        return -1;
    tm_command_state().validate_sv = false;
    // Has to come before the current screen is compared with the transaction's. The destructor
    // runs on every return below, after the message and the exit hook.
    ZoomStepOut zoom;
    // Run from a screen's entry or exit processing, the command sees the local data block's
    // values in the screen's fields, which are copied in only when that processing ends.
    if (sm_cur_screen && (sm_cur_screen->flags & SCR_IN_ENTRY_EXIT))
        sm_allget(0);
    TmCommandState &s = tm_command_state();
    TmCommandLine c;
    c.line = text ? text : "";
    TmDebugHook hook = tm_debug_hook();
    if (hook)
        hook(11, TM_DBG_ENTER, c.line.c_str());
    // Tested before the state is reset below, since that reset would wipe the running command's
    // own state, this flag included.
    if (s.in_progress) {
        // A handler of the running command may not start another; the running one fails.
        sm_tm_msg_error(kCaller, DM_TM_IN_PROGRESS);
        // A proposed status is taken just while the status is 0, so an earlier failure of the
        // running command, say 7, stays and is what this call returns.
        if (tm_current_transaction())
            sm_tm_iset(TM_PROPOSE_STATUS, -1);
        if (hook)
            hook(11, TM_DBG_EXIT, c.line.c_str());
        return tm_item(TM_STATUS);
    }
    // These two settings outlive the command; the rest of the state starts afresh.
    int clear_no_select = s.clear_no_select, clear_fast = s.clear_fast;
    s = TmCommandState();
    s.clear_no_select = clear_no_select;
    s.clear_fast = clear_fast;

    std::size_t at = c.line.find_first_not_of(' ');
    std::size_t end = at;
    // On a blank line both positions are npos, so the loop does not run and the word stays empty.
    while (end < c.line.size() && (std::isalnum(static_cast<unsigned char>(c.line[end])) || c.line[end] == '_'))
        ++end;
    std::string word = at == std::string::npos ? "" : c.line.substr(at, std::min<std::size_t>(end - at, 31));
    c.code = word.empty() ? 0 : lookup(kCommands, word);
    // One blank after the word is dropped: "select visit tv_only" leaves "visit tv_only".
    if (at != std::string::npos)
        c.rest = c.line.substr(end < c.line.size() && c.line[end] == ' ' ? end + 1 : end);

    // Stays true until the command has passed all checks. It decides later whether compose()
    // supplies the message and which result is returned without a transaction.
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
        // START and CHANGE choose the transaction themselves, so they skip the checks that need
        // one.
        if (c.code != TM_START && c.code != TM_CHANGE) {
            if (!t) {
                sm_tm_msg_error(kCaller, DM_TM_NO_TRANSACTION);
                error = DM_TM_ERR_NO_TRANSACTION;
            } else if (t->screen != sm_cur_screen) {
                sm_tm_msg_error(kCaller, DM_TM_WRONG_FORM);
                error = DM_TM_ERR_WRONG_FORM;
            } else {
                // The status and message text keep the first value proposed, so those of the
                // previous command must be cleared before this one can report its own.
                t->status = 0;
                t->msg = 0;
                t->msg_text.clear();
                sm_tm_curinfo_store(TM_EMSG_USED, nullptr, 0);
                t->command_parm = c.line;
                // Defaults for a command without a name; name_and_scope() overrides them when the
                // line gives a table view or scope.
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
                // Done after current_command was stored, which therefore still holds TM_SELECT
                // while c.code runs as TM_VIEW.
                if (!error && c.code == TM_SELECT && t->mode == TM_VIEW_MODE && c.named)
                    c.code = TM_VIEW;
            }
        }
    }
    if (!error) {
        entry_error = false;
        s.in_progress = true;
        if (c.code == TM_START) {
            error = tm_command_start(c);
        } else if (c.code == TM_CHANGE) {
            // The whole rest of the line is the transaction name, blanks included.
            std::string name = c.rest;
            if (name.empty())
                sm_tm_msg_error(kCaller, DM_NO_NAME);
            TmTransaction *found = name.empty() ? nullptr : sm_tm_find_transaction(name.c_str());
            if (!found) {
                error = DM_TM_ERR_NO_TRANSACTION;
            } else {
                // The found transaction stays current even when the styles of its mode fail to
                // apply.
                tm_set_current_transaction(found);
                found->command_root = found->root;
                error = sm_tm_modalities_check(tm_apply_mode_styles(found->mode));
            }
        } else {
            error = tm_command_body(c, &finish_status, &finish_msg, &finish_text);
            finished = c.code == TM_FINISH;
        }
        // Read again, as the command may have started, changed or ended the current transaction.
        t = tm_current_transaction();
        if (t && !finished) {
            bool failed = error || t->status;
            // The mode falls back to the initial one just when this command changed it; a failure
            // that left the mode alone keeps it. If the fallback fails too, its result replaces
            // the error.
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
    // Turns an error into a nonzero status for the result below: a status of 0 becomes -1, while
    // one of 7 stays 7.
    if (error && t && !finished)
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
    int result;
    if (c.code == TM_CHANGE && !entry_error) {
        if (error) {
            std::string shown = code_text(error);
            sm_qui_msg((shown.empty() ? message_text(error) : shown).c_str());
        }
        // CHANGE answers by its own error and not by the status of the transaction it made
        // current.
        result = error ? -1 : 0;
    } else if (!t) {
        // Without a transaction there is no status to read, so a finished command answers with
        // what tm_command_body() handed back.
        result = entry_error ? -1 : finished ? finish_status : 0;
        std::string shown = finished ? finish_text : composed;
        int code = finished ? finish_msg : error;
        if (shown.empty() && code) {
            shown = code_text(code);
            if (shown.empty())
                shown = message_text(code);
            // A command that got past the checks, such as a failed START, would otherwise answer
            // 0; the error code itself becomes the result.
            if (result == 0)
                result = code;
        }
        if (result && !shown.empty())
            sm_qui_msg(shown.c_str());
    } else if (c.code == TM_VAL_LINK || tm_item(TM_EMSG_USED)) {
        // No message is shown here; the caller gets the status alone.
        result = t->status;
    } else {
        int code = error ? error : t->msg;
        // Order of preference: the text composed for a refused command, the first text proposed
        // while it ran, then the text of the code. It is shown just when the status is nonzero.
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
