// The background fetch: one thread per run reads the statements in order and hands the rows,
// one TreeItemRecord per folder row, to the window in batches. The first message carries no
// rows and comes as soon as a statement with rows has opened; then one batch of up to 100
// rows, then batches of up to 10; the last message carries the rest. After each message the
// run waits for the window's pacing event (or the stop flag), so it never reads far ahead.
//
// A run that fails still ends with a message, marked as failed and carrying the error and the
// rows read before it: the window clears its waiting state and shows the error. A stopped run
// posts nothing more; a run whose window is gone ends at once.
#include <chrono>
#include <cstdlib>

#include "controls/common/odbc_errors.h"
#include "controls/common/odbc_session.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Fetch threads run below normal priority, so that the window keeps up with them.
void lower_thread_priority()
{
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(SYS_gettid)
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, thread, getpriority(PRIO_PROCESS, thread) + 1);
#endif
}

} // namespace

struct OdbcSession::Fetching {
    int limit = 0;       // rows of the batch being read: 0, then 100, then 10
    std::uint32_t posted = 0;
    std::vector<std::unique_ptr<TreeItemRecord>> batch;
    std::string last_code; // code of the last record handed over in this run
    bool have_last = false;
    bool ended = false;    // the window is gone or a message could not be posted
};

void OdbcSession::odbc_fetch_start(FetchSink *sink, PacingEvent *event, const std::vector<std::string> &statements)
{
    // Threads of runs that have ended are joined here; one still running keeps the run lock,
    // and the new run waits for it.
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->second->load()) {
            it->first.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
    FetchRun run;
    run.run = ++run_serial_ ? run_serial_ : ++run_serial_;
    run.sink = sink;
    run.event = event;
    run.statements = statements;
    run.done = std::make_shared<std::atomic<bool>>(false);
    auto done = run.done;
    threads_.emplace_back(std::thread([this, run = std::move(run)] {
        odbc_fetch_thread_run(run);
        run.done->store(true);
    }), done);
}

void OdbcSession::odbc_fetch_stop()
{
    stop_ = true;
    for (auto &thread : threads_)
        thread.first.join();
    threads_.clear();
    {
        std::lock_guard<std::mutex> hold(handed_mutex_);
        handed_.clear();
    }
    stop_ = false;
}

bool OdbcSession::odbc_fetch_running() const
{
    for (const auto &thread : threads_)
        if (!thread.second->load())
            return true;
    return false;
}

std::optional<FetchBatch> OdbcSession::odbc_fetch_take(const FetchMessage &message)
{
    std::lock_guard<std::mutex> hold(handed_mutex_);
    for (auto it = handed_.begin(); it != handed_.end(); ++it) {
        // The message holds the low 24 bits of the first index.
        if (it->run == message.run && (it->first & 0xFFFFFFu) == message.first &&
            it->records.size() == message.count) {
            FetchBatch batch = std::move(*it);
            handed_.erase(it);
            return batch;
        }
    }
    return std::nullopt;
}

void OdbcSession::odbc_fetch_thread_run(const FetchRun &run)
{
    lower_thread_priority();
    std::lock_guard<std::mutex> hold(run_mutex_);
    batch_counter_ = 0;
    set_last_error(std::string());
    Fetching state;
    try {
        odbc_session_close_recordset();
        if (!recordset_)
            throw OdbcError(SQL_ERROR, "The session is not connected to a database.\n", std::string(), std::string());
        for (const std::string &statement : run.statements) {
            if (stop_ || state.ended)
                break;
            if (statement.empty())
                continue;
            odbc_fetch_read_statement(run, statement, state);
            if (state.ended)
                return;
        }
        if (!stop_)
            odbc_fetch_post_batch(run, state, true, false, std::string());
    } catch (...) {
        const std::string text = odbc_exception_text();
        set_last_error(text);
        try {
            odbc_session_close_recordset();
        } catch (...) {
        }
        if (!stop_ && !state.ended && run.sink->alive())
            odbc_fetch_post_batch(run, state, true, true, text);
    }
}

// One statement's rows, batch after batch, while the run is not stopped.
void OdbcSession::odbc_fetch_read_statement(const FetchRun &run, const std::string &statement, Fetching &state)
{
    CRecordsetEx &rs = *recordset_;
    if (!rs.Open(CRecordsetEx::kForwardOnly, statement, CRecordsetEx::kExecuteDirect))
        return;
    if (stop_ || rs.IsEOF() || rs.GetODBCFieldCount() == 0) {
        odbc_session_close_recordset();
        return;
    }
    std::string column0, column3;
    while (!rs.IsEOF() && !stop_) {
        while (!rs.IsEOF() && static_cast<int>(state.batch.size()) < state.limit && !stop_) {
            auto record = std::make_unique<TreeItemRecord>();
            rs.odbc_recordset_get_text(0, column0);
            rs.odbc_recordset_get_text(1, record->code);
            rs.odbc_recordset_get_text(2, record->label);
            rs.odbc_recordset_get_text(3, column3);
            // Rows of one folder come together: only the first of them makes a record.
            if (!state.have_last || state.last_code != record->code) {
                record->has_children = column3 != "1";
                record->number = std::atoi(column0.c_str());
                record->index = static_cast<int>(state.posted + state.batch.size());
                state.last_code = record->code;
                state.have_last = true;
                state.batch.push_back(std::move(record));
            }
            rs.MoveNext();
        }
        if (!run.sink->alive()) {
            state.ended = true;
            odbc_session_close_recordset();
            return;
        }
        if (static_cast<int>(state.batch.size()) == state.limit && !stop_) {
            if (!odbc_fetch_post_batch(run, state, false, false, std::string()))
                return;
            const int counter = ++batch_counter_;
            if (counter == 1)
                state.limit = first_batch_size_;
            else if (counter == 2)
                state.limit = batch_size_;
        }
    }
    odbc_session_close_recordset();
}

// Hands the batch over, posts its message, then waits for the window: every 10 ms the stop flag
// is looked at, between waits of up to 10 ms for the pacing event.
bool OdbcSession::odbc_fetch_post_batch(const FetchRun &run, Fetching &state, bool last, bool failed,
                                        const std::string &error)
{
    FetchMessage message;
    message.run = run.run;
    message.first = state.posted;
    message.count = static_cast<std::uint32_t>(state.batch.size());
    {
        FetchBatch batch;
        batch.run = run.run;
        batch.first = state.posted;
        batch.records = std::move(state.batch);
        batch.last = last;
        batch.failed = failed;
        batch.error = error;
        std::lock_guard<std::mutex> hold(handed_mutex_);
        handed_.push_back(std::move(batch));
    }
    state.batch.clear();
    state.posted += message.count;
    if (!run.sink->post(message)) {
        state.ended = true;
        return false;
    }
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (stop_)
            break;
        if (run.event->wait(10))
            break;
    }
    return true;
}
