// State of the mouse layer. Before the first event the mouse is over nothing: no field and
// no screen, and the positions relative to a screen read -1.
#include "manager/mouse/mouse_state.h"

namespace {
constexpr SmMouseState kNoEvent = {0, 0, {}, {}, -1, nullptr, -1, -1, 0.0};
} // namespace

SmMouseState sm_mouse = kNoEvent;

void sm_mouse_state_reset(void) { sm_mouse = kNoEvent; }
