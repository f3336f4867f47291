// The stand-in ADO (vntado.dll): an in-process server registered under ADO's class ids for the
// Connection and the Recordset in the test prefixes, so that the word-processor control's ADO road
// runs end to end where the platform's ADO cannot connect. It answers the vtable slots the
// control calls (platform/ado/ado_interfaces.h), as ADO does over its provider for ODBC: the
// connection string read into an ODBC connect string (ado_connect.h), statements executed through
// the driver manager, the current row's values as VARIANTs, every failure an HRESULT with ADO's
// error object (IErrorInfo) carrying the description: the driver's own text, or ADO's for its own
// errors. Slots the control never calls answer E_NOTIMPL; the dispatch side answers nothing.
//
// VNT_ADO_JOURNAL names a file each connect (its ODBC string, the password left out), statement
// and close is appended to, opened and closed per line, so a test reads it while the server runs.
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <olectl.h>
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/ado/ado_connect.h"
#include "platform/ado/ado_interfaces.h"

namespace {

// The stand-in's own interface: what lets a recordset find the connection behind the pointer it
// is handed.
const IID IID_VntAdoConnection = {0x3C6F1A52, 0x8D40, 0x4B1E, {0x9A, 0x27, 0x61, 0x0E, 0x5D, 0x43, 0xB8, 0x01}};

// ADO's own errors, with its texts.
constexpr HRESULT kObjectClosed = static_cast<HRESULT>(0x800A0E78);
// In these 0x800Axxxx codes the low word is ADO's own error number, so 0x0E79 is 3705. A caller
// may compare the whole value, so each code has to stay paired with its text.
constexpr HRESULT kObjectOpen = static_cast<HRESULT>(0x800A0E79);
constexpr HRESULT kItemNotFound = static_cast<HRESULT>(0x800A0CC1);
constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x800A0BB9);
constexpr HRESULT kProviderNotFound = static_cast<HRESULT>(0x800A0E7A);
// An OLE DB provider code, not one of ADO's numbers. statement_failed() returns it for a failure
// at any stage of a statement: execution, column description or fetching.
constexpr HRESULT kErrorsInCommand = static_cast<HRESULT>(0x80040E14);
const char kClosedText[] = "Operation is not allowed when the object is closed.";
const char kOpenText[] = "Operation is not allowed when the object is open.";
const char kNoCurrentText[] = "Either BOF or EOF is True, or the current record has been deleted. Requested "
                              "operation requires a current record.";

// Set once in DllMain and read by DllRegisterServer, which needs this library's own path.
HMODULE module;
// Every object built on Unknown is counted here, Fields and Field included, so a caller still
// holding one column keeps DllCanUnloadNow from agreeing to an unload.
std::atomic<long> live_objects{0};
std::atomic<long> locks{0};

// The first call only measures and the second fills. The length is passed explicitly, so no
// terminator is counted and embedded nulls survive; empty text measures 0 and gives an empty
// string. Bytes are read in the process's ANSI code page, the same one narrow() writes.
std::wstring wide(const std::string &text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The reverse of wide(), again by measuring and then filling. A character the ANSI code page lacks
// is replaced by a substitute, so a round trip through both functions can change text.
std::string narrow(const wchar_t *text, size_t length)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

// A null BSTR is a valid empty string, hence the test. SysStringLen gives the stored length, so
// the text is not cut at an embedded null.
std::string narrow(BSTR text) { return text ? narrow(text, SysStringLen(text)) : std::string(); }

void journal(const std::string &line)
{
    char path[MAX_PATH];
    const DWORD got = GetEnvironmentVariableA("VNT_ADO_JOURNAL", path, sizeof path);
    // 0 means the variable is unset or empty; a result of the buffer's size or more means the path
    // did not fit and the buffer is not to be used. Both simply turn the journal off.
    if (got == 0 || got >= sizeof path)
        return;
    // A file that cannot be opened is passed over, so journalling never changes the result of the
    // call being recorded.
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// The error object of a failure, as ADO leaves it for its caller; the code is the result.
HRESULT fail(HRESULT code, const std::string &description)
{
    // Failing to build the error object does not hide the failure itself: the code is returned
    // either way, only without a description.
    ICreateErrorInfo *create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        const std::wstring text = wide(description);
        create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
        create->SetSource(const_cast<LPOLESTR>(L"Vellumcast ADO"));
        IErrorInfo *info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)))) {
            // SetErrorInfo keeps its own reference for the calling thread, so both references
            // taken here are given back. The object stays until the caller fetches it or another
            // call replaces it.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return code;
}

HRESULT succeed()
{
    // Clears the thread's error object, so that a description left by an earlier failure is not
    // read as belonging to this call. The plain E_POINTER and E_NOTIMPL returns do not touch it.
    SetErrorInfo(0, nullptr);
    return S_OK;
}

// The driver manager's first diagnostic of a handle: its message as the driver wrote it.
std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    // Five characters of SQLSTATE and a terminator.
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Has to run before the handle is freed or used for another ODBC call, since either discards
    // its diagnostics. A message longer than 1023 bytes is cut, which ODBC reports as success with
    // information, and the cut text is still returned.
    const SQLRETURN rc = SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    if (!SQL_SUCCEEDED(rc))
        return "The ODBC driver reported an error without a description.";
    return reinterpret_cast<char *>(text);
}

// The common part of every object: its references, its interfaces by id, no dispatch of its own.
template <class Interface> class Unknown : public Interface {
public:
    Unknown() { live_objects++; }
    // Runs after the derived destructor, so the count falls only once the object has given up its
    // ODBC handles and the references it held.
    virtual ~Unknown() { live_objects--; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // A derived class adds its own ids through answers(); the two base interfaces are accepted
        // for every object.
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) && !answers(iid))
            return E_NOINTERFACE;
        *out = static_cast<Interface *>(this);
        // One pointer serves every accepted id because the interfaces form a single inheritance
        // chain. A second base class would need a cast chosen by id.
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because the member is gone after the delete.
        const long left = --references_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    // The four dispatch methods exist to fill their vtable slots. A late-bound caller gets no type
    // information and no name resolved, so these objects are usable only through the vtable.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    // Says which ids beyond IUnknown and IDispatch this object accepts.
    virtual bool answers(REFIID iid) const = 0;

private:
    // Starts at 1: whoever creates the object owns that reference and must release it or hand it
    // on.
    std::atomic<long> references_{1};
};

// An ODBC environment and connection behind ADO's Connection interface. dbc_ doubles as the open
// flag: it is null before Open, after Close and after a failed Open, and the other methods test it
// to choose between the open and closed errors.
class Connection : public Unknown<ado::Connection> {
public:
    // A connection released without Close still gives back its handles, but writes no close line
    // to the journal.
    ~Connection() override { disconnect(); }

    // Null while the connection is closed, which Recordset::Open checks before allocating a
    // statement on it.
    SQLHDBC handle() const { return dbc_; }

    HRESULT STDMETHODCALLTYPE get_Properties(void **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectionString(BSTR *out) override
    {
        if (!out)
            return E_POINTER;
        *out = SysAllocStringLen(connection_string_.data(), static_cast<UINT>(connection_string_.size()));
        return succeed();
    }
    HRESULT STDMETHODCALLTYPE put_ConnectionString(BSTR text) override
    {
        // The string is fixed while connected; a null BSTR otherwise resets it to empty.
        if (dbc_)
            return fail(kObjectOpen, kOpenText);
        connection_string_ = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
        return succeed();
    }
    HRESULT STDMETHODCALLTYPE get_CommandTimeout(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_CommandTimeout(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectionTimeout(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ConnectionTimeout(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Version(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (!dbc_)
            return fail(kObjectClosed, kClosedText);
        disconnect();
        journal("close connection");
        return succeed();
    }
    HRESULT STDMETHODCALLTYPE Execute(BSTR, VARIANT *, long, void **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginTrans(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CommitTrans() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RollbackTrans() override { return E_NOTIMPL; }

    // The string given here, else the one set before; a user and password given here go over
    // the string's.
    HRESULT STDMETHODCALLTYPE Open(BSTR connection, BSTR user, BSTR password, long) override
    {
        if (dbc_)
            return fail(kObjectOpen, kOpenText);
        // A string passed here serves this call only: connection_string_ keeps what
        // put_ConnectionString stored, and get_ConnectionString goes on returning that.
        std::string oledb = narrow(connection);
        if (oledb.empty())
            oledb = narrow(connection_string_.data(), connection_string_.size());
        // Appended behind the string's own keys and quoted. With "DSN=shop" and the user ann the
        // text becomes DSN=shop;User ID="ann". An empty or null argument adds nothing, so the
        // string's own user stands.
        if (!narrow(user).empty())
            oledb += ";User ID=\"" + narrow(user) + "\"";
        if (!narrow(password).empty())
            oledb += ";Password=\"" + narrow(password) + "\"";
        std::string odbc, error;
        // Translation comes before any handle is allocated, so this failure leaves nothing to
        // free.
        if (!ado_odbc_connect_string(oledb, &odbc, &error))
            return fail(kProviderNotFound, error);
        journal("connect " + without_password(odbc));
        // The order matters: ODBC refuses a connection handle on an environment whose version has
        // not been set. The chain stops at the first failure, and disconnect() frees whichever
        // handles were made by then.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)) ||
            !SQL_SUCCEEDED(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
            !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
            disconnect();
            return fail(E_FAIL, "The ODBC driver manager cannot be used.");
        }
        // SQLDriverConnect takes a writable, null-terminated buffer, hence the copy.
        std::vector<SQLCHAR> text(odbc.begin(), odbc.end());
        text.push_back(0);
        SQLSMALLINT length = 0;
        // NOPROMPT makes the driver fail on missing information instead of opening a dialog, which
        // suits a server with no window to give it.
        const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, text.data(), SQL_NTS, nullptr, 0, &length,
                                               SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // The diagnostic is read first because it lives in the handle freed next. With dbc_
            // null again the object counts as closed and Open can be retried.
            const std::string why = diagnostic(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = SQL_NULL_HDBC;
            disconnect();
            journal("connect failed: " + why);
            return fail(E_FAIL, why);
        }
        // Set only here, since SQLDisconnect belongs to an established connection and not to a
        // handle that was merely allocated.
        connected_ = true;
        return succeed();
    }

protected:
    // The private id is how Recordset::putref_ActiveConnection recognises this class behind an
    // IDispatch pointer; another implementation's connection does not answer it.
    bool answers(REFIID iid) const override
    {
        return IsEqualIID(iid, ado::kConnectionInterface) || IsEqualIID(iid, IID_VntAdoConnection);
    }

private:
    // Cuts the PWD entry out for the journal. "DSN=shop;UID=ann;PWD=secret;DATABASE=x" becomes
    // "DSN=shop;UID=ann;DATABASE=x". When the entry is the last one, everything from PWD= on is
    // dropped.
    static std::string without_password(const std::string &odbc)
    {
        const size_t at = odbc.find("PWD=");
        if (at == std::string::npos)
            return odbc;
        size_t end = odbc.find(';', at);
        // A value in braces may contain semicolons, so its end is sought at the closing brace with
        // its semicolon: in "PWD={a;b};DATABASE=x" the first semicolon belongs to the value.
        if (odbc.compare(at + 4, 1, "{") == 0)
            end = odbc.find("};", at);
        return odbc.substr(0, at) + (end == std::string::npos ? "" : odbc.substr(odbc.find(';', end) + 1));
    }
    // Frees in the order ODBC demands: disconnect, then the connection handle, then the
    // environment. It copes with a half-built set of handles, and resetting the members makes a
    // second call, such as the destructor's after Close, do nothing.
    void disconnect()
    {
        if (dbc_) {
            if (connected_)
                SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
        if (env_)
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
        dbc_ = SQL_NULL_HDBC;
        env_ = SQL_NULL_HENV;
        connected_ = false;
    }

    std::wstring connection_string_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

// Declared ahead because Field and Fields point to a Recordset while it in turn creates Fields.
// Their members that use it are therefore defined after its class.
class Recordset;

// One column of a recordset, held as a position and not as a copy of the value. get_Value reads
// whichever row is current when it is called, so a Field kept across MoveNext gives the new row's
// value.
class Field : public Unknown<ado::Field> {
public:
    Field(Recordset *owner, size_t index);
    ~Field() override;
    HRESULT STDMETHODCALLTYPE get_Properties(void **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ActualSize(void *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Attributes(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefinedSize(void *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE get_Type(void *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Value(VARIANT *value) override;

protected:
    bool answers(REFIID) const override { return false; }

private:
    // Held by reference for this object's lifetime, so a Field stays usable after the caller has
    // released the recordset. The recordset keeps no pointer back, so no cycle forms.
    Recordset *owner_;
    size_t index_;
};

// The column collection, a view that reads the recordset's names at each call. Fields and the
// Field objects it makes each hold the recordset itself, so they can be released in any order.
class Fields : public Unknown<ado::Fields> {
public:
    explicit Fields(Recordset *owner);
    ~Fields() override;
    HRESULT STDMETHODCALLTYPE get_Count(long *count) override;
    HRESULT STDMETHODCALLTYPE NewEnum(IUnknown **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Refresh() override { return succeed(); }
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, ado::Field **field) override;

protected:
    bool answers(REFIID) const override { return false; }

private:
    Recordset *owner_;
};

// A recordset: one statement's result, its current row read whole when the cursor reaches it.
class Recordset : public Unknown<ado::Recordset> {
public:
    ~Recordset() override
    {
        // The statement goes before the connection reference, because that release may be the last
        // one and would free the handle the statement was allocated on.
        close_statement();
        if (active_)
            active_->Release();
    }

    // A statement handle exists exactly while the recordset is open, end of rows included.
    bool open() const { return stmt_ != SQL_NULL_HSTMT; }
    bool at_end() const { return at_end_; }
    const std::vector<std::string> &names() const { return names_; }
    // No bounds check: the caller must know the recordset is not at its end and the index is below
    // the column count, as Field::get_Value does. The reference is good only until the next fetch
    // or close.
    const VARIANT &value(size_t index) const { return row_[index]; }

    HRESULT STDMETHODCALLTYPE get_Properties(void **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AbsolutePosition(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AbsolutePosition(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE putref_ActiveConnection(IDispatch *connection) override
    {
        if (open())
            return fail(kObjectOpen, kOpenText);
        // A null connection is accepted and clears the active one; one that does not answer the
        // private id is refused with the old one still in place.
        Connection *found = nullptr;
        if (connection &&
            FAILED(connection->QueryInterface(IID_VntAdoConnection, reinterpret_cast<void **>(&found))))
            return fail(kInvalidArgument, "Arguments are of the wrong type, are out of acceptable range, or are in "
                                          "conflict with one another.");
        // The new reference is already held at this point, so setting the same connection again
        // cannot destroy it.
        if (active_)
            active_->Release();
        active_ = found; // the reference QueryInterface took
        return succeed();
    }
    HRESULT STDMETHODCALLTYPE put_ActiveConnection(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ActiveConnection(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BOF(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Bookmark(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Bookmark(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CacheSize(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_CacheSize(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CursorType(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_CursorType(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_EOF(VARIANT_BOOL *at_end) override
    {
        if (!at_end)
            return E_POINTER;
        // at_end_ is also true on a closed recordset, so the closed state has to be reported
        // first, as an error.
        if (!open())
            return fail(kObjectClosed, kClosedText);
        *at_end = at_end_ ? VARIANT_TRUE : VARIANT_FALSE;
        return succeed();
    }
    HRESULT STDMETHODCALLTYPE get_Fields(ado::Fields **fields) override
    {
        // Each call makes a new collection, and its initial reference passes to the caller.
        if (!fields)
            return E_POINTER;
        *fields = new (std::nothrow) Fields(this);
        return *fields ? succeed() : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_LockType(long *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_LockType(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MaxRecords(void *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MaxRecords(void *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RecordCount(void *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE putref_Source(IDispatch *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Source(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Source(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddNew(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CancelUpdate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (!open())
            return fail(kObjectClosed, kClosedText);
        // The active connection is kept, so a later Open may leave the connection argument out.
        close_statement();
        journal("close recordset");
        return succeed();
    }
    HRESULT STDMETHODCALLTYPE Delete(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRows(long, VARIANT, VARIANT, VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Move(void *, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveNext() override
    {
        if (!open())
            return fail(kObjectClosed, kClosedText);
        // The end is an error here, not another fetch. The step that first reaches the end
        // succeeds, and the caller learns of it from get_EOF.
        if (at_end_)
            return fail(kNoCurrentRecord, kNoCurrentText);
        return fetch();
    }
    HRESULT STDMETHODCALLTYPE MovePrevious() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveFirst() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveLast() override { return E_NOTIMPL; }

    // The statement text on the connection given, or on the active one when it is left out.
    HRESULT STDMETHODCALLTYPE Open(VARIANT source, VARIANT connection, long, long, long) override
    {
        if (open())
            return fail(kObjectOpen, kOpenText);
        // Any source that converts to text is accepted. The converted copy is owned here and
        // cleared as soon as the narrow text is taken, before the returns that follow.
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &source, 0, VT_BSTR)))
            return fail(kInvalidArgument, "The source of a recordset is a statement's text.");
        const std::string sql = narrow(text.bstrVal);
        VariantClear(&text);
        // Automation marks an optional argument left out as VT_ERROR; an empty VARIANT is treated
        // the same way.
        const bool omitted = connection.vt == VT_ERROR || connection.vt == VT_EMPTY;
        // putref_ActiveConnection has already set the error object, so the bare code is returned
        // and its description stands.
        if (!omitted && FAILED(putref_ActiveConnection(connection.vt == VT_DISPATCH ? connection.pdispVal : nullptr)))
            return kInvalidArgument;
        if (!active_ || !active_->handle())
            return fail(kObjectClosed, kClosedText);
        journal("execute " + sql);
        // A failed allocation leaves no statement to ask, so the diagnostic comes from the
        // connection. stmt_ is set back to null because open() depends on it.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, active_->handle(), &stmt_))) {
            stmt_ = SQL_NULL_HSTMT;
            return fail(E_FAIL, diagnostic(SQL_HANDLE_DBC, active_->handle()));
        }
        std::vector<SQLCHAR> statement(sql.begin(), sql.end());
        statement.push_back(0);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt_, statement.data(), SQL_NTS)))
            return statement_failed();
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &columns)))
            return statement_failed();
        // Statements such as CREATE TABLE have no result columns. Open then succeeds, yet a
        // get_EOF after it answers with the closed error.
        if (columns == 0) {
            // A statement that gives no rows leaves the recordset closed, as ADO's does.
            close_statement();
            return succeed();
        }
        // ODBC numbers columns from 1, while names_, types_ and row_ start at 0. A name over 255
        // bytes is cut to fit. If a later column fails, statement_failed() empties the lists
        // again.
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); i++) {
            SQLCHAR name[256] = {};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(SQLDescribeCol(stmt_, i, name, sizeof name, &length, &type, &size, &digits, &nullable)))
                return statement_failed();
            names_.push_back(reinterpret_cast<char *>(name));
            types_.push_back(type);
        }
        // The first row is read at once, so get_EOF is already right after Open and the first
        // values can be read without a MoveNext.
        return fetch();
    }

protected:
    bool answers(REFIID iid) const override { return IsEqualIID(iid, ado::kRecordsetInterface); }

private:
    // The common exit for a statement that went wrong. The driver's text is taken before
    // close_statement() frees the handle that holds it, and the recordset is closed afterwards,
    // even when only a later row failed.
    HRESULT statement_failed()
    {
        const std::string why = diagnostic(SQL_HANDLE_STMT, stmt_);
        close_statement();
        journal("failed: " + why);
        return fail(kErrorsInCommand, why);
    }

    // VARIANT has no destructor, so emptying the vector alone would leak the strings in it.
    void clear_row()
    {
        for (VARIANT &v : row_)
            VariantClear(&v);
        row_.clear();
    }

    // Puts everything but the active connection back to its initial state. It can be called when
    // nothing is open, which the destructor relies on, and it writes no journal line, leaving that
    // to its callers.
    void close_statement()
    {
        if (stmt_) {
            SQLFreeStmt(stmt_, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        }
        stmt_ = SQL_NULL_HSTMT;
        clear_row();
        names_.clear();
        types_.clear();
        at_end_ = true;
    }

    // The next row, each value as the type of its column: whole numbers VT_I4 (VT_I8 when they
    // do not fit), other numbers VT_R8, the rest text; SQL NULL is VT_NULL.
    HRESULT fetch()
    {
        // The old row is freed before the fetch, so at the end no stale values remain. The
        // statement and column names do remain, and get_Count and get_Name go on working there.
        clear_row();
        const SQLRETURN rc = SQLFetch(stmt_);
        if (rc == SQL_NO_DATA) {
            at_end_ = true;
            return succeed();
        }
        if (!SQL_SUCCEEDED(rc))
            return statement_failed();
        at_end_ = false;
        // The row gets its full size with every value empty before reading starts, so a failure
        // part way leaves a row that clear_row() can free.
        row_.resize(names_.size());
        for (VARIANT &v : row_)
            VariantInit(&v);
        // Left to right and once per column, because many drivers allow SQLGetData only in rising
        // column order.
        for (size_t i = 0; i < names_.size(); i++)
            if (!read_value(i, &row_[i]))
                return statement_failed();
        return succeed();
    }

    // Returns false only when the driver fails, with its diagnostic still on the statement for
    // fetch() to report. SQL NULL is a success.
    bool read_value(size_t index, VARIANT *out)
    {
        const auto column = static_cast<SQLUSMALLINT>(index + 1);
        SQLLEN indicator = 0;
        // Types not listed, SQL_DECIMAL and SQL_NUMERIC among them, go to the text part below and
        // keep the digits as the driver writes them. A SQL_BIT arrives as the number 0 or 1, not
        // as VT_BOOL.
        switch (types_[index]) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_BIT: {
            SQLBIGINT number = 0;
            if (!SQL_SUCCEEDED(SQLGetData(stmt_, column, SQL_C_SBIGINT, &number, sizeof number, &indicator)))
                return false;
            // On NULL the number is not written, so the indicator is tested before it. LONG is 32
            // bits on Windows: 2147483647 is still VT_I4, and 2147483648 becomes VT_I8.
            if (indicator == SQL_NULL_DATA) {
                out->vt = VT_NULL;
            } else if (number >= LONG_MIN && number <= LONG_MAX) {
                out->vt = VT_I4;
                out->lVal = static_cast<LONG>(number);
            } else {
                out->vt = VT_I8;
                out->llVal = number;
            }
            return true;
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: {
            double number = 0;
            if (!SQL_SUCCEEDED(SQLGetData(stmt_, column, SQL_C_DOUBLE, &number, sizeof number, &indicator)))
                return false;
            if (indicator == SQL_NULL_DATA) {
                out->vt = VT_NULL;
            } else {
                out->vt = VT_R8;
                out->dblVal = number;
            }
            return true;
        }
        default:
            break;
        }
        // Text in pieces: each SQLGetData gives the next part of a long value.
        std::string text;
        char buffer[1024];
        for (;;) {
            const SQLRETURN rc = SQLGetData(stmt_, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            // Reached when the earlier pieces had already used up the value.
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                return false;
            if (indicator == SQL_NULL_DATA) {
                out->vt = VT_NULL;
                return true;
            }
            // The indicator is what remained before this call, not what was copied, and each piece
            // gives one byte to its terminator. A value of 2500 bytes reports 2500, 1477 and 454,
            // and 1023, 1023 and 454 bytes are appended. SQL_NO_TOTAL means the driver does not
            // know the rest, so the buffer was filled.
            const size_t got = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer)
                                   ? sizeof buffer - 1
                                   : static_cast<size_t>(indicator);
            text.append(buffer, got);
            // Full success marks the last piece; a cut one comes back as success with information.
            // Empty text ends here on the first pass and gives an empty string, distinct from
            // NULL.
            if (rc == SQL_SUCCESS)
                break;
        }
        // Converted only once all pieces are joined, so a multi-byte character divided between two
        // pieces is whole again.
        const std::wstring value = wide(text);
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return true;
    }

    Connection *active_ = nullptr;
    // Allocated on active_'s connection handle and freed only by close_statement().
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    // names_, types_ and row_ share one index: entry i describes result column i + 1. The first
    // two last as long as the statement; row_ is refilled by each fetch and empty at the end.
    std::vector<std::string> names_;
    std::vector<SQLSMALLINT> types_;
    std::vector<VARIANT> row_;
    bool at_end_ = true;
};

Field::Field(Recordset *owner, size_t index) : owner_(owner), index_(index) { owner_->AddRef(); }
Field::~Field() { owner_->Release(); }

HRESULT STDMETHODCALLTYPE Field::get_Name(BSTR *name)
{
    if (!name)
        return E_POINTER;
    // Closing the recordset empties its names, so every index fails this test then. It also covers
    // a recordset reopened with fewer columns than this position.
    if (index_ >= owner_->names().size())
        return fail(kObjectClosed, kClosedText);
    const std::wstring text = wide(owner_->names()[index_]);
    *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return succeed();
}

HRESULT STDMETHODCALLTYPE Field::get_Value(VARIANT *value)
{
    if (!value)
        return E_POINTER;
    // The caller's VARIANT is initialised, not cleared: anything it held is not freed, and on the
    // failures below it comes back empty.
    VariantInit(value);
    // Tested before the end, because a closed recordset also reports at_end() and would otherwise
    // give the wrong error.
    if (!owner_->open())
        return fail(kObjectClosed, kClosedText);
    if (owner_->at_end() || index_ >= owner_->names().size())
        return fail(kNoCurrentRecord, kNoCurrentText);
    // A deep copy, so the caller owns its string and keeps it after the recordset moves on.
    const HRESULT hr = VariantCopy(value, const_cast<VARIANT *>(&owner_->value(index_)));
    return FAILED(hr) ? hr : succeed();
}

Fields::Fields(Recordset *owner) : owner_(owner) { owner_->AddRef(); }
Fields::~Fields() { owner_->Release(); }

HRESULT STDMETHODCALLTYPE Fields::get_Count(long *count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<long>(owner_->names().size());
    return succeed();
}

// By position from 0, or by name in any case.
HRESULT STDMETHODCALLTYPE Fields::get_Item(VARIANT index, ado::Field **field)
{
    if (!field)
        return E_POINTER;
    *field = nullptr;
    const std::vector<std::string> &names = owner_->names();
    // The column count stands for "not found", so the search, a negative position and one too
    // large all end in the same test below.
    size_t found = names.size();
    VARIANT plain;
    VariantInit(&plain);
    // Text is always taken as a name: the string "1" looks for a column called 1, not for the
    // second column.
    if (index.vt == VT_BSTR || index.vt == (VT_BYREF | VT_BSTR)) {
        const std::string name = narrow(index.vt == VT_BSTR ? index.bstrVal : *index.pbstrVal);
        // The first match wins. With the columns Id, Name and ID, the name "ID" gives position 0,
        // and the last column can be reached only by its position, 2.
        for (size_t i = 0; i < names.size() && found == names.size(); i++)
            if (lstrcmpiA(names[i].c_str(), name.c_str()) == 0)
                found = i;
    } else if (SUCCEEDED(VariantChangeType(&plain, &index, 0, VT_I4)) && plain.lVal >= 0) {
        found = static_cast<size_t>(plain.lVal);
    }
    if (found >= names.size())
        return fail(kItemNotFound, "Item cannot be found in the collection corresponding to the requested name or "
                                   "ordinal.");
    *field = new (std::nothrow) Field(owner_, found);
    return *field ? succeed() : E_OUTOFMEMORY;
}

// One static factory serves each class for the library's lifetime. The reference counts are
// therefore fixed numbers, Release never deletes, and QueryInterface need not add a reference.
template <class Object> class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory *>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The object starts with one reference and QueryInterface adds the caller's. Releasing the
        // first leaves the caller as sole owner or, if the interface was refused, destroys the
        // object.
        auto *object = new (std::nothrow) Object();
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        // Lock and unlock calls must balance, since DllCanUnloadNow agrees only at exactly 0.
        locks += lock ? 1 : -1;
        return S_OK;
    }
};

Factory<Connection> connection_factory;
Factory<Recordset> recordset_factory;

// Creates the key with any missing parents, or opens an existing one, and overwrites the value. A
// null name writes the key's default value.
bool set_value(const std::wstring &key, const wchar_t *name, const std::wstring &value)
{
    HKEY made;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminator: "Apartment" has 9 characters, so 20 bytes
    // are written.
    const LONG rc = RegSetValueExW(made, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(made);
    return rc == ERROR_SUCCESS;
}

std::wstring text_of(REFCLSID clsid)
{
    // A class id in braces takes 38 characters and a terminator, 39 in all.
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    return text;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Without this handle GetModuleFileNameW would give the path of the host program, and that
    // would be registered as the server.
    if (reason == DLL_PROCESS_ATTACH)
        module = instance;
    return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    if (IsEqualCLSID(clsid, ado::kConnectionClass))
        return connection_factory.QueryInterface(iid, out);
    if (IsEqualCLSID(clsid, ado::kRecordsetClass))
        return recordset_factory.QueryInterface(iid, out);
    // The factories clear the pointer themselves when they refuse an interface; for an unknown
    // class it has to be done here.
    if (out)
        *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow(void)
{
    return live_objects == 0 && locks == 0 ? S_OK : S_FALSE;
}

// ADO's two classes with their program ids, served by this library.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer(void)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(module, path, MAX_PATH);
    const struct {
        const CLSID *clsid;
        const wchar_t *name;
    } classes[] = {{&ado::kConnectionClass, L"ADODB.Connection"}, {&ado::kRecordsetClass, L"ADODB.Recordset"}};
    // Once a write fails, the && chain skips all those after it, for both classes. Entries already
    // written stay, and the caller gets SELFREG_E_CLASS.
    bool done = true;
    for (const auto &made : classes) {
        // The links run both ways: the class key names its program ids, and ADODB.Connection and
        // ADODB.Connection.6.0 each lead back to the same class id. The Apartment model keeps
        // calls on the thread that created the object, which matters because nothing here locks
        // its members.
        const std::wstring key = L"CLSID\\" + text_of(*made.clsid);
        const std::wstring progid = std::wstring(made.name) + L".6.0";
        done = done && set_value(key, nullptr, made.name) && set_value(key + L"\\InprocServer32", nullptr, path) &&
               set_value(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
               set_value(key + L"\\ProgID", nullptr, progid) &&
               set_value(key + L"\\VersionIndependentProgID", nullptr, made.name) &&
               set_value(std::wstring(made.name) + L"\\CLSID", nullptr, text_of(*made.clsid)) &&
               set_value(progid + L"\\CLSID", nullptr, text_of(*made.clsid));
    }
    return done ? S_OK : SELFREG_E_CLASS;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer(void) { return S_OK; }

} // extern "C"
