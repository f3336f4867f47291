// MakeNewDoc and MakeNewDocODBC: a document from a template, its placeholders filled from the
// first row of each statement slot, over ADO or over the controls' ODBC classes.
#include <memory>

#include "controls/common/odbc_session.h"
#include "controls/wrdgate/wrd_connect.h"
#include "controls/wrdgate/wrd_internal.h"

// Makes a document over one of two database roads. Each road settles the template and the
// connection before it starts Word, so a cancelled choice or a refused connection leaves no
// application behind. Every non-empty statement slot is then run, and the first row's trimmed
// values replace the bracketed names throughout the document. The ADO road takes the names from
// the result's fields, the ODBC road from the select slot of the same index. Both end in
// wrd_finish, which hands over to the template's macro.
long WrdgateControlData::wrd_make_new_doc(const std::string &templates_fullpath,
                                          const std::string &document_fullpath, const std::string &dsn_name,
                                          const std::string &update_sql, const std::string &user_name,
                                          const std::string &password)
{
    const std::string template_path = wrd_choose_template(templates_fullpath);
    if (template_path.empty())
        return 0;
    const std::string ado_string = wrd_ado_connection_string(dsn_name, user_name, password);
    wrd_debug_log("Connect database: " + wrd_ado_debug_string(dsn_name, user_name));
    // Declared in this order so that the recordset is destroyed before its connection.
    std::unique_ptr<WrdAdoConnection> connection;
    std::unique_ptr<WrdAdoRecordset> recordset;
    try {
        connection = services_.ado_connect(ado_string);
        recordset = connection->new_recordset();
    } catch (const WrdAdoError &error) {
        wrd_debug_log(std::string("Failed to connect database") + error.what());
        services_.message_box(error.what());
        return 0;
    }
    std::unique_ptr<WordObjects> word = wrd_open_document(template_path);
    if (!word)
        return 0;
    try {
        // Slot order can show in the result: a value that itself contains a bracketed name is open
        // to replacement by a later field or statement.
        for (size_t slot = 0; slot < statements_.size(); slot++) {
            const std::string statement = statements_.at(slot);
            if (statement.empty())
                continue;
            wrd_debug_log("Process SQL: " + statement);
            recordset->open(statement);
            // Without a row the placeholders stay in the document as they are.
            if (!recordset->at_end())
                for (long field = 0; field < recordset->field_count(); field++)
                    wrd_replace_everywhere(*word, "[" + recordset->field_name(field) + "]",
                                           wrd_trim(recordset->field_text(field)));
            // Closed with or without a row, because the one recordset is opened again for the next
            // statement.
            recordset->close();
        }
    } catch (const WrdAdoError &error) {
        wrd_debug_log(std::string("Quit by exception") + error.what());
        // Quit needs the application's reference, so it comes before the reset. The message box
        // comes last, when the unfinished document's objects are already released.
        wp_app_quit(*word->app);
        word.reset();
        services_.message_box(error.what());
        return 0;
    }
    wrd_finish(*word, ado_string, update_sql, document_fullpath);
    // The document is already with the user at this point, so a failure to close changes nothing
    // and is dropped.
    try {
        connection->close();
    } catch (const WrdAdoError &) {
    }
    return 0;
}

void WrdgateControlData::wrd_fill_odbc(WordObjects &word, OdbcSession &session)
{
    // Reused for each slot; wrd_split_columns clears it first, so no names carry over from the
    // statement before.
    std::vector<std::string> names;
    for (size_t slot = 0; slot < statements_.size(); slot++) {
        const std::string statement = statements_.at(slot);
        if (statement.empty())
            continue;
        wrd_debug_log("Process SQL: " + statement);
        // A statement without a select slot of its own names no placeholders.
        wrd_split_columns(selects_.at(slot), names);
        // Made anew for each statement, so its destructor also ends the turns in which Open fails
        // or no row comes and Close is not reached.
        CRecordsetEx recordset(session);
        // The tests run from left to right: columns and end of data are asked about only after a
        // successful open. A statement that yields no columns is still executed, but fills
        // nothing.
        if (recordset.Open(CRecordsetEx::kForwardOnly, statement, CRecordsetEx::kExecuteDirect) == 1 &&
            recordset.GetODBCFieldCount() > 0 && !recordset.IsEOF()) {
            // Pairs by position and ignores the result's own column names: with the select slot
            // "id, name", column 0 fills "[id]" and column 1 fills "[name]".
            for (size_t k = 0; k < names.size(); k++)
                wrd_replace_everywhere(word, "[" + names[k] + "]",
                                       wrd_trim(recordset.odbc_recordset_get_text(static_cast<int>(k))));
            recordset.Close();
        }
    }
}

long WrdgateControlData::wrd_make_new_doc_odbc(const std::string &templates_fullpath,
                                               const std::string &document_fullpath, const std::string &dsn_name,
                                               const std::string &update_sql, const std::string &user_name,
                                               const std::string &password)
{
    wrd_debug_log("Call MakeNewDocODBC: " + templates_fullpath + " " + document_fullpath + " " + dsn_name + " " +
                  update_sql);
    const std::string template_path = wrd_choose_template(templates_fullpath);
    if (template_path.empty())
        return 0;
    // Needed on this road too, although the data comes over ODBC: the template's macro is given
    // the ADO string.
    const std::string ado_string = wrd_ado_connection_string(dsn_name, user_name, password);
    wrd_debug_log("Connect database: " + wrd_ado_debug_string(dsn_name, user_name));
    OdbcSession session;
    // Success is exactly 1. A failure is only logged here, whereas the ADO road also shows a
    // message box.
    if (session.odbc_session_open(wrd_odbc_connect_string(dsn_name, user_name, password), "") != 1) {
        wrd_debug_log("Can't connect to database");
        return 0;
    }
    // Made after the session, so on every way out the word processor's objects are released before
    // the session is destroyed.
    std::unique_ptr<WordObjects> word = wrd_open_document(template_path);
    if (!word)
        return 0;
    wrd_fill_odbc(*word, session);
    wrd_finish(*word, ado_string, update_sql, document_fullpath);
    return 0;
}
