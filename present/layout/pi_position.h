// The position algorithm: places the items of one container (a form or a region) once each
// has its natural size. The items were designed on one grid (the old cell size) and are shown
// on another (the new cell size, 1 for results in cells). Each item keeps the point its anchor
// names where it was requested, scaled from the old grid to the new; items that grew push
// their neighbours apart, gaps that shrunk items leave are closed, a minimum spacing is kept,
// and starts are snapped to whole new pixels.
//
// All arithmetic is on integers in common units, in which one old cell and one new cell have
// the same length, so that scaling never rounds. Products are taken in 64 bits: a 254-column
// form at an 11-pixel stored cell shown at 10 already passes 2^31 in a product of two values.
// Every sort is stable, so the same screen lays out the same on every run and platform.
#pragma once

#include "present/layout/pi_placement_item.h"

#include <cstdint>

struct PositionParams {
    std::uint16_t old_cell[2];       // pixels of one cell of the requested geometry
    std::uint16_t new_cell[2];       // pixels of one cell of the result, 1 for cells
    std::int16_t min_spacing[2];     // old pixels; 0x7fff on an axis the user stretched
    std::int16_t region_margin[2];   // old pixels
    std::int16_t shift[2];           // out: total displacement, new pixels
    std::int16_t available[2];       // the container's inner requested size, old pixels
    std::int16_t end_room[2];        // out: the least room left after an item's end, new pixels
    std::int32_t resolve[2];         // close the gaps shrunk items leave on this axis
    std::int16_t item_count;
    PlacementItem *items;            // laid out in place; their order changes
};

// Runs the whole algorithm on the params' items; 0, or -1 when no working memory could be had
// (the items are then left as they were).
int pi_position_run(PositionParams *params);

// Greatest common divisor and least common multiple of two positive cell sizes.
std::int64_t pi_gcd(std::int64_t a, std::int64_t b);
std::int64_t pi_lcm(std::int64_t a, std::int64_t b);

// Test seam: while set, gap records cannot be allocated (as when memory runs out), so no gap
// is closed.
void pi_position_fail_gaps(bool fail);
