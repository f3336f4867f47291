// The built-in key tables and the key translation decisions of the MS-Windows layer.
#include "mswin/core/input/wc_keys.h"

#include "vnt/sm_keys.h"

namespace {

// Serves two constant key tables and makes the key decisions from values the caller passes in, so
// nothing is kept between calls. A press is either left to become a character or queued as three
// words: zero, virtual key, modifier bits. The table rows use the same two forms, so a change to
// the decision must be matched by the rows. Alt letters, Ctrl+Tab and function keys have separate
// functions, fed by the caller's callbacks and flags.
#define WC_VK(vk, mods) {'\0', static_cast<char>(vk), static_cast<char>(mods), 0, 0, 0}
// The character sits in the first byte, which WC_VK leaves zero; that keeps character 0x09 apart
// from virtual key 0x09.
#define WC_CH(c) {static_cast<char>(c), 0, 0, 0, 0, 0}
// F1 is virtual key 0x70, so n counts from 0x6F: F5 is 0x74. F1 itself has the HELP row instead.
#define WC_PF(n) {WC_VK(0x6F + (n), 0x01), {0, 0}, SM_PF(n), "F" #n}
// Modifiers 0x03 are the virtual bit plus Shift. Shift F8 is left out of the list because the ADDM
// row already uses 0x77 with 0x03.
#define WC_SPF(n) {WC_VK(0x6F + (n), 0x03), {0, 0}, SM_SPF(n), "ShF" #n}

const PiKeyRow key_rows[] = {
    {WC_VK(0x05, 0x05), {0, 0}, CLAPP, "Alt F4"},
    {WC_CH(0x1b), {0, 0}, EXIT, "Esc"},
    {WC_CH(0x05), {0, 0}, EXIT, "Ctrl E"},
    {WC_CH(0x14), {0, 0}, XMIT, "Ctrl T"},
    {WC_VK(0x70, 0x01), {0, 0}, HELP, "F1"},
    {WC_VK(0x70, 0x05), {0, 0}, FHLP, "Ctrl F1"},
    {WC_CH(0x08), {0, 0}, BKSP, "Ctrl H"},
    {WC_CH(0x09), {0, 0}, TAB, "Tab"},
    {WC_CH(0x0d), {0, 0}, NL, "Enter"},
    {WC_VK(0x09, 0x03), {0, 0}, BACK, "Shift Tab"},
    {WC_VK(0x2e, 0x01), {0, 0}, DELE, "Del"},
    {WC_VK(0x2d, 0x01), {0, 0}, INS, "Ins"},
    {WC_CH(0x10), {0, 0}, LP, "Ctrl P"},
    {WC_VK(0x2e, 0x05), {0, 0}, FERA, "Ctrl Del"},
    {WC_VK(0x22, 0x05), {0, 0}, CLR, "Ctrl PgDn"},
    {WC_VK(0x22, 0x01), {0, 0}, SPGU, "PgDn"},
    {WC_VK(0x21, 0x01), {0, 0}, SPGD, "PgUp"},
    {WC_VK(0x27, 0x0d), {0, 0}, LSHF, "ShAlt RtArrow"},
    {WC_VK(0x25, 0x0d), {0, 0}, RSHF, "ShAlt LfArrow"},
    {WC_VK(0x25, 0x01), {0, 0}, LARR, "LfArrow"},
    {WC_VK(0x27, 0x01), {0, 0}, RARR, "RtArrow"},
    {WC_VK(0x26, 0x01), {0, 0}, UARR, "UpArrow"},
    {WC_VK(0x28, 0x01), {0, 0}, DARR, "DnArrow"},
    {WC_VK(0x25, 0x05), {0, 0}, LWRD, "Ctrl LfArrow"},
    {WC_VK(0x27, 0x05), {0, 0}, RWRD, "Ctrl RtArrow"},
    {WC_VK(0x21, 0x05), {0, 0}, REFR, "Ctrl PgUP"},
    {WC_CH(0x0c), {0, 0}, EMOH, "Ctrl L"},
    {WC_VK(0x2d, 0x07), {0, 0}, INSL, "ShCtrl Ins"},
    {WC_VK(0x2e, 0x07), {0, 0}, DELL, "ShCtrl Del"},
    {WC_CH(0x1a), {0, 0}, ZOOM, "Ctrl Z"},
    {WC_CH(0x13), {0, 0}, SFTS, "Ctrl S"},
    {WC_VK(0x4d, 0x07), {0, 0}, MTGL, "ShCtrl M"},
    {WC_CH(0x07), {0, 0}, DBUG, "Ctrl G"},
    {WC_VK(0x24, 0x01), {0, 0}, BOLN, "Home"},
    {WC_VK(0x23, 0x01), {0, 0}, EOLN, "End"},
    {WC_VK(0x24, 0x05), {0, 0}, BOFD, "Ctrl Home"},
    {WC_VK(0x23, 0x05), {0, 0}, EOFD, "Ctrl End"},
    {WC_VK(0x09, 0x05), {0, 0}, NCARD, "Ctrl Tab"},
    {WC_VK(0x09, 0x07), {0, 0}, PCARD, "ShCtrl Tab"},
    {WC_VK(0x77, 0x03), {0, 0}, ADDM, "ShF8"},
    {WC_VK(0x20, 0x05), {0, 0}, EXT, "Ctrl Space"},
    {WC_VK(0x26, 0x03), {0, 0}, EXTU, "Shift UpArrow"},
    {WC_VK(0x28, 0x03), {0, 0}, EXTD, "Shift DnArrow"},
    {WC_VK(0x25, 0x03), {0, 0}, EXTL, "Shift LfArrow"},
    {WC_VK(0x27, 0x03), {0, 0}, EXTR, "Shift RtArrow"},
    {WC_VK(0x25, 0x07), {0, 0}, EXTWL, "ShCtrl LfArrow"},
    {WC_VK(0x27, 0x07), {0, 0}, EXTWR, "ShCtrl RtArrow"},
    {WC_VK(0x24, 0x03), {0, 0}, EXTLB, "Shift Home"},
    {WC_VK(0x23, 0x03), {0, 0}, EXTLE, "Shift End"},
    {WC_VK(0x21, 0x03), {0, 0}, EXTPU, "Shift PgUp"},
    {WC_VK(0x22, 0x03), {0, 0}, EXTPD, "Shift PgDn"},
    {WC_VK(0x24, 0x07), {0, 0}, EXTFB, "ShCtrl Home"},
    {WC_VK(0x23, 0x07), {0, 0}, EXTFE, "ShCtrl End"},
    {WC_CH(0x17), {0, 0}, SLWRD, "Ctrl W"},
    {WC_CH(0x01), {0, 0}, SLALL, "Ctrl A"},
    WC_PF(2), WC_PF(3), WC_PF(4), WC_PF(5), WC_PF(6), WC_PF(7),
    WC_PF(8), WC_PF(9), WC_PF(10), WC_PF(11), WC_PF(12),
    WC_SPF(1), WC_SPF(2), WC_SPF(3), WC_SPF(4), WC_SPF(5), WC_SPF(6), WC_SPF(7),
    WC_SPF(9), WC_SPF(10), WC_SPF(11), WC_SPF(12),
};

// Reuses the sequences of Tab, Enter and Shift Tab from key_rows with other logical keys: Tab and
// Enter become WTAB and WNL, while TAB and NL move to Shift Tab and Ctrl Enter.
const PiKeyRow wordwrap_rows[] = {
    {WC_CH(0x09), {0, 0}, WTAB, "Tab"},
    {WC_CH(0x0d), {0, 0}, WNL, "Enter"},
    {WC_VK(0x09, 0x03), {0, 0}, TAB, "Shift Tab"},
    {WC_CH(0x0a), {0, 0}, NL, "Ctrl Enter"},
};

#undef WC_VK
#undef WC_CH
#undef WC_PF
#undef WC_SPF

// Stops the build when a row is added or lost; the count promised in the header changes with it.
static_assert(sizeof(key_rows) / sizeof(key_rows[0]) == 77, "77 key rows");
static_assert(sizeof(wordwrap_rows) / sizeof(wordwrap_rows[0]) == 4, "4 word-wrap rows");

} // namespace

int32_t wc_key_name_table(const PiKeyRow** rows)
{
    if (rows)
        *rows = key_rows;
    return static_cast<int32_t>(sizeof(key_rows) / sizeof(key_rows[0]));
}

int32_t wc_key_name_table_extra(const PiKeyRow** rows)
{
    if (rows)
        *rows = wordwrap_rows;
    return static_cast<int32_t>(sizeof(wordwrap_rows) / sizeof(wordwrap_rows[0]));
}

WcKeyDecision wc_key_virtual_decision(uint32_t key_data, uint32_t virtual_key, int32_t shift_down,
                                      int32_t ctrl_down, int32_t selection_deletable)
{
    const bool shift = shift_down != 0;
    const bool ctrl = ctrl_down != 0;
    const bool alt = (key_data & WC_KEYDATA_ALT) != 0;
    const int mods = (shift ? WC_KEYMOD_SHIFT : 0) | (ctrl ? WC_KEYMOD_CTRL : 0) |
                     (alt ? WC_KEYMOD_ALT : 0);
    // Ctrl+Alt is AltGr on many keyboards: its character must arrive, not the key.
    const bool chord = (alt && !ctrl) || (shift && ctrl);

    // Specific keys are tested before the ranges: Tab, Space and the lone modifier keys lie below
    // 0x30 and would otherwise be queued. Keys above 0x7f other than Num and Scroll Lock keep this
    // pass.
    int action = WC_KEY_PASS;
    const uint32_t vk = virtual_key;
    // Ctrl+Enter is no chord, so it passes and arrives as character 0x0a, the word-wrap NL row;
    // Shift+Ctrl+Enter is queued.
    if (vk == 0x08 || vk == 0x0d)
        action = chord ? WC_KEY_QUEUE : WC_KEY_PASS;
    else if (vk == 0x09 || vk == 0x1b)
        action = mods != 0 ? WC_KEY_QUEUE : WC_KEY_PASS;
    else if (vk >= 0x10 && vk <= 0x12)
        action = WC_KEY_PASS;
    else if (vk == 0x14 || vk == 0x90 || vk == 0x91)
        action = WC_KEY_LOCK_UPDATE;
    else if (vk == 0x20)
        action = mods != 0 && mods != WC_KEYMOD_SHIFT ? WC_KEY_QUEUE : WC_KEY_PASS;
    else if (vk == 0x2e)
        action = mods == 0 && selection_deletable ? WC_KEY_EDIT_DELETE : WC_KEY_QUEUE;
    else if (vk < 0x30)
        action = WC_KEY_QUEUE;
    else if (vk <= 0x6f)
        action = chord ? WC_KEY_QUEUE : WC_KEY_PASS;
    else if (vk <= 0x7f)
        action = WC_KEY_QUEUE;

    WcKeyDecision out{};
    out.action = action;
    // Shift+Left gives 0, 0x25, 0x03, the EXTL row. Ctrl+A passes instead and matches SLALL by its
    // character 0x01.
    if (action == WC_KEY_QUEUE) {
        out.words[0] = 0;
        out.words[1] = static_cast<uint16_t>(vk);
        out.words[2] = static_cast<uint16_t>(mods | WC_KEYMOD_VIRTUAL);
    }
    return out;
}

uint16_t wc_alt_mnemonic_word(uint32_t code, WcMnemonicKindFn mnemonic_kind)
{
    if (code < 0x20 || code > 0x100)
        return 0;
    int kind = 0;
    if (mnemonic_kind) {
        kind = mnemonic_kind(static_cast<int>(code));
        // A letter key's code is the capital, so a mnemonic known in lower case gets a second try.
        if (kind == 0 && code >= 'A' && code <= 'Z')
            kind = mnemonic_kind(code >= 'A' && code <= 'Z' ? static_cast<int>(code) + 32
                                                             : static_cast<int>(code));
    }
    if (kind == 1)
        return 0; // the frame's menu takes the key
    // The mask drops bit 0x20, so 'a' and 'A' both give 0x4103; a digit changes as well, '1'
    // giving 0x1103.
    return static_cast<uint16_t>(((code & 0x5f) << 8) + 3);
}

int32_t wc_ctrl_tab_allowed(const WcCtrlTabInputs* in)
{
    if (!in || !in->ctrl_tab_keydown || in->in_xform != 0)
        return 0;
    const int32_t key = in->shift_down ? PCARD : NCARD;
    // A claim is asked before the window stack and wins over a sibling window.
    if (in->key_claimed && in->key_claimed(in->context, key))
        return 1;
    // A sibling window's stack switches its windows through the MDI client.
    if (in->has_top_window && !(in->top_screen_flags & WC_SCREEN_KEEPS_CTRL_TAB) &&
        in->has_back_link && (in->back_screen_flags & WC_SCREEN_SIBLING))
        return 0;
    return 1;
}

int32_t wc_function_key_logical(uint32_t virtual_key, int32_t shift)
{
    // F3 (0x72) gives 0x6101 + 0x200 = 0x6301, and 0x4301 with Shift. The key must be 0x70 or
    // above, as the difference is unsigned.
    const int32_t key = 0x6101 + static_cast<int32_t>(virtual_key - 0x70) * 256;
    return shift ? key - 0x2000 : key;
}
