// Fuzz target for the screen-file records that set up scrolling: field lengths (13),
// synchronised groups by element number (17 and 18), long values (22) and synchronised groups
// with edit lists (35).
//
// The first input byte picks the record, the second gives its item count, the rest is the
// payload. The screen holds plain fields, scrolling arrays of two heights and a word-wrapped
// text. Whatever the record says, reading it must answer 0, -1 or -5, leave every scroll
// record's counts inside its limits, and the screen must free cleanly.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "fuzz/array_records_screen.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    SmScreen *screen = array_records::make_screen();
    require(screen != nullptr);
    screen_set_current(screen);
    const unsigned char *payload = data + 2;
    long length = static_cast<long>(size - 2);
    int count = data[1];
    int result = 0;
    switch (data[0] % 4) {
    case 0:
        result = screen_read_lengths(screen, payload, length, count);
        break;
    case 1:
        result = screen_read_sync_groups(screen, payload, length, count);
        break;
    case 2:
        result = screen_read_long_values(screen, payload, length, count);
        break;
    default:
        result = sm_sync_read(screen, payload, length, count);
        break;
    }
    require(result == 0 || result == -1 || result == -5);
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element) || !element->widget->scroll)
            continue;
        ScrollRecord *scroll = element->widget->scroll;
        require(scroll->store.count >= 0 && scroll->store.count <= scroll->store.maximum);
        require(scroll->store.first_displayed >= 1);
    }
    screen_free(screen);
    sm_cur_screen = nullptr;
    return 0;
}
