// The COM objects of the clipboard and of drag and drop: SMPiMwDataObject (global memory in
// CF_TEXT and "Link"), its format enumerator SMPiMwEnumFormatEtc, the drop source
// SMPiMwDropSource and the drop target SMPiMwDropTarget shared by every field window.
//
// A receiver's ReleaseStgMedium on data it got from GetData releases the data object, never the
// memory: the object keeps its media until its last reference goes. An enumerator holds a
// reference to its data object, so it never reads one that the clipboard has already dropped.
#include "mswin/win32/mw_ole_win32.h"

#include <new>

#include "mswin/core/exchange/mw_clip_text.h"
#include "mswin/core/driver/wc_globals.h"
#include "vnt/sm_memory.h"

namespace {

// Read by EnumFormatEtc and Clone, which then answer E_OUTOFMEMORY as if new had returned null;
// enumerators already made keep working.
bool enumerators_fail = false;

class SMPiMwDataObject;

// Walks the formats of one data object by index. The reference count starts at 0, so the code that
// makes an enumerator must AddRef it before handing it out; the receiver's Release then brings 1
// down to 0 and deletes it.
class SMPiMwEnumFormatEtc final : public IEnumFORMATETC {
public:
    SMPiMwEnumFormatEtc(SMPiMwDataObject *data, ULONG position);
    ~SMPiMwEnumFormatEtc();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IEnumFORMATETC) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IEnumFORMATETC *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the members are gone once delete has run.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG wanted, FORMATETC *out, ULONG *fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC **out) override;

private:
    ULONG position_;
    LONG refs_ = 0;
    SMPiMwDataObject *data_;
};

// Holds two parallel arrays: formats_[i] describes what media_[i] carries, and both are count_
// long. They are not changed after construction, so an enumerator's index stays valid while it
// holds its reference.
class SMPiMwDataObject final : public IDataObject {
public:
    SMPiMwDataObject(FORMATETC *formats, STGMEDIUM *media, int count)
        : formats_(formats), media_(media), count_(count)
    {
    }
    // Runs when the last reference goes, counting those held by enumerators and by receivers of
    // GetData. The media are released before the array that holds them is freed.
    ~SMPiMwDataObject()
    {
        for (int i = 0; i < count_; i++)
            ReleaseStgMedium(&media_[i]);
        sm_ffree(formats_);
        sm_ffree(media_);
    }

    int count() const { return count_; }
    const FORMATETC &format(int i) const { return formats_[i]; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IDataObject) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IDataObject *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *wanted, STGMEDIUM *medium) override
    {
        const int i = find(wanted);
        if (i < 0 || !medium)
            return DV_E_FORMATETC;
        // Each successful GetData takes one reference, which the receiver's ReleaseStgMedium gives
        // back through pUnkForRelease. Without it that release would drop a reference somebody
        // else holds. The medium is copied as a struct, so two receivers get the same memory
        // handle.
        AddRef();
        *medium = media_[i];
        // The receiver's release comes back to this object; the memory stays ours.
        medium->pUnkForRelease = static_cast<IDataObject *>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *wanted) override { return find(wanted) >= 0 ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // SetData takes nothing, so there is nothing to list for the other direction, and out
        // stays null.
        if (direction != DATADIR_GET)
            return S_FALSE;
        IEnumFORMATETC *made = enumerators_fail ? nullptr : new (std::nothrow) SMPiMwEnumFormatEtc(this, 0);
        if (!made)
            return E_OUTOFMEMORY;
        made->AddRef();
        *out = made;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **out) override
    {
        if (out)
            *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    // Gives the index of the first matching entry, or -1. Format and aspect must be equal, while
    // tymed is a set of bits of which one in common is enough: a request for TYMED_HGLOBAL |
    // TYMED_ISTREAM finds an entry of TYMED_HGLOBAL. The target device and lindex are not
    // compared.
    int find(const FORMATETC *wanted) const
    {
        if (!wanted)
            return -1;
        for (int i = 0; i < count_; i++)
            if (formats_[i].cfFormat == wanted->cfFormat && formats_[i].dwAspect == wanted->dwAspect &&
                (formats_[i].tymed & wanted->tymed))
                return i;
        return -1;
    }

    LONG refs_ = 0;
    FORMATETC *formats_;
    STGMEDIUM *media_;
    int count_;
};

SMPiMwEnumFormatEtc::SMPiMwEnumFormatEtc(SMPiMwDataObject *data, ULONG position) : position_(position), data_(data)
{
    data_->AddRef();
}

SMPiMwEnumFormatEtc::~SMPiMwEnumFormatEtc() { data_->Release(); }

HRESULT STDMETHODCALLTYPE SMPiMwEnumFormatEtc::Next(ULONG wanted, FORMATETC *out, ULONG *fetched)
{
    const ULONG count = static_cast<ULONG>(data_->count());
    // The end is tested before the arguments, so an exhausted enumerator answers S_FALSE even when
    // out is null.
    if (position_ >= count) {
        if (fetched)
            *fetched = 0;
        return S_FALSE;
    }
    if (wanted != 1 && !fetched)
        return E_UNEXPECTED;
    if (!out)
        return E_POINTER;
    ULONG copied = 0;
    // Stops at whichever limit comes first: with three formats and position_ 2, a request for 5
    // copies one entry and leaves position_ at 3.
    while (copied < wanted && position_ < count)
        out[copied++] = data_->format(static_cast<int>(position_++));
    if (fetched)
        *fetched = copied;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SMPiMwEnumFormatEtc::Skip(ULONG skip)
{
    const ULONG count = static_cast<ULONG>(data_->count());
    // Compared before subtracting, as the numbers are unsigned and would wrap. With three formats
    // and position_ 1, left is 2: skipping 2 moves to 3 with S_OK, skipping 3 also stops at 3 but
    // answers S_FALSE.
    const ULONG left = count > position_ ? count - position_ : 0;
    if (skip > left) {
        position_ = count;
        return S_FALSE;
    }
    position_ += skip;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SMPiMwEnumFormatEtc::Clone(IEnumFORMATETC **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The copy starts at the present position and takes its own reference to the data object, so
    // it moves independently and may outlive this enumerator.
    IEnumFORMATETC *made = enumerators_fail ? nullptr : new (std::nothrow) SMPiMwEnumFormatEtc(data_, position_);
    if (!made)
        return E_OUTOFMEMORY;
    made->AddRef();
    *out = made;
    return S_OK;
}

class SMPiMwDropSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IDropSource) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IDropSource *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape is looked at first, so it cancels even when the left button has just been let go.
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    LONG refs_ = 0;
};

} // namespace

// The drop target lives in mw_clipboard_win32.cpp with the drag state it shares with the drag.

extern "C" {

IDataObject *mw_data_object_new(FORMATETC *formats, STGMEDIUM *media, int count)
{
    // The object leaves with a count of 0. The caller must AddRef it before passing it on, or the
    // first matched AddRef and Release elsewhere would delete it.
    IDataObject *object = new (std::nothrow) SMPiMwDataObject(formats, media, count);
    if (!object) {
        // Ownership passed with the call, so failure does the same clean-up as the destructor, and
        // the caller must not free the arrays after either outcome.
        for (int i = 0; i < count; i++)
            ReleaseStgMedium(&media[i]);
        sm_ffree(formats);
        sm_ffree(media);
    }
    return object;
}

IDropSource *mw_drop_source_new(void) { return new (std::nothrow) SMPiMwDropSource; }

void mw_ole_fail_enumerators(int fail) { enumerators_fail = fail != 0; }

FORMATETC mw_formatetc(CLIPFORMAT format)
{
    FORMATETC f{};
    f.cfFormat = format;
    f.ptd = nullptr;
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    // find matches on tymed bits, so an entry built here answers requests that accept global
    // memory.
    f.tymed = TYMED_HGLOBAL;
    return f;
}

} // extern "C"
