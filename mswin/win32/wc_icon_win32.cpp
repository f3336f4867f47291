// Icons and cursors that forms name in their attributes: the system's by their IDI_ and IDC_
// names, others from resources, picture libraries and .ico files. A picture that exists but
// cannot be read gives the stock one and one line naming it.
#include "mswin/win32/wc_win32.h"

#include <cstring>
#include <string>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/wc_icon.h"

namespace {

struct StockName {
    const char *name;
    LPCSTR resource;
};

const StockName kCursors[] = {
    {"IDC_ARROW", IDC_ARROW},   {"IDC_IBEAM", IDC_IBEAM},     {"IDC_WAIT", IDC_WAIT},
    {"IDC_CROSS", IDC_CROSS},   {"IDC_UPARROW", IDC_UPARROW}, {"IDC_SIZE", IDC_SIZE},
    {"IDC_ICON", IDC_ICON},     {"IDC_SIZENWSE", IDC_SIZENWSE}, {"IDC_SIZENESW", IDC_SIZENESW},
    {"IDC_SIZEWE", IDC_SIZEWE}, {"IDC_SIZENS", IDC_SIZENS},   {"IDC_SIZEALL", IDC_SIZEALL},
    {"IDC_NO", IDC_NO},         {"IDC_APPSTARTING", IDC_APPSTARTING}, {"IDC_HELP", IDC_HELP},
    {"IDC_HAND", IDC_HAND},
};

const StockName kIcons[] = {
    {"IDI_APPLICATION", IDI_APPLICATION}, {"IDI_HAND", IDI_HAND},       {"IDI_QUESTION", IDI_QUESTION},
    {"IDI_EXCLAMATION", IDI_EXCLAMATION}, {"IDI_ASTERISK", IDI_ASTERISK}, {"IDI_WINLOGO", IDI_WINLOGO},
    {"IDI_WARNING", IDI_WARNING},         {"IDI_ERROR", IDI_ERROR},     {"IDI_INFORMATION", IDI_INFORMATION},
};

template <size_t N>
LPCSTR stock(const StockName (&table)[N], const char *name)
{
    for (const StockName &entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return entry.resource;
    return nullptr;
}

// A named picture that is there but did not load: said once per load, naming the file.
void report_unreadable(const char *what, const char *name, const char *extension)
{
    if (!mw_find_file_or_member(name, extension))
        return; // not there at all: no icon, nothing to say
    const std::string text = std::string("The ") + what + " \"" + name + "\" cannot be read\n";
    wc_output_defer(text.c_str());
}

} // namespace

extern "C" {

HICON wc_load_icon_file(const char *name)
{
    WcIconImage image{};
    if (!name || !*name || wc_icon_read_file(name, &image) != 0)
        return nullptr;
    // The parser has checked the image: its header, colours, colour rows and mask rows.
    const auto *start = static_cast<const unsigned char *>(image.data);
    const size_t size = static_cast<size_t>(image.mask_bits - start) +
                        image.mask_row_bytes * static_cast<size_t>(image.height);
    HICON icon = CreateIconFromResourceEx(static_cast<PBYTE>(image.data), static_cast<DWORD>(size),
                                          TRUE, 0x00030000, image.width, image.height, 0);
    wc_icon_image_free(&image);
    return icon;
}

HICON wc_load_icon_by_name(const char *name)
{
    if (!name || !*name)
        return nullptr;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(wc_globals()->resource_instance);
    if (HICON icon = LoadIconA(instance ? instance : GetModuleHandleA(nullptr), name))
        return icon;
    if (HICON icon = mw_slib_find_icon(name))
        return icon;
    return wc_load_icon_file(name);
}

HICON wc_widget_load_icon(HWND window, const char *attribute)
{
    HICON icon = nullptr;
    if (attribute && *attribute) {
        if (LPCSTR resource = stock(kIcons, attribute))
            icon = LoadIconA(nullptr, resource);
        else if (!(icon = wc_load_icon_by_name(attribute)))
            report_unreadable("icon", attribute, ".ico");
    }
    if (!icon)
        icon = LoadIconA(nullptr, IDI_APPLICATION);
    if (window && icon) {
        HICON small_icon = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
        HICON big = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                 GetSystemMetrics(SM_CYICON), 0));
        SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon ? small_icon : icon));
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big ? big : icon));
    }
    return icon;
}

HCURSOR wc_widget_load_cursor(const char *attribute, HCURSOR current)
{
    if (!attribute || !*attribute)
        return reinterpret_cast<HCURSOR>(wc_globals()->arrow_cursor ? wc_globals()->arrow_cursor
                                                                    : reinterpret_cast<uintptr_t>(LoadCursorA(nullptr, IDC_ARROW)));
    if (LPCSTR resource = stock(kCursors, attribute))
        return LoadCursorA(nullptr, resource);
    if (HCURSOR cursor = wc_load_cursor_by_name(attribute))
        return cursor;
    if (const char *path = mw_find_file_or_member(attribute, ".cur")) {
        const std::string file(path); // the found name is scratch
        if (HANDLE cursor = LoadImageA(nullptr, file.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE))
            return static_cast<HCURSOR>(cursor);
        report_unreadable("cursor", attribute, ".cur");
    }
    return current ? current : LoadCursorA(nullptr, IDC_ARROW); // the form keeps what it had
}

} // extern "C"
