// OdbcSession: one ODBC connection of a document control, opened from a connect text with fixed
// time-outs, the facts it learns of the DBMS, the text of its last failure, the recordsets it
// hands out, and the background fetch (odbc_fetch.cpp) that runs a list of statements and hands
// their rows to a window in paced batches.
//
// A fetch run hands each batch's records over with its message: the run keeps them until the
// window takes them (odbc_fetch_take), so no list is shared between the run and the window. A
// stop joins the run's thread: when it returns no run is active, nothing more is posted, and
// batches not yet taken are dropped; a message of a stopped run finds nothing to take.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/common/fetch_signals.h"
#include "controls/common/odbc_api.h"
#include "controls/common/odbc_recordset.h"
#include "controls/common/tree_item_record.h"

// The batch a message announces, as the window takes it.
struct FetchBatch {
    std::uint32_t run = 0;
    std::uint32_t first = 0;
    std::vector<std::unique_ptr<TreeItemRecord>> records;
    bool last = false;   // the run's final message
    bool failed = false; // the run ended by a database error: `error` holds its text
    std::string error;
};

// Whether a DBMS of this name switches catalogs with "use " (case ignored).
bool odbc_catalog_switching(const std::string &dbms_name);
// The statement that switches to a catalog: "use " and the name, bracketed (with "]" doubled)
// unless it is a plain name of letters, digits and "_", "$", "#", "@".
std::string odbc_use_statement(const std::string &catalog);

class OdbcSession {
public:
    static constexpr int kLoginTimeout = 15;
    static constexpr int kQueryTimeout = 30;
    static constexpr int kFirstBatchSize = 100;
    static constexpr int kBatchSize = 10;

    OdbcSession();
    ~OdbcSession();
    OdbcSession(const OdbcSession &) = delete;
    OdbcSession &operator=(const OdbcSession &) = delete;

    bool odbc_session_is_open() const { return dbc_ != SQL_NULL_HDBC; }
    // Connects without ever prompting: 1, or 0 with the reason as the last error.
    int odbc_session_open(const std::string &connect, const char *catalog);
    // A recordset on the connection with the session's batch size as rowset size; null when
    // the session is not open.
    std::unique_ptr<CRecordsetEx> odbc_session_new_recordset();
    void odbc_session_close_recordset();

    // Starts a run of the statements in the background and returns at once. The sink and the
    // event must outlive the run (odbc_fetch_stop ends it).
    void odbc_fetch_start(FetchSink *sink, PacingEvent *event, const std::vector<std::string> &statements);
    // Ends every run: on return no thread of this session runs and nothing more is posted.
    // Never to be called from the fetch thread.
    void odbc_fetch_stop();
    // The batch of a message, once: none when it belongs to a stopped run or was taken.
    std::optional<FetchBatch> odbc_fetch_take(const FetchMessage &message);
    // Whether a run's thread is still working (its last batch may still wait to be taken).
    bool odbc_fetch_running() const;

    std::string last_error() const;
    SQLHDBC connection() const { return dbc_; }
    int query_timeout() const { return query_timeout_; }
    bool catalog_switching() const { return catalog_switching_; }
    const std::string &dbms_name() const { return dbms_name_; }
    int batch_counter() const { return batch_counter_; }
    // Shown while open works (the wait cursor): called with true, then false on every path.
    void set_busy_cursor(std::function<void(bool)> busy) { busy_cursor_ = std::move(busy); }

private:
    struct FetchRun {
        std::uint32_t run = 0;
        FetchSink *sink = nullptr;
        PacingEvent *event = nullptr;
        std::vector<std::string> statements;
        std::shared_ptr<std::atomic<bool>> done;
    };
    struct Fetching; // one run's reading state

    void odbc_session_use_catalog(const std::string &catalog);
    void odbc_session_disconnect();
    void set_last_error(const std::string &text);
    void odbc_fetch_thread_run(const FetchRun &run);
    void odbc_fetch_read_statement(const FetchRun &run, const std::string &statement, Fetching &state);
    bool odbc_fetch_post_batch(const FetchRun &run, Fetching &state, bool last, bool failed,
                               const std::string &error);

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::unique_ptr<CRecordsetEx> recordset_; // used by the running fetch thread only
    int login_timeout_ = kLoginTimeout;
    int query_timeout_ = kQueryTimeout;
    bool catalog_switching_ = false;
    std::string dbms_name_;
    int first_batch_size_ = kFirstBatchSize;
    int batch_size_ = kBatchSize;
    std::atomic<int> batch_counter_{0};
    std::function<void(bool)> busy_cursor_;

    mutable std::mutex error_mutex_;
    std::string last_error_;

    std::atomic<bool> stop_{false};
    std::mutex run_mutex_; // held by a run from its start to its end
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> threads_;
    std::uint32_t run_serial_ = 0;
    mutable std::mutex handed_mutex_;
    std::deque<FetchBatch> handed_;
};
