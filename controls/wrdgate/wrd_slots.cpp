// Statement and select slots.
#include "controls/wrdgate/wrd_slots.h"

// Keeps texts by zero-based index, where only set can lengthen the list.
int WrdSlots::set(int index, const std::string &text)
{
    if (index < 0)
        return 1;
    // Setting slot 4 of a list of two makes five, with 2 and 3 empty.
    if (static_cast<size_t>(index) >= slots_.size())
        slots_.resize(static_cast<size_t>(index) + 1);
    slots_[static_cast<size_t>(index)] = text;
    return 0;
}

int WrdSlots::append(int index, const std::string &text)
{
    if (index < 0 || static_cast<size_t>(index) >= slots_.size())
        return 1;
    slots_[static_cast<size_t>(index)] += text;
    return 0;
}
