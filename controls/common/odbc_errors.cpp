// Diagnostic records of a failed ODBC call, collected into one OdbcError, and the texts of
// everything else a database operation may throw.
#include "controls/common/odbc_errors.h"

#include <cstdio>
#include <new>

// Gathers the diagnostic records of an ODBC handle into one OdbcError, and turns whatever
// exception is being handled into a single text for the user. Messages and state lines are
// collected separately, so the user reads the messages first and the technical details after them.
OdbcError OdbcError::from_handle(SQLSMALLINT handle_type, SQLHANDLE handle, SQLRETURN code)
{
    std::string messages, states, first_state;
    // Records count from 1, and the loop ends early when the driver manager has no further one. A
    // null handle skips the loop and gives an error with empty texts.
    for (SQLSMALLINT record = 1; handle && record <= 16; record++) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handle_type, handle, record, state, &native, text,
                                     static_cast<SQLSMALLINT>(sizeof text), &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        // The origin is the bracketed names the message starts with.
        std::string message(reinterpret_cast<char *>(text));
        size_t origin_end = 0;
        // "[A][B]Login failed" splits into the origin "[A][B]" and the message "Login failed"; a
        // "[" without its "]" stays in the message.
        while (origin_end < message.size() && message[origin_end] == '[') {
            size_t close = message.find(']', origin_end);
            if (close == std::string::npos)
                break;
            origin_end = close + 1;
        }
        const std::string origin = message.substr(0, origin_end);
        message.erase(0, origin_end);
        if (first_state.empty())
            first_state = reinterpret_cast<char *>(state);
        if (!message.empty())
            messages += message + "\n";
        char line[64];
        std::snprintf(line, sizeof line, ",Native:%ld,Origin:", static_cast<long>(native));
        states += "State:" + std::string(reinterpret_cast<char *>(state)) + line + origin + "\n";
    }
    return OdbcError(code, messages, states, first_state);
}

OdbcError OdbcError::field_not_found(int index, int count)
{
    return OdbcError(kOdbcFieldNotFound,
                     "Field not found: column " + std::to_string(index) + " of a result of " +
                         std::to_string(count) + " columns (counting from 0).\n",
                     std::string(), std::string());
}

std::string odbc_exception_text()
{
    std::string text;
    try {
        // Rethrows the current exception so that the handlers below can sort it by type; with none
        // being handled this ends the program through std::terminate. OdbcError and std::bad_alloc
        // must come before std::exception, their base class.
        throw;
    } catch (const OdbcError &e) {
        text = e.text();
    } catch (const std::bad_alloc &) {
        text = "Out-of-Memory.";
    } catch (const std::exception &e) {
        text = std::string(e.what()).substr(0, 255);
    } catch (...) {
    }
    return text.empty() ? "Errors occurred." : text;
}
