// The items of an ActiveX control's property bag: the widget's stored property strings (the
// ActiveX property strings, then the other_props strings, then subkey 77), each a typed name and
// value, sorted by name without regard to case so that the control's reads find them by
// bisection; what the control writes is replaced or appended. The OLE side (IPropertyBag over
// these items, bridge/win32/ax_bag_win32.cpp) adds the VARIANT conversions.
//
// Names and values come from screen files: any length and any count are taken; a string
// without "=" is no item.
#pragma once

#include <string>
#include <vector>

struct SmWidget;

// Item types: the AxPropType of the stored string (0 text, 1 int, 2 bool, 3 color, 4 date), or
// AX_ITEM_OPAQUE for a value the control wrote that has no text form (interfaces, arrays,
// user-defined types).
constexpr int AX_ITEM_OPAQUE = -1;

// Subkeys of the presentation-flag strings a bag is built from, in this order.
constexpr int AX_BAG_SOURCES[] = {74, 73, 77};

struct AxPropItem {
    int type;
    bool read;
    std::string name;
    std::string value; // colours already as decimal text
};

// Offers every stored string with a value, in source order: type, name, value. A nonzero
// answer stops. The answer of the last call, 0 when none.
typedef int (*AxBagCallback)(int type, const char *name, const char *value, void *user);
int ax_bag_collect(SmWidget *widget, AxBagCallback callback, void *user);

class AxBagItems {
public:
    AxBagItems() = default;
    explicit AxBagItems(SmWidget *widget);

    // The item of a name, case-insensitive among the sorted items, then among those appended;
    // null when none.
    AxPropItem *find(const char *name);
    // What the control writes: a name the bag keeps to itself is ignored (false); else the last
    // item of exactly that name gets the value, or a new item is appended (true).
    bool write(const char *name, int type, const char *value);

    std::size_t size() const { return items_.size(); }
    AxPropItem &operator[](std::size_t n) { return items_[n]; }
    const std::vector<AxPropItem> &items() const { return items_; }

private:
    std::vector<AxPropItem> items_;
    std::size_t sorted_ = 0; // items before this are sorted; those after were appended
};

// The type a Read chooses when asked for VT_EMPTY: VT_INT for an int item, VT_BOOL for a bool,
// VT_BSTR for everything else.
int ax_bag_read_type(int item_type);
// The item type of a value the control writes, from its VARIANT type (the array and
// by-reference bits ignored).
int ax_bag_write_type(int vartype);
// A name the control writes that the bag ignores: cut to 32 characters, any part of the text
// "_ExtentX\n_ExtentY\n_StockProps\n_Version" (so the empty name as well).
bool ax_bag_name_ignored(const char *name);
