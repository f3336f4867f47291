// The report wizard names the widgets it generates after the field they show, with a one-letter
// prefix for their role: "L" a label (its first letter upper case), "H" a history, "T" a total
// (or a history of two parts), "I" an index, "V" a table view, and "proto_chart" the chart. The
// wizard's screens find them again through these functions, which answer a name only when an
// object of exactly that name is on the current screen.
#include "report/wizard/rw_wizard.h"

#include <cstring>

#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "vnt/sm_memory.h"

namespace {

constexpr std::size_t kNameBuffer = 32;
constexpr std::size_t kPartWithSecond = 14;
constexpr std::size_t kPartAlone = 29;
constexpr std::size_t kKeptTail = 3;

char name_buffer[kNameBuffer];

bool empty(const char *text) { return !text || !*text; }

// Appends a part of at most limit characters; a longer part keeps its last characters in
// place of the last ones written, so that names differing at their end stay apart.
void append_part(std::size_t &at, const char *part, std::size_t limit, bool keep_tail)
{
    const std::size_t length = std::strlen(part);
    const std::size_t taken = length < limit ? length : limit;
    std::memcpy(name_buffer + at, part, taken);
    at += taken;
    if (keep_tail && length > limit)
        std::memcpy(name_buffer + at - kKeptTail, part + length - kKeptTail, kKeptTail);
    name_buffer[at] = '\0';
}

const char *found_on_screen()
{
    return sm_cur_screen && screen_find_object(name_buffer, sm_cur_screen) ? name_buffer : nullptr;
}

const char *wizard_name(const char *prefix, const char *first, const char *second)
{
    std::memset(name_buffer, 0, sizeof name_buffer);
    std::size_t at = std::strlen(prefix);
    std::memcpy(name_buffer, prefix, at);
    const bool two_parts = !empty(second);
    append_part(at, first ? first : "", two_parts ? kPartWithSecond : kPartAlone, two_parts);
    if (std::strcmp(prefix, "L") == 0 && name_buffer[1])
        name_buffer[1] = static_cast<char>(sm_toupper(static_cast<unsigned char>(name_buffer[1])));
    if (two_parts) {
        name_buffer[at++] = '_';
        append_part(at, second, kPartWithSecond, true);
    }
    return found_on_screen();
}

} // namespace

extern "C" {

const char *wz_widget_field(const char *name) { return wizard_name("", name, nullptr); }

const char *wz_widget_label(const char *name) { return wizard_name("L", name, nullptr); }

const char *wz_widget_history(const char *first, const char *second)
{
    if (!empty(first) && !empty(second))
        return wizard_name("T", first, second);
    return wizard_name("H", first, second);
}

const char *wz_widget_graph(const char *)
{
    std::strcpy(name_buffer, "proto_chart");
    return found_on_screen();
}

const char *wz_widget_index(const char *name) { return wizard_name("I", name, nullptr); }

const char *wz_widget_tv(const char *name) { return wizard_name("V", name, nullptr); }

const char *wz_widget_total(const char *first, const char *second) { return wizard_name("T", first, second); }

} // extern "C"
