// Mouse inquiries: sm_ms_inquire, sm_mus_form and sm_mus_time, read from the mouse layer's
// record of the last mouse event.
#include "vnt/sm_options.h"

#include "manager/mouse/mouse_state.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

// Flag i of the array in bit i.
int flag_bits(const unsigned char *flags, int count)
{
    int bits = 0;
    for (int i = 0; i < count; i++)
        if (flags[i])
            bits |= 1 << i;
    return bits;
}

} // namespace

extern "C" int sm_ms_inquire(int code)
{
    switch (code) {
    case MOUSE_LINE: return sm_mouse.line;
    case MOUSE_COLM: return sm_mouse.col;
    case MOUSE_SHIFT: return flag_bits(sm_mouse.modifiers, SM_MOUSE_MODIFIERS);
    case MOUSE_BUTTONS: return flag_bits(sm_mouse.buttons, SM_MOUSE_BUTTON_FLAGS);
    case MOUSE_FIELD: return sm_mouse.field > 0 ? sm_mouse.field : -1;
    case MOUSE_FORM_LINE: return sm_mouse.screen ? sm_mouse.form_line : -1;
    case MOUSE_FORM_COLM: return sm_mouse.screen ? sm_mouse.form_col : -1;
    default: return -1; // MOUSE_FIELD_POS included
    }
}

extern "C" const char *sm_mus_form(void)
{
    char *name = sm_scratch_buf();
    const char *screen_name = sm_mouse.screen ? sm_mouse.screen->name : nullptr;
    size_t length = screen_name ? strnlen(screen_name, SM_SCRATCH_SIZE - 1) : 0;
    std::memcpy(name, screen_name ? screen_name : "", length);
    name[length] = '\0';
    return name;
}

extern "C" double sm_mus_time(void) { return sm_mouse.time; }
