// The OLE Automation value types the runtime converts script values to and from: VARIANT,
// SAFEARRAY, BSTR and the few calls over them that the conversion uses. On Windows these are
// the system's own (oleauto.h, oleaut32). Elsewhere a small stand-in of our own with the same
// names, layouts that follow the same rules (the type word first, the data 8 bytes after the
// start of a VARIANT; a BSTR points behind its 32-bit byte length; a SAFEARRAY of one or more
// bounds whose last one may be re-dimensioned), so the conversions are built and tested
// natively. The stand-in's BSTR characters are 16-bit UTF-16 units, as on Windows.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h>
#else

#include <cstdint>

typedef std::int32_t HRESULT;
typedef std::uint16_t VARTYPE;
typedef char16_t OLECHAR;
typedef OLECHAR *BSTR;
typedef std::int16_t VARIANT_BOOL;
typedef std::uint16_t USHORT;
typedef std::uint32_t ULONG;
typedef std::int32_t LONG;
typedef std::uint32_t UINT;

#define S_OK ((HRESULT)0)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0xfff,
};

struct SAFEARRAY;

typedef struct VARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        std::int64_t llVal;
        std::uint64_t ullVal;
        std::int32_t lVal;
        std::uint32_t ulVal;
        std::int32_t intVal;
        std::uint32_t uintVal;
        std::int16_t iVal;
        std::uint16_t uiVal;
        signed char cVal;
        unsigned char bVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        void *pdispVal;
        void *punkVal;
        SAFEARRAY *parray;
        void *byref;
    };
} VARIANT;

typedef struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

// Features: what the elements own, so that destroying or shrinking the array frees it.
#define FADF_BSTR 0x100
#define FADF_UNKNOWN 0x200
#define FADF_DISPATCH 0x400
#define FADF_VARIANT 0x800

typedef struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void *pvData;
    SAFEARRAYBOUND rgsabound[1]; // cDims bounds; the stand-in keeps one dimension's room
} SAFEARRAY;

BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

void VariantInit(VARIANT *value);
HRESULT VariantClear(VARIANT *value);
// Converts to another type; the stand-in knows the conversions to VT_BSTR from the numbers,
// the truth value and VT_LPSTR, and the identity.
HRESULT VariantChangeType(VARIANT *destination, const VARIANT *source, USHORT flags, VARTYPE vt);

// One-dimensional arrays only in the stand-in (cDims must be 1).
SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT dimensions, SAFEARRAYBOUND *bounds);
HRESULT SafeArrayDestroy(SAFEARRAY *array);
HRESULT SafeArrayRedim(SAFEARRAY *array, SAFEARRAYBOUND *bound);
HRESULT SafeArrayAccessData(SAFEARRAY *array, void **data);
HRESULT SafeArrayUnaccessData(SAFEARRAY *array);
HRESULT SafeArrayGetLBound(SAFEARRAY *array, UINT dimension, LONG *bound);
HRESULT SafeArrayGetUBound(SAFEARRAY *array, UINT dimension, LONG *bound);

#endif
