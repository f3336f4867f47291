// Ambient property answers of the ActiveX container (ax_ambient.h).
#include "bridge/activex/ax_ambient.h"

// Answers from the state passed in and keeps nothing between calls. The flags are tested as bits,
// so 3 (method and property read) is answered while 1 gets the member-not-found status, as does an
// unknown id.
AxAmbientAnswer ax_ambient_answer(int dispid, unsigned flags, const AxAmbientState &state)
{
    const AxAmbientAnswer missing{AX_DISP_E_MEMBERNOTFOUND, AX_AMBIENT_NONE, 0};
    if (!(flags & AX_DISPATCH_PROPERTYGET))
        return missing;
    // The cast keeps all 32 bits, so a colour of 0x80000000 or above comes out negative.
    auto integer = [](std::uint32_t value) { return AxAmbientAnswer{0, AX_AMBIENT_I4, static_cast<std::int32_t>(value)}; };
    auto boolean = [](bool value) { return AxAmbientAnswer{0, AX_AMBIENT_BOOL, value ? 1 : 0}; };
    switch (dispid) {
    case AX_AMBIENT_BACKCOLOR:
        return integer(state.back_color);
    case AX_AMBIENT_FONT:
        return AxAmbientAnswer{0, AX_AMBIENT_FONT_DISPATCH, 0};
    case AX_AMBIENT_FORECOLOR:
        return integer(state.fore_color);
    case AX_AMBIENT_LOCALEID:
        return integer(AX_AMBIENT_LOCALE);
    case AX_AMBIENT_USERMODE:
        return boolean(state.user_mode != 0);
    // The exact opposite of user mode: a state of 0 answers 1 here and 0 there.
    case AX_AMBIENT_UIDEAD:
        return boolean(state.user_mode == 0);
    case AX_AMBIENT_AUTOCLIP:
        return boolean(true);
    case AX_AMBIENT_MESSAGEREFLECT:
    case AX_AMBIENT_SHOWGRABHANDLES:
    case AX_AMBIENT_SHOWHATCHING:
    case AX_AMBIENT_DISPLAYASDEFAULT:
    case AX_AMBIENT_SUPPORTSMNEMONICS:
        return boolean(false);
    default:
        return missing;
    }
}
