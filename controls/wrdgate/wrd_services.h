// What the word-processor control asks of the platform besides the word processor: message
// boxes, the file system's answer whether a template path is a file, the template dialog, and
// ADO's Connection and Recordset. The Windows control gives their Win32 and COM forms;
// wrd_services_memory.h records and scripts them for tests and hosts without windows.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

// An ADO error: its description, which the control shows and logs.
class WrdAdoError : public std::runtime_error {
public:
    explicit WrdAdoError(const std::string &description) : std::runtime_error(description) {}
};

// A Recordset on the connection it was made for; every failure throws WrdAdoError.
class WrdAdoRecordset {
public:
    virtual ~WrdAdoRecordset() = default;
    // Static cursor, optimistic locks, on the active connection.
    virtual void open(const std::string &sql) = 0;
    virtual bool at_end() = 0;
    virtual long field_count() = 0;
    virtual std::string field_name(long index) = 0;
    // The value as text; a value that converts to no text (NULL) throws.
    virtual std::string field_text(long index) = 0;
    virtual void close() = 0;
};

// A Connection made and opened on a connection string; failures throw WrdAdoError.
class WrdAdoConnection {
public:
    virtual ~WrdAdoConnection() = default;
    // A Recordset whose active connection is this one.
    virtual std::unique_ptr<WrdAdoRecordset> new_recordset() = 0;
    virtual void close() = 0;
};

class WrdServices {
public:
    virtual ~WrdServices() = default;
    // An application message box with OK and the module's caption.
    virtual void message_box(const std::string &text) = 0;
    // Whether the path names an existing file that is not a folder.
    virtual bool is_file(const std::string &path) = 0;
    // The template dialog on a folder, modal: the chosen name, "" when cancelled.
    virtual std::string choose_template(const std::string &folder) = 0;
    // ADO's Connection, created and opened; throws WrdAdoError.
    virtual std::unique_ptr<WrdAdoConnection> ado_connect(const std::string &connection_string) = 0;
};
