// The few of ADO's vtable interfaces the word-processor control uses, declared here in the
// order of their slots: the platform's own header builds only with relaxed checking. A slot the
// control never calls is kept as a placeholder so that the ones it calls sit where ADO has them.
// ADO's dispatch side is not used: hosts without its type library answer every call by name
// wrongly. The stand-in ADO of the tests (platform/ado/win32) implements the same slots.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace ado {

// Class and interface ids of ADO's Connection and Recordset.
inline const CLSID kConnectionClass = {0x00000514, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
// The interface id must belong to the same vtable layout as the Connection struct below, since a
// pointer obtained with it is called through that struct's slots.
inline const IID kConnectionInterface = {0x00000550, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
inline const CLSID kRecordsetClass = {0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
// Pairs with the Recordset struct in the same way: id and slot order have to change together.
inline const IID kRecordsetInterface = {0x00000556, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

// These three carry ADO's own enumeration values, passed as plain long. The cursor and lock types
// are separate arguments of Recordset::Open, so their equal values do not clash.
constexpr long kCursorStatic = 3;
constexpr long kLockOptimistic = 3;
// Leaves ADO to work out for itself what kind of source or option it was given.
constexpr long kOptionUnspecified = -1;


// IUnknown and IDispatch take slots 0 to 6, so get_Properties is slot 7 and get_Value slot 13.
// Removing or reordering a line shifts the later slots, and calls would then reach the wrong
// method.
struct Field : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Properties(void **) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ActualSize(void *) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Attributes(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefinedSize(void *) = 0;
    // By COM convention the caller owns the returned string and releases it with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR *name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Type(void *) = 0;
    // The caller initialises the VARIANT beforehand and clears it afterwards, as it may own a
    // string or an array. A database null arrives as VT_NULL, not as a failure.
    virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT *value) = 0;
};

// get_Item sits in slot 10, behind the count, the enumerator and the refresh.
struct Fields : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Count(long *count) = 0;
    virtual HRESULT STDMETHODCALLTYPE NewEnum(IUnknown **) = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    // The index is a VARIANT because ADO takes either a zero-based number or a column name: with a
    // count of 3, the numbers run from 0 to 2. The field comes back with a reference the caller
    // must release.
    virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, Field **field) = 0;
};

// Open is slot 20, after the seven inherited slots and thirteen of its own.
struct Connection : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Properties(void **) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionString(BSTR *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ConnectionString(BSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CommandTimeout(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_CommandTimeout(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionTimeout(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ConnectionTimeout(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Version(BSTR *) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE Execute(BSTR, VARIANT *, long, void **) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeginTrans(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommitTrans() = 0;
    virtual HRESULT STDMETHODCALLTYPE RollbackTrans() = 0;
    // The strings are BSTRs, which carry a length prefix, so an ordinary wide string pointer is no
    // substitute. They remain the caller's to free.
    virtual HRESULT STDMETHODCALLTYPE Open(BSTR connection, BSTR user, BSTR password, long options) = 0;
};

// The longest of the tables: Open is slot 40, so every declaration above it counts towards its
// position.
struct Recordset : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Properties(void **) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AbsolutePosition(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AbsolutePosition(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE putref_ActiveConnection(IDispatch *connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ActiveConnection(VARIANT) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ActiveConnection(VARIANT *) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BOF(VARIANT_BOOL *) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bookmark(VARIANT *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bookmark(VARIANT) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CacheSize(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_CacheSize(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CursorType(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_CursorType(long) = 0;
    // VARIANT_BOOL holds -1 for true, so test it against VARIANT_FALSE and not against TRUE, which
    // is 1.
    virtual HRESULT STDMETHODCALLTYPE get_EOF(VARIANT_BOOL *at_end) = 0;
    // Hands out a counted reference that the caller releases.
    virtual HRESULT STDMETHODCALLTYPE get_Fields(Fields **fields) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LockType(long *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_LockType(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxRecords(void *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MaxRecords(void *) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RecordCount(void *) = 0;
    virtual HRESULT STDMETHODCALLTYPE putref_Source(IDispatch *) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Source(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(VARIANT *) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddNew(VARIANT, VARIANT) = 0;
    virtual HRESULT STDMETHODCALLTYPE CancelUpdate() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRows(long, VARIANT, VARIANT, VARIANT *) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(void *, VARIANT) = 0;
    // Advances the current record; reading rows means checking get_EOF before each use of the
    // fields, as an empty result is at its end from the start.
    virtual HRESULT STDMETHODCALLTYPE MoveNext() = 0;
    virtual HRESULT STDMETHODCALLTYPE MovePrevious() = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveFirst() = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveLast() = 0;
    // Source and connection travel by value as VARIANTs, and the caller still clears its own
    // copies. The connection may be an object or a connection string.
    virtual HRESULT STDMETHODCALLTYPE Open(VARIANT source, VARIANT connection, long cursor_type, long lock_type,
                                           long options) = 0;
};

} // namespace ado
