// The Win32 form of what picture editing asks of the platform (wrd_picture.h): Paint started as a
// process of its own, its windows and menu, the hook library loaded beside the control.
#pragma once

#include <windows.h>

#include "controls/wrdgate/wrd_picture.h"

// The first unowned top-level window of the process, in z-order, whose title holds "Paint".
HWND wrd_find_paint_window(DWORD process_id);

class WrdPaintWin32 : public WrdPaintPlatform {
public:
    WrdPaintWin32() = default;
    WrdPaintWin32(const WrdPaintWin32 &) = delete;
    WrdPaintWin32 &operator=(const WrdPaintWin32 &) = delete;
    ~WrdPaintWin32() override;

    bool start_paint(const std::string &command_line) override;
    std::uint64_t find_paint_window() override;
    bool has_menu_bar(std::uint64_t window) override;
    bool poll_paint() override;
    void insert_menu_item(std::uint64_t window, const WrdMenuItem &item) override;
    bool load_library(const std::string &path) override;
    bool library_has(const char *export_name) override;
    std::uint64_t install_hook() override;
    void set_params(std::uint64_t hook, std::uint64_t paint_window) override;
    void wait_paint_end() override;
    std::int32_t exit_value() override;
    void remove_hook(std::uint64_t hook) override;
    void unload_library() override;

private:
    HANDLE process_ = nullptr;
    DWORD process_id_ = 0;
    HMODULE library_ = nullptr;
};
