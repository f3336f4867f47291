// WrdgateControlData: the data side of the word-processor control. It keeps the statement and
// select slots the application's scripts fill, the debug flag and log, and the container's
// window; MakeNewDoc (over ADO) and MakeNewDocODBC (over the controls' ODBC classes) make a
// word-processor document from a template, fill its [placeholders] from the first row of each
// statement, hand the rest to the template's macro "SetParameters" and leave the word processor
// open in front of the user. The Windows control holds one of these and forwards its dispatch
// members to it.
//
// Both makers return 0 on every path that returns. Failures the user must see go to a message
// box or the debug log; errors of the word processor (WpFault) and of the database classes
// (OdbcError) that the procedure does not catch leave the call: the control turns them into an
// automation error. Every object but the shown application is released on every path; the slots
// are only read.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/wrdgate/wp_dispatch.h"
#include "controls/wrdgate/wrd_services.h"
#include "controls/wrdgate/wrd_slots.h"

class OdbcSession;

class WrdgateControlData {
public:
    WrdgateControlData(WrdServices &services, WpDispatchFactory &word);

    // Dispatch members.
    int SqlInit(int sql_index, const std::string &sql_statement) { return statements_.set(sql_index, sql_statement); }
    int SqlAdd(int sql_index, const std::string &sql_statement) { return statements_.append(sql_index, sql_statement); }
    int SelectInit(int sql_index, const std::string &sql_statement) { return selects_.set(sql_index, sql_statement); }
    int SelectAdd(int sql_index, const std::string &sql_statement) { return selects_.append(sql_index, sql_statement); }
    void SetDebugMode(bool debug) { debug_ = debug; }
    long MakeNewDoc(const std::string &templates_fullpath, const std::string &document_fullpath,
                    const std::string &dsn_name, const std::string &update_sql, const std::string &user_name,
                    const std::string &password)
    {
        return wrd_make_new_doc(templates_fullpath, document_fullpath, dsn_name, update_sql, user_name, password);
    }
    long MakeNewDocODBC(const std::string &templates_fullpath, const std::string &document_fullpath,
                        const std::string &dsn_name, const std::string &update_sql, const std::string &user_name,
                        const std::string &password)
    {
        return wrd_make_new_doc_odbc(templates_fullpath, document_fullpath, dsn_name, update_sql, user_name,
                                     password);
    }

    // The module's own file: the debug log goes beside it.
    void set_module_path(const std::string &module_path);
    const std::string &log_path() const { return log_path_; }
    // One debug line, only while the debug flag is set; a line that cannot be written is dropped.
    void wrd_debug_log(const std::string &text);
    // Debug lines also go here (tests); the file is written all the same.
    std::function<void(const std::string &)> on_debug_line;

    // The container gives a client site (`site_given`) whose in-place site reports a window, or
    // has none (nullopt); without a site the window is kept.
    void wrd_on_set_client_site(bool site_given, std::optional<std::uint64_t> inplace_window);
    std::uint64_t container_window() const { return container_window_; }

    const WrdSlots &statement_slots() const { return statements_; }
    const WrdSlots &select_slots() const { return selects_; }
    bool debug() const { return debug_; }

private:
    struct WordObjects; // the word-processor objects of one call
    // The two roads to a document: over ADO, and over the controls' ODBC classes.
    long wrd_make_new_doc(const std::string &templates_fullpath, const std::string &document_fullpath,
                          const std::string &dsn_name, const std::string &update_sql, const std::string &user_name,
                          const std::string &password);
    long wrd_make_new_doc_odbc(const std::string &templates_fullpath, const std::string &document_fullpath,
                               const std::string &dsn_name, const std::string &update_sql,
                               const std::string &user_name, const std::string &password);
    std::string wrd_choose_template(const std::string &templates_fullpath);
    // Steps shared by both roads: application, new document, view, selection and search.
    // Null when the application cannot be created (the message box was shown).
    std::unique_ptr<WordObjects> wrd_open_document(const std::string &template_path);
    void wrd_replace_everywhere(WordObjects &word, const std::string &placeholder, const std::string &value);
    void wrd_finish(WordObjects &word, const std::string &ado_string, const std::string &update_sql,
                    const std::string &document_fullpath);
    void wrd_fill_odbc(WordObjects &word, OdbcSession &session);

    WrdServices &services_;
    WpDispatchFactory &word_;
    WrdSlots statements_;
    WrdSlots selects_;
    bool debug_ = false;
    std::uint64_t container_window_ = 0;
    std::string log_path_;
};
