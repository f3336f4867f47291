// The stand-in of the OLE Automation value calls (see oleaut.h) for hosts without them. It
// follows the ownership rules callers rely on: a BSTR is freed with SysFreeString; an array
// owns its BSTR and VARIANT elements and frees them when destroyed or shrunk; a locked array
// cannot be re-dimensioned or destroyed.
#include "platform/oleaut/oleaut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds and frees BSTR, VARIANT and one-dimensional SAFEARRAY values on the C heap and turns
// scalar values into BSTR text. Freeing is recursive: VariantClear destroys an array its VARIANT
// holds, SafeArrayDestroy passes the elements to release_elements, and that calls SysFreeString or
// VariantClear on them, so nested arrays go too. Conversions finish the new value before they
// clear the destination, so a failed allocation leaves the destination as it was.
// SafeArrayAccessData and SafeArrayUnaccessData must be paired, because their lock count blocks
// resizing and destruction while it is above zero.
std::size_t element_size(VARTYPE vt)
{
    // The mask drops VT_ARRAY and VT_BYREF, so VT_ARRAY | VT_I2 gives 2 just as VT_I2 does.
    switch (vt & VT_TYPEMASK) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    case VT_VARIANT:
        return sizeof(VARIANT);
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return sizeof(void *);
    case VT_DECIMAL:
        return 16;
    default:
        return 4;
    }
}

// Releases what elements first..count-1 own.
void release_elements(SAFEARRAY *array, ULONG first, ULONG count)
{
    char *data = static_cast<char *>(array->pvData);
    for (ULONG i = first; i < count; i++) {
        // The index is widened first so that, with a 64-bit size_t, a large offset does not wrap
        // at 32 bits.
        char *element = data + static_cast<std::size_t>(i) * array->cbElements;
        if (array->fFeatures & FADF_BSTR) {
            BSTR text;
            std::memcpy(&text, element, sizeof text);
            // Slots never filled hold null, which SysFreeString ignores.
            SysFreeString(text);
        } else if (array->fFeatures & FADF_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT *>(element));
        }
    }
}

// Each byte becomes one UTF-16 unit of the same value, with no UTF-8 decoding: byte 0xE9 gives
// U+00E9. Reading the bytes as unsigned keeps values above 0x7F from being sign-extended.
BSTR bstr_of(const std::string &text)
{
    std::u16string wide;
    for (unsigned char c : text)
        wide += static_cast<char16_t>(c);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR *text, UINT length)
{
    // The byte length in front, the characters, a terminating NUL.
    std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    // For 3 characters this is 4 + 6 + 2 = 12 bytes; the prefix stores 6 and the caller gets the
    // address 4 bytes into the block.
    char *block = static_cast<char *>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    std::uint32_t stored = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &stored, sizeof stored);
    BSTR result = reinterpret_cast<BSTR>(block + sizeof(std::uint32_t));
    // Null text is allowed and gives a zeroed string of the asked length for the caller to fill.
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

void SysFreeString(BSTR text)
{
    // The heap block starts at the length prefix, so free needs the address 4 bytes before the
    // characters.
    if (text)
        std::free(reinterpret_cast<char *>(text) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t bytes;
    // The length comes from the prefix and not from a search for the NUL, so embedded NULs count.
    std::memcpy(&bytes, reinterpret_cast<char *>(text) - sizeof bytes, sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

// Zeroing gives VT_EMPTY and frees nothing, so a value that owns something needs VariantClear
// instead.
void VariantInit(VARIANT *value) { std::memset(value, 0, sizeof *value); }

HRESULT VariantClear(VARIANT *value)
{
    // A by-reference value owns nothing: its target is left alone and only the VARIANT is reset.
    if (!(value->vt & VT_BYREF)) {
        if ((value->vt & VT_ARRAY) && value->parray) {
            HRESULT hr = SafeArrayDestroy(value->parray);
            // A locked array ends the call here with the VARIANT unchanged, so it still holds the
            // array.
            if (FAILED(hr))
                return hr;
        } else if (value->vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        }
    }
    VariantInit(value);
    return S_OK;
}

// Source and destination may be the same VARIANT, since the result is complete before the clear.
// The destination must be initialised, because whatever it holds is freed.
HRESULT VariantChangeType(VARIANT *destination, const VARIANT *source, USHORT, VARTYPE vt)
{
    if (source->vt == vt) {
        if (vt == VT_BSTR) {
            // A null source BSTR counts as length 0 and comes out as an allocated empty string.
            BSTR copy = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy)
                return E_OUTOFMEMORY;
            VariantClear(destination);
            destination->vt = VT_BSTR;
            destination->bstrVal = copy;
            return S_OK;
        }
        // A plain structure copy would leave two VARIANTs holding one array, so arrays and
        // references are refused.
        if (vt & (VT_ARRAY | VT_BYREF))
            return DISP_E_TYPEMISMATCH;
        VARIANT copy = *source;
        VariantClear(destination);
        *destination = copy;
        return S_OK;
    }
    if (vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    // Large enough for the longest results: 20 characters for a signed 64-bit number, 22 for a
    // double.
    char text[64];
    switch (source->vt) {
    case VT_I1: std::snprintf(text, sizeof text, "%d", source->cVal); break;
    case VT_UI1: std::snprintf(text, sizeof text, "%u", source->bVal); break;
    case VT_I2: std::snprintf(text, sizeof text, "%d", source->iVal); break;
    case VT_UI2: std::snprintf(text, sizeof text, "%u", source->uiVal); break;
    case VT_I4:
    case VT_INT: std::snprintf(text, sizeof text, "%d", static_cast<int>(source->lVal)); break;
    case VT_UI4:
    case VT_UINT: std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(source->ulVal)); break;
    case VT_I8: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(source->llVal)); break;
    case VT_UI8: std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(source->ullVal)); break;
    case VT_R4: std::snprintf(text, sizeof text, "%.7g", static_cast<double>(source->fltVal)); break;
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
    case VT_R8: std::snprintf(text, sizeof text, "%.15g", source->dblVal); break;
    // Any non-zero value counts as true, not just VARIANT_TRUE.
    case VT_BOOL: std::snprintf(text, sizeof text, "%s", source->boolVal ? "True" : "False"); break;
    case VT_LPSTR: {
        BSTR copy = bstr_of(source->byref ? static_cast<const char *>(source->byref) : "");
        if (!copy)
            return E_OUTOFMEMORY;
        VariantClear(destination);
        destination->vt = VT_BSTR;
        destination->bstrVal = copy;
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
    BSTR copy = bstr_of(text);
    if (!copy)
        return E_OUTOFMEMORY;
    VariantClear(destination);
    destination->vt = VT_BSTR;
    destination->bstrVal = copy;
    return S_OK;
}

SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT dimensions, SAFEARRAYBOUND *bounds)
{
    if (dimensions != 1 || !bounds)
        return nullptr;
    SAFEARRAY *array = static_cast<SAFEARRAY *>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array)
        return nullptr;
    array->cDims = 1;
    array->cbElements = static_cast<ULONG>(element_size(vt));
    // The feature flag is the only record of the element type; release_elements relies on it
    // later.
    switch (vt & VT_TYPEMASK) {
    case VT_BSTR: array->fFeatures = FADF_BSTR; break;
    case VT_VARIANT: array->fFeatures = FADF_VARIANT; break;
    case VT_DISPATCH: array->fFeatures = FADF_DISPATCH; break;
    case VT_UNKNOWN: array->fFeatures = FADF_UNKNOWN; break;
    default: break;
    }
    array->rgsabound[0] = bounds[0];
    std::size_t bytes = static_cast<std::size_t>(bounds[0].cElements) * array->cbElements;
    // Zeroed memory makes new elements null BSTRs or VT_EMPTY VARIANTs, which can be released
    // unfilled. An empty array still gets one byte, so null can only mean that memory ran out.
    array->pvData = std::calloc(bytes ? bytes : 1, 1);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY *array)
{
    if (!array)
        return S_OK;
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    release_elements(array, 0, array->rgsabound[0].cElements);
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY *array, SAFEARRAYBOUND *bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    ULONG old_count = array->rgsabound[0].cElements;
    ULONG new_count = bound->cElements;
    std::size_t bytes = static_cast<std::size_t>(new_count) * array->cbElements;
    // Dropped elements must be released while their memory still exists: going from 5 to 3 frees
    // what elements 3 and 4 own.
    if (new_count < old_count)
        release_elements(array, new_count, old_count);
    void *data = std::realloc(array->pvData, bytes ? bytes : 1);
    if (!data)
        return E_OUTOFMEMORY;
    array->pvData = data;
    // realloc leaves the added bytes undefined, and a later release would take them for pointers.
    if (new_count > old_count)
        std::memset(static_cast<char *>(data) + static_cast<std::size_t>(old_count) * array->cbElements, 0,
                    static_cast<std::size_t>(new_count - old_count) * array->cbElements);
    array->rgsabound[0].cElements = new_count;
    array->rgsabound[0].lLbound = bound->lLbound;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY *array, void **data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // The lock keeps the returned pointer valid, as SafeArrayRedim could otherwise move the data.
    array->cLocks++;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY *array)
{
    // The count is unsigned, so an unmatched call would wrap it and leave the array locked.
    if (!array || array->cLocks == 0)
        return E_UNEXPECTED;
    array->cLocks--;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY *array, UINT dimension, LONG *bound)
{
    if (!array || dimension != 1 || !bound)
        return E_INVALIDARG;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY *array, UINT dimension, LONG *bound)
{
    // Dimensions count from 1. The bound is inclusive: 3 elements from 0 give 2, and an empty
    // array gives one less than its lower bound.
    if (!array || dimension != 1 || !bound)
        return E_INVALIDARG;
    *bound = array->rgsabound[0].lLbound + static_cast<LONG>(array->rgsabound[0].cElements) - 1;
    return S_OK;
}
