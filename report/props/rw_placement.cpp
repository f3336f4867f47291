// The placement record of the widgets and labels of report screens: edit record 61 holding
// the alignment, role and group-link numbers (16-bit, most significant byte first) and three
// NUL-terminated strings (the source, the reset link and the second link).
//
// The record comes from screen files, so it is read only as far as it is whole: a number beyond
// its length, or a string whose terminator is not inside it, reads as the default, and so does
// every string after it; nothing past the record is read. A record that would not fit in an edit
// record (255 bytes) is not written and the old one stays.
#include "report/props/rw_props.h"

#include <cstring>
#include <string>
#include <vector>

#include "report/nodes/rw_node.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_rw.h"

namespace {

constexpr int kPlacementKey = '=';
constexpr int kHeadBytes = 2;
constexpr int kNumbersEnd = 8;
constexpr int kRecordLimit = 256;

int number_at(const unsigned char *record, int length, int offset, int fallback)
{
    if (offset + 2 > length)
        return fallback;
    return (record[offset] << 8) | record[offset + 1];
}

// The placement property a request names, answered as an integer or a string.
bool is_string_prop(int prop) { return prop == PR_RW_VALUE_SOURCE || prop == PR_RW_INITIALIZE_IN || prop == PR_RW_UPDATE_IN; }

} // namespace

void rw_placement_read(void *object, RwPlacement *out)
{
    *out = RwPlacement{0, 0, kRwNoGroupLink, "", "", ""};
    if (!object)
        return;
    const unsigned char *record = edit_find_raw(obj_chain(object), kPlacementKey);
    if (!record || record[0] <= kHeadBytes)
        return;
    const int length = record[0];
    out->alignment = number_at(record, length, 2, 0);
    out->role = number_at(record, length, 4, 0);
    out->group_link = number_at(record, length, 6, kRwNoGroupLink);
    const char **strings[] = {&out->source, &out->reset_link, &out->second_link};
    int at = kNumbersEnd;
    for (const char **text : strings) {
        if (at >= length)
            return;
        const void *end = std::memchr(record + at, '\0', static_cast<std::size_t>(length - at));
        if (!end)
            return;
        *text = reinterpret_cast<const char *>(record + at);
        at = static_cast<int>(static_cast<const unsigned char *>(end) - record) + 1;
    }
}

std::vector<unsigned char> rw_placement_bytes(const RwPlacement *record)
{
    const char *texts[] = {record->source ? record->source : "", record->reset_link ? record->reset_link : "",
                           record->second_link ? record->second_link : ""};
    std::size_t length = kNumbersEnd;
    for (const char *text : texts)
        length += std::strlen(text) + 1;
    if (length >= kRecordLimit)
        return {};
    std::vector<unsigned char> data;
    data.push_back(static_cast<unsigned char>(length));
    data.push_back(kPlacementKey);
    const int numbers[] = {record->alignment, record->role, record->group_link};
    for (int number : numbers) {
        data.push_back(static_cast<unsigned char>((number >> 8) & 0xff));
        data.push_back(static_cast<unsigned char>(number & 0xff));
    }
    for (const char *text : texts)
        data.insert(data.end(), text, text + std::strlen(text) + 1);
    return data;
}

int rw_placement_write(void *object, const RwPlacement *record)
{
    if (!object || !record)
        return PR_E_PROP;
    const std::vector<unsigned char> data = rw_placement_bytes(record);
    if (data.empty())
        return PR_E_PROP;
    return edit_set(object, kPlacementKey, data.data() + kHeadBytes, static_cast<int>(data.size()) - kHeadBytes) == 0
               ? 0
               : PR_E_PROP;
}

int rw_prop_get_placement(PropRequest *request)
{
    request->type = PR_TYPE_INT;
    request->ival = 0;
    request->sval = "";
    if (!(request->flags & 1) && !rw_prop_applies(request->object, request->prop))
        return PR_E_PROP;
    RwPlacement placement;
    rw_placement_read(request->object, &placement);
    switch (request->prop) {
    case PR_RW_PLACEMENT: request->ival = placement.alignment; return 0;
    case PR_RW_VALUE: request->ival = placement.role; return 0;
    case PR_RW_CONTEXT: request->ival = placement.group_link; return 0;
    case PR_RW_VALUE_SOURCE: request->type = PR_TYPE_STR; request->sval = placement.source; return 0;
    case PR_RW_INITIALIZE_IN: request->type = PR_TYPE_STR; request->sval = placement.reset_link; return 0;
    case PR_RW_UPDATE_IN: request->type = PR_TYPE_STR; request->sval = placement.second_link; return 0;
    default: return PR_E_PROP;
    }
}

int rw_prop_set_placement(PropRequest *request)
{
    void *object = request->object;
    const int prop = request->prop;
    if (prop < PR_RW_PLACEMENT || prop > PR_RW_CONTEXT)
        return PR_E_PROP;
    RwPlacement read;
    rw_placement_read(object, &read);
    // The strings are copied: writing the record replaces the list they point into.
    std::string texts[3] = {read.source, read.reset_link, read.second_link};
    RwPlacement placement = read;
    // What no longer applies in the object's present state is cleared on every write.
    const int string_props[3] = {PR_RW_VALUE_SOURCE, PR_RW_INITIALIZE_IN, PR_RW_UPDATE_IN};
    for (int i = 0; i < 3; i++)
        if (!rw_prop_applies(object, string_props[i]))
            texts[i].clear();
    if (!rw_prop_applies(object, PR_RW_CONTEXT))
        placement.group_link = kRwNoGroupLink;
    const char *text = request->sval ? request->sval : "";
    if (is_string_prop(prop)) {
        texts[prop - PR_RW_VALUE_SOURCE] = text;
    } else if (prop == PR_RW_PLACEMENT) {
        placement.alignment = request->ival;
    } else if (prop == PR_RW_VALUE) {
        placement.role = request->ival;
    } else {
        placement.group_link = request->ival;
    }
    placement.source = texts[0].c_str();
    placement.reset_link = texts[1].c_str();
    placement.second_link = texts[2].c_str();
    return rw_placement_write(object, &placement);
}
