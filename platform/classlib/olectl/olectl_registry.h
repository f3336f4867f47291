// What registering an ActiveX control or its property page writes under HKEY_CLASSES_ROOT, as
// lists of keys and values, and which key trees unregistering removes. The Windows side
// (win32/olectl_register_win32.cpp) writes and deletes exactly these lists, so what a registry
// holds after regsvr32 can be checked here without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One value under HKEY_CLASSES_ROOT: `name` empty for the key's default value; a key written
// without any value has `has_value` false.
struct OleRegValue {
    std::string key;
    std::string name;
    std::string text;
    bool has_value = true;

    bool operator==(const OleRegValue &) const = default;
};

// A control class: its GUIDs as "{...}" texts.
struct OleControlRegistration {
    std::string clsid;
    std::string progid;
    std::string type_name;   // the user type name (a string resource of the module)
    std::string module_path; // the control library's own file
    int toolbox_bitmap = 1;  // bitmap resource id of the toolbox picture
    std::uint32_t misc_status = 0;
    std::string typelib;
    int version_major = 1;
    int version_minor = 0;
};

// A class without the control's keys: a property page.
struct OleClassRegistration {
    std::string clsid;
    std::string progid;
    std::string type_name;
    std::string module_path;
};

std::vector<OleRegValue> olectl_control_keys(const OleControlRegistration &control);
std::vector<OleRegValue> olectl_class_keys(const OleClassRegistration &page);
// The key trees one class's unregistration deletes, deepest first is not needed: each is a tree.
std::vector<std::string> olectl_class_trees(const std::string &clsid, const std::string &progid);
// Whether a text is a GUID in registry form, "{8-4-4-4-12}" of hexadecimal digits.
bool olectl_is_guid_text(const std::string &text);
