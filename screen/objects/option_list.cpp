// The list source of an option menu or combo box (see option_list.h).
#include "screen/objects/option_list.h"

#include "screen/objects/edit_list.h"

namespace {

// Decodes a widget's list-source edit into mode, line count and screen name, leaving the defaults
// when the edit is absent or too short.
constexpr int kOptListSourceKey = 87;

} // namespace

OptListSource sm_optmnu_list_source(const SmWidget *widget)
{
    OptListSource source;
    int length = 0;
    const unsigned char *data =
        widget ? edit_find_nth(const_cast<SmWidget *>(widget)->head.ext, kOptListSourceKey, -1, 1, &length) : nullptr;
    if (!data || length < 2)
        return source;
    source.present = true;
    source.mode = data[0];
    source.lines = data[1];
    int n = 0;
    // The length bounds the scan, so a name without a NUL ends with the data.
    while (2 + n < length && data[2 + n])
        n++;
    source.screen.assign(reinterpret_cast<const char *>(data + 2), static_cast<std::size_t>(n));
    return source;
}
