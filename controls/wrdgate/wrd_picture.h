// EditPicture, the control's picture editing in Paint, apart from Windows: Paint's command line,
// the hook library's path beside the control, the item it adds to Paint's first menu, and the
// order of the steps over what the platform does (WrdPaintPlatform; its Win32 form is
// win32/wrd_paint_win32.h).
//
// The two searches for Paint's window and its menu bar end when Paint ends, so a Paint that never
// shows them cannot hold the host forever; the wait for Paint itself has no limit, as the user
// edits meanwhile. A library that lacks its hook gets no call at all (it could not have seen what
// the user chose); one that lacks SetParams or GetExitValue only misses that call. Whatever
// happens, the hook is removed and the library unloaded before the call returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Paint, found by the system's search rules (no folder given).
#define WRD_PAINT_PROGRAM "mspaint.exe"
// What marks Paint's main window in its title (case matters).
#define WRD_PAINT_TITLE_MARK "Paint"
// The hook library's exports, found by name.
#define WRD_PICHOOK_HOOK "HookMSPaint"
#define WRD_PICHOOK_SET_PARAMS "SetParams"
#define WRD_PICHOOK_EXIT_VALUE "GetExitValue"

// The item added to Paint's first menu.
struct WrdMenuItem {
    std::string text;
    unsigned id = 0;
    bool checked = false;
    unsigned position = 0; // counted by position in the first submenu
};
WrdMenuItem wrd_save_item();

// What EditPicture asks of the platform, for one call. Windows are the platform's handles.
class WrdPaintPlatform {
public:
    virtual ~WrdPaintPlatform() = default;
    // Starts the command line shown maximised, found by the system's search rules; false when it
    // cannot be started.
    virtual bool start_paint(const std::string &command_line) = 0;
    // The started Paint's main window (wrd_find_paint_window), 0 while it has none.
    virtual std::uint64_t find_paint_window() = 0;
    virtual bool has_menu_bar(std::uint64_t window) = 0;
    // Sleeps one poll (100 ms), cut short when Paint ends; false once Paint has ended.
    virtual bool poll_paint() = 0;
    // Into the first submenu of the window's menu bar.
    virtual void insert_menu_item(std::uint64_t window, const WrdMenuItem &item) = 0;
    virtual bool load_library(const std::string &path) = 0;
    virtual bool library_has(const char *export_name) = 0;
    // The library's hook procedure as a system-wide message filter (type 6, every thread); 0 when
    // it cannot be installed.
    virtual std::uint64_t install_hook() = 0;
    virtual void set_params(std::uint64_t hook, std::uint64_t paint_window) = 0;
    virtual void wait_paint_end() = 0;
    virtual std::int32_t exit_value() = 0;
    // A hook the library removed itself is no error.
    virtual void remove_hook(std::uint64_t hook) = 0;
    virtual void unload_library() = 0;
};

// "mspaint.exe" and the picture's path in double quotes; none for a path holding a double quote
// or a NUL, which no file name holds and which would end the argument early, so that the rest of
// the path became further arguments of Paint.
std::optional<std::string> wrd_paint_command_line(const std::string &picture_path);
// The control module's help-file path in lower case with "wrdgate.hlp" made "pichook.dll": the
// library beside a module named wrdgate, and a path that names no library beside one named
// otherwise (it stays a ".hlp" file).
std::string wrd_hook_library_path(const std::string &module_path);
// Whether a top-level window's title marks Paint's main window.
bool wrd_is_paint_title(const std::string &title);
// The library's exit value once Paint has ended; 0 when Paint cannot be started, the library
// cannot be loaded or lacks its hook or exit value, or Paint ends before its window has a menu
// bar.
std::int32_t wrd_edit_picture(WrdPaintPlatform &platform, const std::string &module_path,
                              const std::string &picture_path);
