// Property-bag items of ActiveX controls (ax_bag_items.h).
//
// The widget's strings are read once, when the bag is made; the bag never writes back into the
// widget: what a control writes stays in the bag, which lives for one initialisation.
#include "bridge/activex/ax_bag_items.h"

#include "property/activex/ax_props.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPropertyKey = 62;
constexpr std::size_t kWrittenNameMost = 32;
const char kIgnoredNames[] = "_ExtentX\n_ExtentY\n_StockProps\n_Version";

// VARIANT types, the same numbers on every platform.
enum {
    kVtI2 = 2, kVtI4 = 3, kVtDate = 7, kVtBstr = 8, kVtDispatch = 9, kVtBool = 11, kVtUnknown = 13,
    kVtI1 = 16, kVtUi1 = 17, kVtUi2 = 18, kVtUi4 = 19, kVtI8 = 20, kVtUi8 = 21, kVtInt = 22, kVtUint = 23,
    kVtSafearray = 27, kVtCarray = 28, kVtUserdefined = 29, kVtTypemask = 0xfff
};

int compare_names(const char *a, const char *b)
{
    for (;; a++, b++) {
        int ca = sm_tolower(static_cast<unsigned char>(*a));
        int cb = sm_tolower(static_cast<unsigned char>(*b));
        if (ca != cb || !ca)
            return ca - cb;
    }
}

// A stored string up to its first NUL (records carry their terminator, or not).
std::string record_text(const unsigned char *data, int length)
{
    const char *text = reinterpret_cast<const char *>(data);
    const void *end = std::memchr(text, '\0', static_cast<std::size_t>(length));
    std::size_t size = end ? static_cast<std::size_t>(static_cast<const char *>(end) - text)
                           : static_cast<std::size_t>(length);
    return std::string(text, size);
}

int add_item(int type, const char *name, const char *value, void *user)
{
    static_cast<std::vector<AxPropItem> *>(user)->push_back(AxPropItem{type, false, name, value});
    return 0;
}

} // namespace

int ax_bag_collect(SmWidget *widget, AxBagCallback callback, void *user)
{
    if (!widget || !callback)
        return 0;
    for (int subkey : AX_BAG_SOURCES) {
        for (int n = 1;; n++) {
            int length = 0;
            const unsigned char *data = edit_find_nth(widget->head.ext, kPropertyKey, subkey, n, &length);
            if (!data)
                break;
            if (length < 1)
                continue;
            std::string string = record_text(data, length);
            const char *name = nullptr;
            const char *value = nullptr;
            int type = ax_prop_parse(string.c_str(), &name, &value);
            if (!value || !name)
                continue;
            // The parser's buffer is reused by the next string: copied before the callback.
            std::string name_copy(name), value_copy(value);
            int answer = callback(type, name_copy.c_str(), value_copy.c_str(), user);
            if (answer)
                return answer;
        }
    }
    return 0;
}

AxBagItems::AxBagItems(SmWidget *widget)
{
    ax_bag_collect(widget, add_item, &items_);
    std::stable_sort(items_.begin(), items_.end(), [](const AxPropItem &a, const AxPropItem &b) {
        return compare_names(a.name.c_str(), b.name.c_str()) < 0;
    });
    sorted_ = items_.size();
}

AxPropItem *AxBagItems::find(const char *name)
{
    if (!name)
        return nullptr;
    std::size_t low = 0, high = sorted_;
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        int order = compare_names(items_[middle].name.c_str(), name);
        if (order == 0) {
            // The first of equal names, so that a name stored twice reads its first string.
            while (middle > 0 && compare_names(items_[middle - 1].name.c_str(), name) == 0)
                middle--;
            return &items_[middle];
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // What the control wrote itself is found as well, so a later read gets it back.
    for (std::size_t n = sorted_; n < items_.size(); n++)
        if (compare_names(items_[n].name.c_str(), name) == 0)
            return &items_[n];
    return nullptr;
}

bool AxBagItems::write(const char *name, int type, const char *value)
{
    std::string cut(name ? name : "");
    if (cut.size() > kWrittenNameMost)
        cut.resize(kWrittenNameMost);
    if (ax_bag_name_ignored(cut.c_str()))
        return false;
    for (std::size_t n = items_.size(); n-- > 0;) {
        if (items_[n].name == cut) {
            items_[n].value = value ? value : "";
            return true;
        }
    }
    items_.push_back(AxPropItem{type, false, cut, value ? value : ""});
    return true;
}

int ax_bag_read_type(int item_type)
{
    switch (item_type) {
    case 1:
        return kVtInt;
    case 2:
        return kVtBool;
    default:
        return kVtBstr;
    }
}

int ax_bag_write_type(int vartype)
{
    switch (vartype & kVtTypemask) {
    case kVtI2: case kVtI4: case kVtI1: case kVtUi1: case kVtUi2: case kVtUi4:
    case kVtI8: case kVtUi8: case kVtInt: case kVtUint:
        return 1;
    case kVtDate:
        return 4;
    case kVtBool:
        return 2;
    case kVtDispatch: case kVtUnknown: case kVtSafearray: case kVtCarray: case kVtUserdefined:
        return AX_ITEM_OPAQUE;
    default:
        return 0;
    }
}

bool ax_bag_name_ignored(const char *name)
{
    std::string cut(name ? name : "");
    if (cut.size() > kWrittenNameMost)
        cut.resize(kWrittenNameMost);
    return std::strstr(kIgnoredNames, cut.c_str()) != nullptr;
}
