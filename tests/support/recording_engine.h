// The recording engine: a database engine for tests. It registers under any name, writes one
// line per request it receives (the code, the request slots that request reads, and the
// current connection, cursor and transaction) and answers from a script per request code: a
// result, request slots out, engine errors and warnings to post, described columns and rows to
// deliver. A request without a script line answers 0 and changes nothing, as an engine that
// does not know it. Up to four engines can be registered at once (each has a support routine
// of its own, since the database manager refuses a routine twice).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vnt/dm.h"

namespace recording {

struct Answer {
    int result = 0;             // what the support routine answers
    int times = -1;             // how many requests it answers; -1 every one
    long err_code = 0;          // posted as the engine's error when err_code or err_text is set
    int err_desc = -1;
    std::string err_text;
    std::string sqlstate;       // the error's SQLSTATE; empty: "00000"
    long warn_code = 0;         // posted as a warning when set
    std::string warn_text;
    int warnings = 1;           // how many times the warning is posted
    long row_count = -1;        // set when not negative
    std::string text_out;       // req_text (a copy the database manager may free) when set
    std::string arg_out;        // written into the req_arg text buffer when set
    bool set_arg_out = false;
    std::function<void(DmEngine *)> effect; // anything else
};

// What request 0 sets in the engine record.
struct Setup {
    int caps = 0;
    int option_flags = 0;
    std::vector<int> unsupported;  // keyword codes whose support bit is cleared
    int private_size = 0;
    const char *model_name = nullptr;
    int trans_opt_count = 0;
    const DmOptionName *trans_opt_table = nullptr;
    int sqlstate_occurs = 1;
    int errcode_occurs = 1;
};

class Engine {
public:
    // The engine of slot 0-3 (its support routine is fixed per slot).
    static Engine &slot(int index);
    static void forget_all();
    // Registers the slot's engine under the name; dm_init's answer.
    int register_as(const char *name, const Setup &setup = Setup(), int flags = 0,
                    const char *args = nullptr);
    DmSupportRoutine routine() const;

    void script(int request, const Answer &answer) { answers_[request].push_back(answer); }
    void clear_script() { answers_.clear(); }
    // The lines written since the last take, joined with "|".
    std::string take_log();
    const std::vector<std::string> &log() const { return log_; }
    // A connected connection (the connection statements make them in a running system).
    DmConnection *connect(const char *name = nullptr);

    DmEngine *record = nullptr;
    std::string name;
    Setup setup;
    std::vector<std::string> args_seen;
    // Requests left out of the log: the procedure-return question every statement ends with,
    // and the return-value count every execution asks.
    std::set<int> quiet = {DM_REQ_PROC_RETURN, DM_REQ_RETURN_COUNT};

    int answer(int request);

private:
    int index_ = 0;
    std::map<int, std::vector<Answer>> answers_;
    std::vector<std::string> log_;
};

} // namespace recording
