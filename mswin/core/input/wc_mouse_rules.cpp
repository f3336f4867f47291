// The mouse rules of the layer (see wc_mouse_rules.h).
#include "mswin/core/input/wc_mouse_rules.h"

#include <cstring>

namespace {

// Turns mouse messages into event steps and classifies windows and scrolls. The pending bit and
// the double-click mark belong to the caller and link successive calls: a press sets the bit, and
// a later release, a new press or the idle check settles it.
constexpr uint32_t kEndScroll = 8; // SB_ENDSCROLL

} // namespace

extern "C" {

int32_t wc_mouse_move_buttons(uint32_t keys, int32_t button[3])
{
    // One button is set and the others are left as they were, so the array must come in cleared.
    if (keys & WC_MK_LBUTTON)
        button[0] = 1;
    else if (keys & WC_MK_MBUTTON)
        button[1] = 1;
    else if (keys & WC_MK_RBUTTON)
        button[2] = 1;
    else
        return 0;
    return 1;
}

WcMouseStep wc_mouse_step(uint32_t *flags, int32_t *double_click, int32_t message, uint32_t keys)
{
    WcMouseStep step{};
    // Read before the switch changes the bit, so a second press still sees the first one open and
    // asks for its release.
    const bool pending = (*flags & WC_FLAG_LEFT_PENDING) != 0;
    switch (message) {
    case WC_MOUSE_MOVE:
        // Only a drag: a press pending that was no double click, and a button still held.
        if (pending && !*double_click)
            step.send = wc_mouse_move_buttons(keys, step.button);
        break;
    case WC_MOUSE_LEFT_UP:
        if (!pending)
            break;
        if (*double_click) {
            // The release of a double click: the press was its event already.
            *double_click = 0;
            break;
        }
        *flags &= ~WC_FLAG_LEFT_PENDING;
        step.send = 1;
        break;
    case WC_MOUSE_LEFT_DOUBLE:
    case WC_MOUSE_LEFT_DOWN:
        *double_click = message == WC_MOUSE_LEFT_DOUBLE ? 1 : 0;
        step.double_click = *double_click;
        step.release_first = pending ? 1 : 0;
        *flags |= WC_FLAG_LEFT_PENDING;
        step.button[0] = 1;
        step.send = 1;
        break;
    case WC_MOUSE_RIGHT_DOWN:
        step.button[2] = 1;
        step.post_click = 1;
        step.send = 1;
        break;
    default:
        break;
    }
    return step;
}

int32_t wc_mouse_release_due(uint32_t *flags, int32_t left_button_down)
{
    if (left_button_down || !(*flags & WC_FLAG_LEFT_PENDING))
        return 0;
    *flags &= ~WC_FLAG_LEFT_PENDING;
    return 1;
}

int32_t wc_classify_control(intptr_t id, intptr_t first_mdi_id, const char *class_name)
{
    // Tested first because MDI child ids are positive too; without the zero check, ids from 0 up
    // would count as dynamic.
    if (first_mdi_id > 0 && id >= first_mdi_id)
        return WC_WINDOW_DYNAMIC;
    if (id > 0)
        return WC_WINDOW_FIELD;
    if (id == 0) {
        const bool form = class_name && (std::strcmp(class_name, "vntdlg") == 0 || std::strcmp(class_name, "vntform") == 0);
        return form ? WC_WINDOW_FORM : WC_WINDOW_LABEL;
    }
    return static_cast<int32_t>(id);
}

int32_t wc_vscroll_ends(int32_t wheel, uintptr_t wparam)
{
    if (wheel)
        return 1;
    // The high word can carry a scroll position and must not affect the comparison.
    return (wparam & 0xffffu) == kEndScroll ? 1 : 0;
}

} // extern "C"
