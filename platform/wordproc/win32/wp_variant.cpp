// VARIANT conversions of the stand-in word processor and its driver.
#include "platform/wordproc/win32/wp_variant.h"

// Turns COM VARIANTs into plain WpValue records and back, moving text between UTF-16 and the
// process code page. Reading follows references and copies what they point at, so the result holds
// no pointer into the VARIANT. Writing fills a fresh VARIANT and allocates a new BSTR for text. A
// type outside the five handled keeps just its code when read and comes out as VT_EMPTY when
// written.
std::string wp_narrow(const wchar_t *text, int length)
{
    if (!text)
        return {};
    if (length < 0)
        length = static_cast<int>(wcslen(text));
    // The conversion call treats a zero length as an error, so empty text ends here.
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wp_widen(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

WpValue wp_from_variant(const VARIANT &v)
{
    // A reference to a VARIANT (0x400C) is followed to the inner value, so vt names the real type.
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) {
        WpValue inner = wp_from_variant(*v.pvarVal);
        inner.by_ref = true;
        return inner;
    }
    WpValue out;
    const VARTYPE base = v.vt & ~VT_BYREF;
    const bool ref = (v.vt & VT_BYREF) != 0;
    out.vt = base;
    out.by_ref = ref;
    switch (base) {
    case VT_I2: out.number = ref ? *v.piVal : v.iVal; break;
    case VT_I4: out.number = ref ? *v.plVal : v.lVal; break;
    case VT_BOOL: out.number = ref ? *v.pboolVal : v.boolVal; break;
    case VT_ERROR: out.number = ref ? *v.pscode : v.scode; break;
    case VT_BSTR: {
        const BSTR text = ref ? *v.pbstrVal : v.bstrVal;
        // The stored length keeps embedded nulls, and a null BSTR reads as empty text.
        out.text = wp_narrow(text, text ? static_cast<int>(SysStringLen(text)) : 0);
        break;
    }
    default: break;
    }
    return out;
}

void wp_to_variant(const WpValue &value, VARIANT *out)
{
    // This sets VT_EMPTY without freeing, so anything out held must be cleared beforehand.
    VariantInit(out);
    switch (value.vt) {
    case kWpI2: out->vt = VT_I2; out->iVal = static_cast<SHORT>(value.number); break;
    case kWpI4: out->vt = VT_I4; out->lVal = static_cast<LONG>(value.number); break;
    case kWpBool: out->vt = VT_BOOL; out->boolVal = value.number ? VARIANT_TRUE : VARIANT_FALSE; break;
    case kWpError: out->vt = VT_ERROR; out->scode = static_cast<SCODE>(value.number); break;
    case kWpBstr: {
        const std::wstring wide = wp_widen(value.text);
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        break;
    }
    default: break;
    }
}
