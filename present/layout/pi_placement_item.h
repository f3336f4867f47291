// Placement items: how every widget, label and graphics object takes part in a layout pass.
// One item per object, or four for a box drawn as four sides; the layout gives each its
// requested geometry (where it was designed) and its natural size (what the window system
// shows), and the position algorithm writes the computed geometry back into the same item.
// Axis 0 is horizontal, axis 1 vertical.
#pragma once

#include <cstdint>

// Item kinds. A box drawn as four sides becomes four consecutive items whose kind is a line
// kind plus a side bit: the first side (top, left) and the second (bottom, right).
constexpr std::int16_t PI_ITEM_WIDGET = 1;
constexpr std::int16_t PI_ITEM_LABEL = 2;
constexpr std::int16_t PI_ITEM_HLINE = 3;
constexpr std::int16_t PI_ITEM_VLINE = 4;
constexpr std::int16_t PI_ITEM_BOX = 5;
constexpr std::int16_t PI_ITEM_REGION = 6; // a box whose inside is laid out on its own
constexpr std::int16_t PI_ITEM_SIDE_FIRST = 0x100;
constexpr std::int16_t PI_ITEM_SIDE_SECOND = 0x200;
constexpr std::int16_t PI_ITEM_SIDE_TOP = PI_ITEM_SIDE_FIRST | PI_ITEM_HLINE;
constexpr std::int16_t PI_ITEM_SIDE_BOTTOM = PI_ITEM_SIDE_SECOND | PI_ITEM_HLINE;
constexpr std::int16_t PI_ITEM_SIDE_LEFT = PI_ITEM_SIDE_FIRST | PI_ITEM_VLINE;
constexpr std::int16_t PI_ITEM_SIDE_RIGHT = PI_ITEM_SIDE_SECOND | PI_ITEM_VLINE;

// Item flags: a fixed item is never pushed or pulled on its own account.
constexpr std::uint16_t PI_ITEM_FIXED = 0x1;

// Anchor codes: the point of an item that stays where it was requested when its size changes.
constexpr std::int16_t PI_ANCHOR_START = 0;
constexpr std::int16_t PI_ANCHOR_CENTRE = 1;
constexpr std::int16_t PI_ANCHOR_END = 2;

struct PlacementAxis {
    std::int16_t requested_position; // pixels of the position mode
    std::int32_t computed_position;  // written by the position algorithm
    std::int16_t anchor;             // PI_ANCHOR_...
    std::int16_t requested_size;     // pixels of the position mode
    std::int32_t computed_size;      // natural size when built; the laid-out size after the run
};

struct PlacementItem {
    std::int16_t kind;
    std::int16_t index; // place in its context's item array
    std::uint16_t flags;
    void *object;       // the screen-manager widget, label or graphics object
    PlacementAxis axis[2];
};

inline bool pi_item_is_side(std::int16_t kind)
{
    return (kind & (PI_ITEM_SIDE_FIRST | PI_ITEM_SIDE_SECOND)) != 0;
}
