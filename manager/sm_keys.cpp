// Key input of the screen manager (least form, see sm_keys.h).
//
// The stack and the type-ahead are fixed rings, so reading and pushing back keys never
// allocates: messages about exhausted memory wait for their acknowledgement through here.
#include "manager/sm_keys.h"
#include "manager/mouse_state.h"

#include <cstdint>

namespace {

constexpr int kStackSize = 32;
constexpr int kTypeAheadSize = 32;
constexpr int kKeyCount = 65536;

SmKeyDevice device;
int key_stack[kStackSize];
int stack_depth;
int type_ahead[kTypeAheadSize];
int type_ahead_first;
int type_ahead_count;
std::uint16_t key_options[kKeyCount];
int abort_pending;

bool type_ahead_push(int key)
{
    if (type_ahead_count == kTypeAheadSize)
        return false;
    type_ahead[(type_ahead_first + type_ahead_count) % kTypeAheadSize] = key;
    type_ahead_count++;
    return true;
}

int type_ahead_pop()
{
    int key = type_ahead[type_ahead_first];
    type_ahead_first = (type_ahead_first + 1) % kTypeAheadSize;
    type_ahead_count--;
    return key;
}

} // namespace

extern "C" {

SmKeyDevice sm_key_device(SmKeyDevice new_device)
{
    SmKeyDevice previous = device;
    device = new_device;
    return previous;
}

int sm_getkey(void)
{
    if (stack_depth > 0)
        return key_stack[--stack_depth];
    if (type_ahead_count > 0)
        return type_ahead_pop();
    int key = device ? device(-1) : 0;
    return key ? key : ABORT;
}

int sm_ungetkey(int key)
{
    if (stack_depth == kStackSize)
        return -1;
    key_stack[stack_depth++] = key;
    return 0;
}

int sm_keyhit(int interval)
{
    if (stack_depth > 0 || type_ahead_count > 0)
        return 1;
    if (!device)
        return 0;
    int key = device(interval < 0 ? 0 : interval);
    if (!key)
        return 0;
    // A full type-ahead cannot happen here (it is empty), but a key is never dropped silently.
    return type_ahead_push(key) ? 1 : 0;
}

void sm_key_reset(void)
{
    stack_depth = 0;
    type_ahead_first = 0;
    type_ahead_count = 0;
}

int sm_keyoption(int key, int mode, int value)
{
    if (mode != 0 || key < 0 || key >= kKeyCount)
        return -1;
    int previous = key_options[key];
    if (value >= 0)
        key_options[key] = static_cast<std::uint16_t>(value);
    return previous;
}

int sm_isabort(int flag)
{
    int previous = abort_pending;
    if (flag == 0 || flag == 1)
        abort_pending = flag;
    return previous;
}

// The button flags live in the mouse layer's record; this is their bit-mask view.
int sm_mouse_buttons(void)
{
    int flags = 0;
    for (int i = 0; i < SM_MOUSE_BUTTON_FLAGS; i++)
        if (sm_mouse.buttons[i])
            flags |= 1 << i;
    return flags;
}

void sm_mouse_buttons_set(int flags)
{
    for (int i = 0; i < SM_MOUSE_BUTTON_FLAGS; i++)
        sm_mouse.buttons[i] = (flags >> i) & 1;
}

} // extern "C"
