// The recording engine of the database tests (see recording_engine.h).
#include "tests/support/recording_engine.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>

#include "dbms/engine/dm_engine_internal.h"

namespace recording {

namespace {

Engine engines[4];

// A support routine receives nothing but the request code, so the slot number is built into the
// function itself: support<2> always reaches engines[2].
template <int N> int support(int request) { return engines[N].answer(request); }
const DmSupportRoutine kRoutines[4] = {support<0>, support<1>, support<2>, support<3>};

// Requests whose req_arg is a text the engine reads.
const std::set<int> kTextArgument = {9, 10, 12, 13, 15, 17, 24, 40, 41, 47, 59, 64, 71, 72, 73, 83, 85, 86, 99, 100};

std::string name_or_dash(const char *text) { return text && *text ? text : "-"; }

} // namespace

Engine &Engine::slot(int index)
{
    // Written on every access because forget_all() resets each index to 0. An engine reached
    // without slot() after that would hand out the routine of slot 0.
    engines[index].index_ = index;
    return engines[index];
}

void Engine::forget_all()
{
    // A fresh Engine drops the script, log, setup and changed quiet set together; nothing is
    // unregistered from the database manager here.
    for (int i = 0; i < 4; i++)
        engines[i] = Engine();
}

DmSupportRoutine Engine::routine() const { return kRoutines[index_]; }

int Engine::register_as(const char *engine_name, const Setup &engine_setup, int flags,
                        const char *args)
{
    // Name and setup must be in place before dm_init, since answer() copies the setup into the
    // engine record on DM_REQ_INIT and puts the name before each log line.
    name = engine_name ? engine_name : "";
    setup = engine_setup;
    int status = dm_init(engine_name, routine(), flags, args);
    record = status == 0 ? dm_find_engine(engine_name) : nullptr;
    return status;
}

std::string Engine::take_log()
{
    std::string out;
    for (const std::string &line : log_)
        out += (out.empty() ? "" : "|") + line;
    log_.clear();
    return out;
}

DmConnection *Engine::connect(const char *conn_name)
{
    DmConnection *conn = dm_conn_create(record, conn_name);
    if (conn) {
        // Connected as a connect leaves it: with its default cursor.
        conn->flags |= DM_CONN_CONNECTED;
        // The flag and the count are set by hand, because no connect request passes through here.
        record->connected_count++;
        dm_default_cursor(conn);
    }
    return conn;
}

int Engine::answer(int request)
{
    DmEngine *e = dm_current_engine();
    std::string line = std::to_string(request);
    if (kTextArgument.count(request))
        line += " arg=" + name_or_dash(static_cast<const char *>(e->req_arg));
    if (request == DM_REQ_DECLARE_TRANS)
        line += " text=" + name_or_dash(e->req_text);
    if (e->cur_conn)
        line += " conn=" + std::string(e->cur_conn->name);
    if (e->cur_cursor)
        line += " cursor=" + std::string(e->cur_cursor->name);
    if (e->cur_trans)
        line += " trans=" + std::string(e->cur_trans->name);
    // Logged before any answer is applied, so the line shows the slots as they arrived. A quiet
    // request is missing from the log but is still answered from the script.
    if (!quiet.count(request))
        log_.push_back(name + ":" + line);

    if (request == DM_REQ_INIT) {
        record = e;
        args_seen.clear();
        for (int i = 0; i < e->arg_count; i++)
            args_seen.push_back(e->arg_vector[i]);
        e->caps = setup.caps;
        e->option_flags = setup.option_flags;
        for (int code : setup.unsupported)
            dm_set_keyword_supported(code, 0);
        e->private_size = setup.private_size;
        e->model_name = setup.model_name;
        e->trans_opt_count = setup.trans_opt_count;
        e->trans_opt_table = setup.trans_opt_table;
        e->sqlstate_occurs = setup.sqlstate_occurs;
        e->errcode_occurs = setup.errcode_occurs;
        e->max_cursors = 0x7fff;
    }
    // DM_REQ_INIT comes through here too, so a scripted answer can change the record after the
    // setup or make the request return another result.
    auto found = answers_.find(request);
    if (found == answers_.end() || found->second.empty())
        return 0;
    // A copy, because the stored answer may be erased just below while its fields are still
    // needed.
    Answer a = found->second.front();
    // Answers for one request are used in order. With times 2 the first request lowers it to 1,
    // the second to 0, which erases the entry and brings the next one forward. An entry with times
    // -1 is not counted down, so it stays in front and hides those scripted after it.
    if (a.times > 0 && --found->second.front().times == 0)
        found->second.erase(found->second.begin());
    if (a.row_count >= 0)
        e->row_count = a.row_count;
    if (!a.text_out.empty()) {
        e->req_text = static_cast<char *>(std::malloc(a.text_out.size() + 1));
        std::strcpy(e->req_text, a.text_out.c_str());
    }
    // set_arg_out decides, not the text, so that an empty text can be written as well.
    if (a.set_arg_out && e->req_arg)
        std::strcpy(static_cast<char *>(e->req_arg), a.arg_out.c_str());
    if (a.err_code != 0 || !a.err_text.empty()) {
        e->err_code = a.err_code;
        e->err_desc = a.err_desc;
        // The record owns its error text: the old one is freed and the new one comes from malloc
        // to match. All error fields are filled before dm_post_error is called.
        std::free(e->err_text);
        e->err_text = static_cast<char *>(std::malloc(a.err_text.size() + 1));
        std::strcpy(e->err_text, a.err_text.c_str());
        std::snprintf(e->sqlstate, sizeof e->sqlstate, "%s", a.sqlstate.empty() ? "00000" : a.sqlstate.c_str());
        dm_post_error();
    }
    if (a.warn_code != 0 || !a.warn_text.empty()) {
        e->warn_code = a.warn_code;
        std::free(e->warn_text);
        e->warn_text = static_cast<char *>(std::malloc(a.warn_text.size() + 1));
        std::strcpy(e->warn_text, a.warn_text.c_str());
        // The fields are filled once and posted repeatedly; with warnings 0 they are set but
        // nothing is posted.
        for (int i = 0; i < a.warnings; i++)
            dm_post_warning();
    }
    // The effect runs last, so it sees the slots already filled and may override them. The result
    // still comes from the copied answer.
    if (a.effect)
        a.effect(e);
    return a.result;
}

} // namespace recording
