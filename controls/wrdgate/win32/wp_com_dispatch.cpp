// Automation drivers of the word-processor operations.
#include "controls/wrdgate/win32/wp_com_dispatch.h"

#include <cstdio>

#include "platform/wordproc/win32/wp_variant.h"

// Turns calls with plain values into IDispatch calls, and their outcomes into plain values,
// further drivers or a thrown WpFault. The factory makes the first driver from a program id;
// invoke wraps an object that a call returns in a driver of its own, so callers walk from object
// to object. Each driver owns one reference, which its destructor gives back unless detach has
// cleared the pointer. The error text made here is never empty, as the code number stands in for a
// missing one.
std::string wp_hresult_text(HRESULT hr)
{
    char *text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string out = length && text ? std::string(text, length) : std::string();
    if (text)
        LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    if (out.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "Error 0x%08lX", static_cast<unsigned long>(hr));
        out = code;
    }
    return out;
}

WpComDispatch::~WpComDispatch()
{
    if (dispatch_)
        dispatch_->Release();
}

WpResult WpComDispatch::invoke(int dispid, int kind, const std::vector<WpValue> &args)
{
    if (!dispatch_)
        throw WpFault(E_POINTER, "No object.");
    // Values and the variants the references point at; rgvarg holds the last argument first.
    const size_t count = args.size();
    // Both vectors get their full size here, because passed keeps pointers into values and a later
    // reallocation would leave them dangling.
    std::vector<VARIANT> values(count), passed(count);
    for (size_t i = 0; i < count; i++) {
        wp_to_variant(args[i], &values[i]);
        // With two arguments, args[0] lands in passed[1] and args[1] in passed[0]. A property put
        // relies on this: its named argument is the first entry of rgvarg, so the new value must
        // come last in args.
        VARIANT &slot = passed[count - 1 - i];
        VariantInit(&slot);
        if (args[i].by_ref) {
            slot.vt = VT_BYREF | VT_VARIANT;
            slot.pvarVal = &values[i];
        } else {
            // A shallow copy: texts and objects stay owned by values, and clearing passed as well
            // would free them twice.
            slot = values[i];
        }
    }
    DISPID put_name = DISPID_PROPERTYPUT;
    DISPPARAMS params{count ? passed.data() : nullptr, nullptr, static_cast<UINT>(count), 0};
    if (kind == kWpPropertyPut) {
        params.rgdispidNamedArgs = &put_name;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT bad_arg = 0;
    const HRESULT hr = dispatch_->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, static_cast<WORD>(kind), &params,
                                         kind == kWpPropertyPut ? nullptr : &result, &exception, &bad_arg);
    for (VARIANT &v : values)
        VariantClear(&v);
    if (FAILED(hr)) {
        if (hr == DISP_E_EXCEPTION) {
            // A server may leave the texts out until asked, so this must run before the
            // description is read.
            if (exception.pfnDeferredFillIn)
                exception.pfnDeferredFillIn(&exception);
            const std::string text = wp_narrow(exception.bstrDescription);
            const HRESULT code = exception.scode ? exception.scode : hr;
            SysFreeString(exception.bstrSource);
            SysFreeString(exception.bstrDescription);
            SysFreeString(exception.bstrHelpFile);
            throw WpFault(code, text.empty() ? wp_hresult_text(code) : text);
        }
        throw WpFault(hr, wp_hresult_text(hr));
    }
    WpResult out;
    if (result.vt == VT_DISPATCH) {
        out.value.vt = kWpDispatch;
        // A null object gives a result of kind kWpDispatch without a driver, so callers must test
        // object before using it.
        if (result.pdispVal)
            out.object = std::make_unique<WpComDispatch>(result.pdispVal); // takes the result's reference
        return out;
    }
    out.value = wp_from_variant(result);
    VariantClear(&result);
    return out;
}

std::unique_ptr<WpDispatch> WpComFactory::create(const std::string &progid)
{
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(wp_widen(progid).c_str(), &clsid);
    if (FAILED(hr))
        throw WpFault(hr, wp_hresult_text(hr));
    IUnknown *unknown = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                          IID_IUnknown, reinterpret_cast<void **>(&unknown));
    if (FAILED(hr))
        throw WpFault(hr, wp_hresult_text(hr));
    IDispatch *dispatch = nullptr;
    hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch));
    // Released before the check, so this reference is given back whether or not the object
    // supports IDispatch.
    unknown->Release();
    if (FAILED(hr))
        throw WpFault(hr, wp_hresult_text(hr));
    return std::make_unique<WpComDispatch>(dispatch);
}
