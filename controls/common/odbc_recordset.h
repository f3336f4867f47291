// CRecordsetEx: one SQL text run forward-only on a session's connection, its result columns
// found at run time and every value given as text. Written straight on the driver manager: a
// statement handle, SQLExecDirect, SQLDescribeCol, then rows one SQLFetch at a time, each column
// read with SQLGetData (which a block cursor would allow only with SQL_GD_BLOCK). Failures throw
// OdbcError; an Open that throws leaves the recordset closed.
#pragma once

#include <string>
#include <vector>

#include "controls/common/odbc_api.h"

class OdbcSession;

// One result column as the driver describes it. Sizes are the driver manager's own (64-bit).
struct OdbcColumnInfo {
    std::string name; // cut at 256 characters
    SQLSMALLINT type = 0;
    SQLULEN precision = 0;
    SQLSMALLINT scale = 0;
    SQLSMALLINT nullability = 0;
};

// The first read of a column as text uses a buffer sized by its type (the terminating zero
// included); what does not fit is read afterwards. Long types start with the zero alone.
SQLLEN odbc_text_buffer_length(const OdbcColumnInfo &column);

class CRecordsetEx {
public:
    static constexpr int kForwardOnly = 2;
    static constexpr unsigned kExecuteDirect = 0x2000;

    // A recordset on the session's connection, with the base's rowset size of 1.
    explicit CRecordsetEx(OdbcSession &session);
    virtual ~CRecordsetEx();
    CRecordsetEx(const CRecordsetEx &) = delete;
    CRecordsetEx &operator=(const CRecordsetEx &) = delete;

    // Runs the text and reads the first row: 1, or 0 when no statement handle could be made.
    // `parameters` are bound, in order, to the text's "?" markers as character values.
    int Open(int open_type, const std::string &sql, unsigned options,
             const std::vector<std::string> *parameters = nullptr);
    // The value of a column of the current row (counting from 0) as text: "" for NULL, binary
    // values as "0x" and their bytes in hexadecimal. Nothing happens without result columns.
    void odbc_recordset_get_text(int index, std::string &out);
    std::string odbc_recordset_get_text(int index);
    void MoveNext();
    bool IsEOF() const { return eof_; }
    bool IsBOF() const { return bof_; }
    bool IsOpen() const { return stmt_ != SQL_NULL_HSTMT; }
    void Close();
    short GetODBCFieldCount() const { return static_cast<short>(columns_.size()); }
    const std::vector<OdbcColumnInfo> &columns() const { return columns_; }
    void SetRowsetSize(SQLULEN rows) { rowset_size_ = rows; }
    SQLULEN GetRowsetSize() const { return rowset_size_; }
    const std::string &sql() const { return sql_; }
    // Throws the database error of a failed call on `stmt`, or on the recordset's own handle.
    [[noreturn]] void odbc_recordset_throw_error(SQLRETURN code, SQLHSTMT stmt = SQL_NULL_HSTMT);

private:
    void odbc_recordset_bind_columns();
    SQLRETURN get_data(int column, SQLSMALLINT c_type, void *buffer, SQLLEN length, SQLLEN *indicator);
    void read_binary(int column, std::string &out);

    SQLHDBC dbc_;
    int query_timeout_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    int open_type_ = kForwardOnly;
    unsigned options_ = 0;
    std::string sql_;
    std::vector<std::string> parameters_; // kept bound until the recordset closes
    std::vector<SQLLEN> parameter_lengths_;
    std::vector<OdbcColumnInfo> columns_;
    SQLULEN rowset_size_ = 1;
    bool eof_ = true;
    bool bof_ = true;
};
