// ADO's Connection and Recordset for the control's ADO road, through their vtable interfaces.
// Every failure becomes a WrdAdoError with ADO's description (its error object), else the
// system's text of the HRESULT.
#include <ole2.h>

#include "controls/wrdgate/win32/wp_com_dispatch.h"
#include "platform/ado/ado_interfaces.h"
#include "controls/wrdgate/win32/wrd_services_win32.h"
#include "platform/wordproc/win32/wp_variant.h"

namespace {

// Connects to a database through ADO and gives query results as plain strings. The order is
// ado_connect, new_recordset, which ties the recordset to the connection, then open with the SQL;
// after that at_end and the field methods read the row where open left the recordset, as there is
// no step to a next row. Each wrapper owns one reference and its destructor only releases it,
// while close is a separate call that can throw. Temporary objects are released before check runs,
// since it may throw.
[[noreturn]] void throw_ado(HRESULT hr)
{
    std::string text;
    IErrorInfo *info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so it can be read only once
    // per failure; S_FALSE means that there is none.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description)
            text = wp_narrow(description, static_cast<int>(SysStringLen(description)));
        SysFreeString(description);
        info->Release();
    }
    throw WrdAdoError(text.empty() ? wp_hresult_text(hr) : text);
}

void check(HRESULT hr)
{
    if (FAILED(hr))
        throw_ado(hr);
}

// An ADO object by class, first as IUnknown, run, then as the interface wanted.
template <typename Interface> Interface *create(const CLSID &clsid, const IID &iid)
{
    IUnknown *unknown = nullptr;
    check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                           IID_IUnknown, reinterpret_cast<void **>(&unknown)));
    // Puts the object into its running state before the wanted interface is asked for; a failure
    // skips the query and reaches the check below.
    HRESULT hr = OleRun(unknown);
    Interface *object = nullptr;
    if (SUCCEEDED(hr))
        hr = unknown->QueryInterface(iid, reinterpret_cast<void **>(&object));
    unknown->Release();
    check(hr);
    return object;
}

class Bstr {
public:
    explicit Bstr(const std::string &text)
    {
        const std::wstring wide = wp_widen(text);
        bstr_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    ~Bstr() { SysFreeString(bstr_); }
    Bstr(const Bstr &) = delete;
    Bstr &operator=(const Bstr &) = delete;
    BSTR get() const { return bstr_; }

private:
    BSTR bstr_;
};

class AdoRecordset : public WrdAdoRecordset {
public:
    explicit AdoRecordset(ado::Recordset *recordset) : recordset_(recordset) {}
    ~AdoRecordset() override { recordset_->Release(); }

    void open(const std::string &sql) override
    {
        VARIANT source, connection;
        VariantInit(&source);
        source.vt = VT_BSTR;
        const std::wstring wide = wp_widen(sql);
        source.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        VariantInit(&connection);
        // This error value is COM's mark for an omitted optional argument. The recordset then uses
        // the active connection that new_recordset gave it, which must therefore be set before
        // open.
        connection.vt = VT_ERROR;
        connection.scode = DISP_E_PARAMNOTFOUND;
        const HRESULT hr =
            recordset_->Open(source, connection, ado::kCursorStatic, ado::kLockOptimistic, ado::kOptionUnspecified);
        VariantClear(&source);
        check(hr);
    }
    bool at_end() override
    {
        VARIANT_BOOL end = VARIANT_TRUE;
        check(recordset_->get_EOF(&end));
        return end != VARIANT_FALSE;
    }
    long field_count() override
    {
        ado::Fields *fields = this->fields();
        long count = 0;
        const HRESULT hr = fields->get_Count(&count);
        fields->Release();
        check(hr);
        return count;
    }
    std::string field_name(long index) override
    {
        ado::Field *field = this->field(index);
        BSTR name = nullptr;
        const HRESULT hr = field->get_Name(&name);
        field->Release();
        check(hr);
        const std::string out = wp_narrow(name, name ? static_cast<int>(SysStringLen(name)) : 0);
        SysFreeString(name);
        return out;
    }
    std::string field_text(long index) override
    {
        ado::Field *field = this->field(index);
        VARIANT value;
        VariantInit(&value);
        HRESULT hr = field->get_Value(&value);
        field->Release();
        check(hr);
        // A text as it is; anything else converted, which a NULL refuses.
        if (value.vt != VT_BSTR)
            hr = VariantChangeType(&value, &value, 0, VT_BSTR);
        // A number such as 42 has become the text "42" by now, while a database NULL fails the
        // conversion and throws, so callers do not get an empty string for it.
        if (FAILED(hr)) {
            VariantClear(&value);
            throw_ado(hr);
        }
        const std::string out = wp_narrow(value.bstrVal, value.bstrVal ? static_cast<int>(SysStringLen(value.bstrVal)) : 0);
        VariantClear(&value);
        return out;
    }
    // Closing a recordset that is not open is an error in ADO and throws here.
    void close() override { check(recordset_->Close()); }

private:
    ado::Fields *fields()
    {
        ado::Fields *fields = nullptr;
        check(recordset_->get_Fields(&fields));
        return fields;
    }
    ado::Field *field(long index)
    {
        ado::Fields *fields = this->fields();
        VARIANT at;
        VariantInit(&at);
        // An integer selects the field by position, counted from 0, where a text would select by
        // name. With a field_count of 3 the valid indexes are 0 to 2.
        at.vt = VT_I4;
        at.lVal = index;
        ado::Field *field = nullptr;
        const HRESULT hr = fields->get_Item(at, &field);
        // The field holds its own reference, so the collection can go; the caller must release the
        // returned field.
        fields->Release();
        check(hr);
        return field;
    }

    ado::Recordset *recordset_;
};

class AdoConnection : public WrdAdoConnection {
public:
    explicit AdoConnection(ado::Connection *connection) : connection_(connection) {}
    ~AdoConnection() override { connection_->Release(); }

    std::unique_ptr<WrdAdoRecordset> new_recordset() override
    {
        auto *recordset = create<ado::Recordset>(ado::kRecordsetClass, ado::kRecordsetInterface);
        // Wrapped before the next call, so the recordset is released if setting its connection
        // throws.
        auto out = std::make_unique<AdoRecordset>(recordset);
        check(recordset->putref_ActiveConnection(connection_));
        return out;
    }
    void close() override { check(connection_->Close()); }

private:
    ado::Connection *connection_;
};

} // namespace

std::unique_ptr<WrdAdoConnection> WrdServicesWin32::ado_connect(const std::string &connection_string)
{
    auto *connection = create<ado::Connection>(ado::kConnectionClass, ado::kConnectionInterface);
    // The wrapper owns the connection from here on, so a throw from either call below releases it.
    auto out = std::make_unique<AdoConnection>(connection);
    const Bstr text(connection_string), empty("");
    check(connection->put_ConnectionString(text.get()));
    check(connection->Open(empty.get(), empty.get(), empty.get(), ado::kOptionUnspecified));
    return out;
}
