// Picture editing in Paint: the steps of EditPicture over the platform.
#include "controls/wrdgate/wrd_picture.h"

#include "controls/common/debug_log.h"

// Edits a picture in Paint and returns the number the hook library reports afterwards.
// wrd_edit_picture takes its command line, library path and menu item from the small functions
// here and leaves every effect to the platform object. The library stays loaded from before the
// window search until Paint has ended.
WrdMenuItem wrd_save_item()
{
    return {"Save to Vellumcast", 2805, true, 3};
}

std::optional<std::string> wrd_paint_command_line(const std::string &picture_path)
{
    // The length 2 keeps the NUL in the search set; built from the bare literal, the string would
    // stop at the quote.
    if (picture_path.find_first_of(std::string("\"\0", 2)) != std::string::npos)
        return std::nullopt;
    return std::string(WRD_PAINT_PROGRAM) + " \"" + picture_path + "\"";
}

std::string wrd_hook_library_path(const std::string &module_path)
{
    std::string path = control_help_path(module_path);
    for (char &c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::string from = "wrdgate.hlp", to = "pichook.dll";
    // "c:\vc\wrdgate.hlp" becomes "c:\vc\pichook.dll"; the search resumes after the inserted name.
    for (size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + to.size()))
        path.replace(at, from.size(), to);
    return path;
}

bool wrd_is_paint_title(const std::string &title)
{
    return title.find(WRD_PAINT_TITLE_MARK) != std::string::npos;
}

namespace {

// Paint's main window once it has a menu bar; 0 when Paint ends first.
std::uint64_t wait_paint_menu_window(WrdPaintPlatform &platform)
{
    std::uint64_t window = 0;
    while (!(window = platform.find_paint_window()))
        if (!platform.poll_paint())
            return 0;
    while (!platform.has_menu_bar(window))
        if (!platform.poll_paint())
            return 0;
    return window;
}

} // namespace

std::int32_t wrd_edit_picture(WrdPaintPlatform &platform, const std::string &module_path,
                              const std::string &picture_path)
{
    const std::optional<std::string> command = wrd_paint_command_line(picture_path);
    if (!command || !platform.start_paint(*command))
        return 0;
    const bool loaded = platform.load_library(wrd_hook_library_path(module_path));
    std::uint64_t hook = 0;
    bool ask_exit_value = false;
    if (loaded) {
        if (const std::uint64_t window = wait_paint_menu_window(platform)) {
            platform.insert_menu_item(window, wrd_save_item());
            if (platform.library_has(WRD_PICHOOK_HOOK)) {
                hook = platform.install_hook();
                if (hook && platform.library_has(WRD_PICHOOK_SET_PARAMS))
                    platform.set_params(hook, window);
                // Depends on the export alone, so the value is read even when install_hook gave 0.
                ask_exit_value = platform.library_has(WRD_PICHOOK_EXIT_VALUE);
            }
        }
    }
    // Reached without the library too, so the call still lasts as long as the user edits.
    platform.wait_paint_end();
    std::int32_t result = 0;
    if (loaded) {
        // The exit value and the hook procedure both live in the library, so unloading comes last.
        if (ask_exit_value)
            result = platform.exit_value();
        if (hook)
            platform.remove_hook(hook);
        platform.unload_library();
    }
    return result;
}
