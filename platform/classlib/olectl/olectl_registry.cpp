// Registration key lists of controls and plain classes. In-process servers are registered for
// apartment threading: the controls' methods run on the host's thread.
#include "platform/classlib/olectl/olectl_registry.h"

#include <cctype>

namespace {

// Builds, in memory only, the ordered key and value lists that describe a class's registration.
// Controls and plain classes share add_class_base for the server path, threading model and ProgID
// entries; olectl_control_keys then appends what only a control has. olectl_class_trees names the
// roots of the same keys for removal, so a key added outside those roots would not be covered by
// it.
void add(std::vector<OleRegValue> &out, const std::string &key, const std::string &name, const std::string &text)
{
    out.push_back({key, name, text, true});
}

void add_class_base(std::vector<OleRegValue> &out, const std::string &clsid, const std::string &progid,
                    const std::string &type_name, const std::string &module_path)
{
    const std::string key = "CLSID\\" + clsid;
    add(out, key, "", type_name);
    add(out, key + "\\InprocServer32", "", module_path);
    add(out, key + "\\InprocServer32", "ThreadingModel", "Apartment");
    // Without a ProgID the last three entries are left out; an empty one would make the key of the
    // class name an empty path.
    if (!progid.empty()) {
        add(out, key + "\\ProgID", "", progid);
        add(out, progid, "", type_name);
        add(out, progid + "\\CLSID", "", clsid);
    }
}

} // namespace

std::vector<OleRegValue> olectl_control_keys(const OleControlRegistration &control)
{
    std::vector<OleRegValue> out;
    add_class_base(out, control.clsid, control.progid, control.type_name, control.module_path);
    const std::string key = "CLSID\\" + control.clsid;
    // This key counts by its presence alone, so it is pushed directly with has_value false instead
    // of through add.
    out.push_back({key + "\\Control", "", "", false});
    add(out, key + "\\ToolboxBitmap32", "", control.module_path + ", " + std::to_string(control.toolbox_bitmap));
    // The status of the content aspect (1) is the one containers read.
    add(out, key + "\\MiscStatus", "", "0");
    add(out, key + "\\MiscStatus\\1", "", std::to_string(control.misc_status));
    add(out, key + "\\TypeLib", "", control.typelib);
    add(out, key + "\\Version", "", std::to_string(control.version_major) + "." + std::to_string(control.version_minor));
    return out;
}

std::vector<OleRegValue> olectl_class_keys(const OleClassRegistration &page)
{
    std::vector<OleRegValue> out;
    add_class_base(out, page.clsid, page.progid, page.type_name, page.module_path);
    return out;
}

// The CLSID tree covers every subkey listed above for the class, and the ProgID tree its CLSID
// link. An empty ProgID is left out so that no empty path is handed on for deletion.
std::vector<std::string> olectl_class_trees(const std::string &clsid, const std::string &progid)
{
    std::vector<std::string> out{"CLSID\\" + clsid};
    if (!progid.empty())
        out.push_back(progid);
    return out;
}

// Compares position by position with a 38-character shape: an X takes a hexadecimal digit of
// either case, and braces and hyphens must match exactly.
bool olectl_is_guid_text(const std::string &text)
{
    static const char shape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != sizeof shape - 1)
        return false;
    for (size_t i = 0; i < text.size(); i++) {
        // The cast keeps a negative char out of isxdigit, whose behaviour is undefined for it.
        const bool ok = shape[i] == 'X' ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}
