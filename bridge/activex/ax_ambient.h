// The ambient properties a container answers its controls (colours, font, locale, user mode and
// the fixed flags), as a table independent of OLE: the Win32 site's ambient IDispatch turns an
// answer into its VARIANT.
#pragma once

#include <cstdint>

// Ambient DISPIDs the container knows.
enum AxAmbientId {
    AX_AMBIENT_BACKCOLOR = -701,
    AX_AMBIENT_FONT = -703,
    AX_AMBIENT_FORECOLOR = -704,
    AX_AMBIENT_LOCALEID = -705,
    AX_AMBIENT_MESSAGEREFLECT = -706,
    AX_AMBIENT_USERMODE = -709,
    AX_AMBIENT_UIDEAD = -710,
    AX_AMBIENT_SHOWGRABHANDLES = -711,
    AX_AMBIENT_SHOWHATCHING = -712,
    AX_AMBIENT_DISPLAYASDEFAULT = -713,
    AX_AMBIENT_SUPPORTSMNEMONICS = -714,
    AX_AMBIENT_AUTOCLIP = -715,
};

// The locale every ambient LocaleID request gets: the system default's neutral form.
constexpr int AX_AMBIENT_LOCALE = 1024;

// What the answer is: a 32-bit integer, a boolean (1 or 0, not VARIANT_TRUE), or the font, which
// the site supplies itself.
enum AxAmbientKind { AX_AMBIENT_NONE, AX_AMBIENT_I4, AX_AMBIENT_BOOL, AX_AMBIENT_FONT_DISPATCH };

struct AxAmbientState {
    std::uint32_t back_color; // COLORREF
    std::uint32_t fore_color;
    int user_mode;            // 1 when the screen is not open in the screen editor
};

struct AxAmbientAnswer {
    std::int32_t status; // S_OK or DISP_E_MEMBERNOTFOUND
    AxAmbientKind kind;  // AX_AMBIENT_NONE with a failure: the result stays a false boolean
    std::int32_t value;
};

constexpr std::int32_t AX_DISP_E_MEMBERNOTFOUND = static_cast<std::int32_t>(0x80020003u);
constexpr unsigned AX_DISPATCH_PROPERTYGET = 2;

// The answer to an ambient request (flags of IDispatch::Invoke). Only property reads answer.
AxAmbientAnswer ax_ambient_answer(int dispid, unsigned flags, const AxAmbientState &state);
