// The property bag of an ActiveX control and the control's initialisation (ax_site_win32.h).
//
// The bag is IPropertyBag over the widget's stored strings (bridge/activex/ax_bag_items.h): a
// control that loads from a bag reads what it knows; every stored property it did not read is
// then set through its IDispatch, quietly, in the bag's sorted order. A control without a bag
// is initialised empty (IPersistStreamInit, or IPersistStorage on a storage in memory) and gets
// all of them that way. Nothing is written back into the widget: its strings change only
// through the property setter and the screen editor.
#include "bridge/win32/ax_site_win32.h"

#include "bridge/activex/ax_bag_items.h"
#include "bridge/win32/com_guard_win32.h"
#include "ksl/builtins/ksl_automation.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"

#include <new>
#include <string>

namespace {

constexpr std::size_t kVariantData = 8; // the value's offset in a VARIANT

class SmPropertyBag : public IPropertyBag {
public:
    explicit SmPropertyBag(SmWidget *widget) : items_(widget) {}
    virtual ~SmPropertyBag() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyBag))
            return E_NOINTERFACE;
        *out = static_cast<IPropertyBag *>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT *variant, IErrorLog *) override
    {
        if (!name || !variant)
            return E_POINTER;
        AxPropItem *item = items_.find(com_to_narrow(name, 0));
        if (!item)
            return E_INVALIDARG;
        VARTYPE wanted = variant->vt;
        if (wanted == VT_EMPTY) {
            wanted = static_cast<VARTYPE>(ax_bag_read_type(item->type));
            variant->vt = wanted;
            variant->bstrVal = nullptr;
        }
        if (item->type == AX_PROP_DATE_ITEM && (wanted == VT_R8 || wanted == VT_DATE)) {
            // A stored date is read as the user writes dates, in the user's locale.
            DATE date = 0;
            std::wstring wide(com_to_wide(item->value.c_str(), 0));
            HRESULT hr = VarDateFromStr(const_cast<OLECHAR *>(wide.c_str()), LOCALE_USER_DEFAULT, 0, &date);
            if (FAILED(hr))
                return E_FAIL;
            variant->date = date;
        } else {
            KslValue value{};
            value.type = KSL_STRING;
            value.data.text = const_cast<char *>(item->value.c_str());
            void *slot = wanted == VT_VARIANT ? static_cast<void *>(variant)
                                              : reinterpret_cast<char *>(variant) + kVariantData;
            if (ksl_value_to_variant(&value, wanted, slot) != 0)
                return E_FAIL;
        }
        item->read = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT *variant) override
    {
        if (!name || !variant)
            return E_POINTER;
        std::string narrow = com_to_narrow(name, 0);
        if (ax_bag_name_ignored(narrow.c_str()))
            return S_OK;
        int type = ax_bag_write_type(variant->vt);
        VARIANT copy;
        VariantInit(&copy);
        // An object's value is asked of the object itself, which may fault.
        HRESULT hr = E_FAIL;
        if (!com_guarded([&] { hr = VariantChangeType(&copy, variant, VARIANT_NOVALUEPROP, VT_BSTR); }, nullptr))
            return E_FAIL;
        if (FAILED(hr)) {
            VariantClear(&copy);
            return E_FAIL;
        }
        std::string text = copy.bstrVal ? com_to_narrow(copy.bstrVal, 0) : "";
        VariantClear(&copy);
        try {
            items_.write(narrow.c_str(), type, text.c_str());
        } catch (...) {
            return E_FAIL;
        }
        return S_OK;
    }

    AxBagItems &items() { return items_; }

private:
    // AxPropType's date, as the bag's items carry it.
    static constexpr int AX_PROP_DATE_ITEM = 4;
    ULONG references_ = 0;
    AxBagItems items_;
};

} // namespace

IPropertyBag *ax_property_bag_new(SmWidget *widget)
{
    return new (std::nothrow) SmPropertyBag(widget);
}

HRESULT SmAxControlSite::init_storage()
{
    auto *bag = new (std::nothrow) SmPropertyBag(widget);
    if (!bag)
        return E_OUTOFMEMORY;
    bag->AddRef();
    IOleClientSite *site = nullptr;
    GetInterface(IID_IOleClientSite, reinterpret_cast<void **>(&site));

    DWORD misc = 0;
    HRESULT hr = ole_object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    const bool site_first = SUCCEEDED(hr) && (misc & OLEMISC_SETCLIENTSITEFIRST);
    invisible_at_run_time = SUCCEEDED(hr) && (misc & OLEMISC_INVISIBLEATRUNTIME);
    if (site_first)
        ole_object->SetClientSite(site);

    const bool has_items = bag->items().size() > 0;
    IPersistPropertyBag *persist_bag = nullptr;
    IPersistStreamInit *persist_stream = nullptr;
    IPersistStorage *persist_storage = nullptr;
    ComFault fault;
    if (SUCCEEDED(ole_object->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void **>(&persist_bag)))) {
        if (!com_guarded([&] { hr = has_items ? persist_bag->Load(bag, nullptr) : persist_bag->InitNew(); }, &fault))
            hr = DISP_E_EXCEPTION;
        persist_bag->Release();
    } else if (SUCCEEDED(ole_object->QueryInterface(IID_IPersistStreamInit,
                                                    reinterpret_cast<void **>(&persist_stream)))) {
        if (!com_guarded([&] { hr = persist_stream->InitNew(); }, &fault))
            hr = DISP_E_EXCEPTION;
        persist_stream->Release();
    } else if (SUCCEEDED(ole_object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void **>(&persist_storage)))) {
        ILockBytes *bytes = nullptr;
        IStorage *storage = nullptr;
        hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
        if (SUCCEEDED(hr))
            hr = StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_CREATE, 0, &storage);
        if (SUCCEEDED(hr) && !com_guarded([&] { hr = persist_storage->InitNew(storage); }, &fault))
            hr = DISP_E_EXCEPTION;
        if (storage)
            storage->Release();
        if (bytes)
            bytes->Release();
        persist_storage->Release();
    }
    if (FAILED(hr)) {
        // The control stays without its stored state and, from this step, without a site. A
        // fault is told as the status with its text; the creation goes on, as after any failure.
        if (hr == DISP_E_EXCEPTION && fault.code)
            sm_com_set_status_text(DISP_E_EXCEPTION, com_fault_text(fault).c_str());
        bag->Release();
        if (site)
            site->Release();
        return hr;
    }

    if (has_items) {
        int id = pr_obj_id(0, widget);
        sm_com_set_quiet(1);
        for (std::size_t n = 0; n < bag->items().size(); n++) {
            const AxPropItem &item = bag->items()[n];
            if (!item.read && id > 0)
                sm_com_set_property(id, item.name.c_str(), item.value.c_str());
        }
        sm_com_set_quiet(0);
    }
    bag->Release();
    if (!site_first)
        ole_object->SetClientSite(site);
    if (site)
        site->Release();
    return S_OK;
}
