// Errors of the controls' ODBC layer. A failed driver-manager call becomes an OdbcError holding
// every diagnostic record of its handle: the driver's message, then its state, native code and
// origin, as the user sees them in a message box and as the session keeps them as its last
// error. odbc_exception_text turns whatever a database operation threw into that one text.
#pragma once

#include <exception>
#include <string>

#include "controls/common/odbc_api.h"

// The class library's code of a column index outside the result.
constexpr int kOdbcFieldNotFound = 1026;

class OdbcError : public std::exception {
public:
    OdbcError(long code, std::string message, std::string state_text, std::string sqlstate)
        : code_(code), message_(std::move(message)), state_text_(std::move(state_text)),
          sqlstate_(std::move(sqlstate)), text_(message_.empty() ? state_text_ : message_ + state_text_)
    {
    }

    // The diagnostics of a handle after a call answered `code`.
    static OdbcError from_handle(SQLSMALLINT handle_type, SQLHANDLE handle, SQLRETURN code);
    // A column index outside 0..count-1.
    static OdbcError field_not_found(int index, int count);

    const char *what() const noexcept override { return text_.c_str(); }
    // The return code of the failed call, or a class-library code (kOdbcFieldNotFound).
    long code() const { return code_; }
    // The messages, one a line, without their origin ("[driver manager][driver]").
    const std::string &message() const { return message_; }
    // "State:S,Native:N,Origin:O" lines, one per diagnostic record.
    const std::string &state_text() const { return state_text_; }
    // The first record's SQLSTATE, empty when the driver gave none.
    const std::string &sqlstate() const { return sqlstate_; }
    // The message followed directly by the state text, or the state text alone.
    const std::string &text() const { return text_; }

private:
    long code_;
    std::string message_, state_text_, sqlstate_, text_;
};

// The text of the exception being handled: to be called inside a catch block. A database error
// gives its text, an exhausted allocator "Out-of-Memory.", another exception its own message
// (255 characters at most); anything else, or an empty text, "Errors occurred.".
std::string odbc_exception_text();
