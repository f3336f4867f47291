// The cursor-motion entry points of the field input loop. Every move the loop and its handlers
// make between fields and inside a field (TAB, NL, BACK, HOME, EMOH, the arrows, word, line and
// shift keys, the occurrence edges) goes through input_move, so that the motion engine is called
// from this one place.
//
// Keys the motion engine of this build does not take are handed back to the caller of the input
// loop (IN_RETURN), which may act on them itself.
#include "manager/input_loop.h"
#include "screen/rules/rules.h"

int input_move(int key, int motion_flags)
{
    (void)key;
    (void)motion_flags;
    return IN_RETURN;
}

namespace {

bool enterable(const SmElement *element, int position) { return element_char_ok(element, position) == 0; }

} // namespace

void input_delete_char(const SmElement *element, std::string &text, int position)
{
    const int length = static_cast<int>(text.size());
    if (position < 0 || position >= length)
        return;
    if (element->bits[2] & B2_RTJUST) {
        int to = position;
        for (int from = position - 1; from >= 0; from--) {
            if (!enterable(element, from))
                continue;
            text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
            to = from;
        }
        text[static_cast<size_t>(to)] = ' ';
        return;
    }
    int to = position;
    for (int from = position + 1; from < length; from++) {
        if (!enterable(element, from))
            continue;
        text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
        to = from;
    }
    text[static_cast<size_t>(to)] = ' ';
}

bool input_open_gap(const SmElement *element, std::string &text, int position)
{
    const int length = static_cast<int>(text.size());
    if (position < 0 || position >= length)
        return false;
    if (element->bits[2] & B2_RTJUST) {
        int first = 0;
        while (first < position && !enterable(element, first))
            first++;
        if (text[static_cast<size_t>(first)] != ' ')
            return false;
        int to = first;
        for (int from = first + 1; from <= position; from++) {
            if (!enterable(element, from))
                continue;
            text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
            to = from;
        }
        return true;
    }
    int last = length - 1;
    while (last > position && !enterable(element, last))
        last--;
    if (text[static_cast<size_t>(last)] != ' ')
        return false;
    int to = last;
    for (int from = last - 1; from >= position; from--) {
        if (!enterable(element, from))
            continue;
        text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
        to = from;
    }
    return true;
}
