// Presentation flags in key-62 edit records (see pi_flags.h).
//
// The packed bit record must hold exactly 4 data bytes; one of another length can only come
// from a damaged screen file and is treated as absent, so no byte outside its data is read or
// written. Numeric text flags are exchanged with other runtimes through screen files, so their
// decimal point is always ".", whatever the C locale or the display decimal point says.
#include "screen/objects/pi_flags.h"

#include "foundation/files/kw_internal.h"
#include "foundation/messages/yes_no_decimal.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"

#include <clocale>
#include <cstring>
#include <string>

namespace {

constexpr int kPiKey = 62;
constexpr int kPackedSubkey = 1;

bool numeric_flag(int flag)
{
    static const int numeric[] = {9,  10, 13, 14, 15, 16, 17, 18, 19, 24, 25,
                                  37, 38, 48, 49, 50, 51, 62, 63, 64, 65, 76};
    for (int n : numeric)
        if (n == flag)
            return true;
    return false;
}

// The 4 data bytes of the packed record, or null when absent or damaged.
const unsigned char *packed_bits(ExtRecord *chain)
{
    return pi_flag_packed_data(edit_run_find_raw(edit_list_data(chain), kPiKey, kPackedSubkey));
}

// A value written with a comma for its decimal point (a C library formatting under another
// locale, or the display decimal point) gets "." instead.
std::string with_dot(const char *text)
{
    std::string value(text);
    if (value.find('.') != std::string::npos)
        return value;
    const char *locale_point = std::localeconv()->decimal_point;
    char points[2] = {locale_point && *locale_point ? *locale_point : '.',
                      static_cast<char>(sm_decimal_point())};
    for (char &c : value)
        if (c != '.' && (c == points[0] || c == points[1])) {
            c = '.';
            break;
        }
    return value;
}

} // namespace

const unsigned char *pi_flag_packed_data(const unsigned char *record)
{
    if (!record || record[0] != 3 + PI_FLAG_BYTES)
        return nullptr;
    return record + 3;
}

const char *pi_flag_get(ExtRecord *chain, int flag, int *set)
{
    if (set)
        *set = 0;
    if (flag < 0)
        return nullptr;
    if (flag < PI_FIRST_BIT_FLAG) {
        int length;
        const unsigned char *data = edit_find_sub(chain, kPiKey, flag, &length);
        if (!data || length < 1 || data[length - 1] != 0)
            return nullptr;
        return reinterpret_cast<const char *>(data);
    }
    int bit = flag - PI_FIRST_BIT_FLAG;
    if (bit / 8 >= PI_FLAG_BYTES)
        return nullptr;
    const unsigned char *bits = packed_bits(chain);
    if (bits && set)
        *set = (bits[bit / 8] >> (bit % 8)) & 1;
    return reinterpret_cast<const char *>(bits);
}

int pi_flag_set(void *object, int flag, int on, const char *text)
{
    if (!object || flag < 0)
        return -1;
    if (flag < PI_FIRST_BIT_FLAG) {
        if (!text || !*text)
            return edit_put(object, kPiKey, flag, 0, nullptr, 0);
        std::string value = numeric_flag(flag) ? with_dot(text) : std::string(text);
        const char *stored = pi_flag_get(static_cast<SmObjHead *>(object)->ext, flag, nullptr);
        if (stored && value == stored)
            return 0;
        return edit_put(object, kPiKey, flag, 0, value.c_str(), 0);
    }
    int bit = flag - PI_FIRST_BIT_FLAG;
    if (bit / 8 >= PI_FLAG_BYTES)
        kw_assert_fail("(which - (int)PI_first_flag) / 8 < PI_flag_bytes", "addin", 165);
    unsigned char bits[PI_FLAG_BYTES] = {0, 0, 0, 0};
    if (const unsigned char *old = packed_bits(static_cast<SmObjHead *>(object)->ext))
        std::memcpy(bits, old, PI_FLAG_BYTES);
    auto mask = static_cast<unsigned char>(1u << (bit % 8));
    bits[bit / 8] = static_cast<unsigned char>(on ? bits[bit / 8] | mask : bits[bit / 8] & ~mask);
    bool any = bits[0] | bits[1] | bits[2] | bits[3];
    if (!any)
        return edit_put(object, kPiKey, kPackedSubkey, 0, nullptr, 0);
    return edit_put(object, kPiKey, kPackedSubkey, 0, bits, PI_FLAG_BYTES);
}

void pi_flags_reset(int kind, void *object)
{
    static const int screen_flags[] = {13, 14, 25, 24, 45, 44};
    static const int object_flags[] = {16, 15, 37, 38, 40, 39, 42, 41, 46, 47, 75};
    if (!object)
        return;
    if (kind == SM_OBJ_SCREEN)
        for (int flag : screen_flags)
            pi_flag_set(object, flag, 0, nullptr);
    else
        for (int flag : object_flags)
            pi_flag_set(object, flag, 0, nullptr);
}

void pi_flags_reset_screen(SmScreen *screen)
{
    if (!screen || screen->pi_reset != 1)
        return;
    pi_flags_reset(SM_OBJ_SCREEN, screen);
    for (int i = 0; i < screen->element_count; i++)
        if (SmElement *e = screen->elements[i]; e && e->widget && element_is_first(e))
            pi_flags_reset(SM_OBJ_WIDGET, e->widget);
    for (SmLabel *label = screen->labels; label; label = label->next)
        pi_flags_reset(SM_OBJ_LABEL, label);
    for (SmArea *area = screen->areas; area; area = area->next)
        pi_flags_reset(SM_OBJ_AREA, area);
    for (int g = 1; g < screen->group_count; g++)
        if (SmGroup *group = screen->groups[g])
            pi_flags_reset(SM_OBJ_GROUP, group);
    for (SmTableView *view = screen_table_views(screen); view; view = view->next)
        pi_flags_reset(SM_OBJ_TABLE_VIEW, view);
    for (SyncGroup *sync = screen_sync_groups(screen); sync; sync = sync->next)
        pi_flags_reset(SM_OBJ_SYNC_GROUP, sync);
}

int pi_string_add(void *object, int subkey, const char *text)
{
    if (!object || !text || !*text)
        return -2;
    int count = edit_count(static_cast<SmObjHead *>(object)->ext, 60, subkey);
    return edit_put(object, 60, subkey, count + 1, text, 0);
}

const char *pi_string_get(ExtRecord *chain, int subkey, int i)
{
    int length;
    const unsigned char *data = edit_find_nth(chain, 60, subkey, i + 1, &length);
    if (!data || length < 1 || data[length - 1] != 0)
        return nullptr;
    return reinterpret_cast<const char *>(data);
}
