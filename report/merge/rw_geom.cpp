// Geometry attributes of report objects as the merge, the clean-up and the item table read and
// write them: presentation flags holding real numbers ("%.2f", grid lines and columns) or
// integers ("%d", pixels). Only a window system keeps them; on a character screen they read as
// absent and a write deletes them.
#include "report/merge/rw_merge.h"

#include <cctype>
#include <cstdio>

#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/sm_screen.h"

namespace {

// Reads and writes object geometry held as text in presentation flags. Each getter passes the
// flag's text through one parser and turns a failed parse into -1, so an absent flag and
// unreadable text look alike to callers. The setters treat a negative value as a request to
// delete, and the add functions chain getter and setter, skipping attributes that read as
// negative.
const char *flag_text(void *object, int attribute)
{
    if (!object || !rw_pixel_screens())
        return nullptr;
    return pi_flag_get(static_cast<SmObjHead *>(object)->ext, attribute, nullptr);
}

} // namespace

bool rw_pixel_screens() { return pi_control_installed(); }

// On failure neither *value nor *end is written, so callers must test the result first.
bool rw_parse_real(const char *text, double *value, const char **end)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        text++;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    double number = 0;
    // Zero means no point has been seen yet; afterwards it is the weight of the next decimal
    // digit. For "12.5" the number reaches 12, the point sets 0.1, and 5 adds 0.5.
    double scale = 0;
    bool digits = false;
    for (; *text; text++) {
        // The cast matters because isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(*text))) {
            digits = true;
            if (scale > 0) {
                number += (*text - '0') * scale;
                scale /= 10;
            } else {
                number = number * 10 + (*text - '0');
            }
        } else if (*text == '.' && scale == 0) {
            scale = 0.1;
        } else {
            // A second point also ends the number: "1.2.3" gives 1.2 and leaves *end at ".3".
            break;
        }
    }
    if (!digits)
        return false;
    *value = negative ? -number : number;
    if (end)
        *end = text;
    return true;
}

void rw_geom_set_real(void *object, int attribute, double value)
{
    if (!object)
        return;
    if (value < 0 || !rw_pixel_screens()) {
        pi_flag_set(object, attribute, 0, nullptr);
        return;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.2f", value);
    pi_flag_set(object, attribute, 0, text);
}

void rw_geom_set_int(void *object, int attribute, int value)
{
    if (!object)
        return;
    if (value < 0 || !rw_pixel_screens()) {
        pi_flag_set(object, attribute, 0, nullptr);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    pi_flag_set(object, attribute, 0, text);
}

// Goes round flag_text because that returns null without a window system.
int rw_geom_stored_int(void *object, int attribute)
{
    double value = 0;
    const char *text = object ? pi_flag_get(static_cast<SmObjHead *>(object)->ext, attribute, nullptr) : nullptr;
    return rw_parse_real(text, &value, nullptr) && value >= 0 ? static_cast<int>(value) : -1;
}

double rw_geom_get_real(void *object, int attribute)
{
    double value = 0;
    return rw_parse_real(flag_text(object, attribute), &value, nullptr) ? value : -1;
}

int rw_geom_get_int(void *object, int attribute)
{
    double value = 0;
    if (!rw_parse_real(flag_text(object, attribute), &value, nullptr))
        return -1;
    // The fraction is dropped, not rounded: "12.75" gives 12.
    return static_cast<int>(value);
}

void rw_geom_add_real(void *object, int attribute, double delta)
{
    const double value = rw_geom_get_real(object, attribute);
    if (value >= 0)
        rw_geom_set_real(object, attribute, value + delta);
}

void rw_geom_add_int(void *object, int attribute, int delta)
{
    const int value = rw_geom_get_int(object, attribute);
    if (value >= 0)
        rw_geom_set_int(object, attribute, value + delta);
}
