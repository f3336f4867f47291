// TreeWindowServices: what the document tree's data side asks of the control's window and of
// the platform: message boxes, cursors, the mouse capture, the shell's "open", the control's
// events, the debug log, the four command menus, and the fetch's batch sink and pacing events.
// The Windows control gives it its Win32 form; RecordingTreeServices (tree_services_memory.h)
// records every call for tests and hosts without windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/common/fetch_signals.h"

// The control's events, by their dispatch ids.
enum class TreeEvent {
    CabinetCommand = 1,
    FolderCommand = 2,
    DocTypeCommand = 3,
    DocumentCommand = 4,
    DocumentSelected = 5,
    DocumentDblClick = 6,
    DocumentDeselected = 7,
    SqlRequest = 8,
    FilterApplied = 9,
};

struct TreeEventArgs {
    TreeEvent event = TreeEvent::SqlRequest;
    int number = 0;   // cabinet, document-type or document id
    std::string text; // folder code (FolderCommand)
    int command = 0;  // command id of the command events
};

// Message-box types, as the platform's.
constexpr unsigned kTreeBoxOk = 0x0;
constexpr unsigned kTreeBoxExclamation = 0x30;

// The command menus of the tree window by node level.
enum class TreeMenu { Cabinet = 0, Folder = 1, DocType = 2, Document = 3 };

class TreeWindowServices {
public:
    virtual ~TreeWindowServices() = default;
    // The control's own window, and the three child windows it makes (text area, filter
    // button, tree) when they do not exist yet.
    virtual bool has_window() const = 0;
    virtual void create_child_windows() = 0;
    virtual bool has_filter_button() const = 0;
    // The text of the filter text area ("" without its window).
    virtual std::string filter_text() const = 0;
    virtual int message_box(const std::string &text, const std::string &caption, unsigned type) = 0;
    virtual void begin_wait_cursor() = 0;
    virtual void end_wait_cursor() = 0;
    // The system's application-starting arrow.
    virtual void set_app_starting_cursor() = 0;
    virtual void capture_mouse() = 0;
    virtual void release_capture() = 0;
    virtual bool holds_capture() const = 0;
    virtual void sleep_ms(int milliseconds) = 0;
    // The shell's "open" verb on a file, shown normally; its result is not looked at.
    virtual void shell_open(const std::string &path) = 0;
    virtual void fire_event(const TreeEventArgs &args) = 0;
    // One line of the debug log (the control writes only while DebugMode is set).
    virtual void debug_log(const std::string &text) = 0;
    virtual void menu_clear(TreeMenu menu) = 0;
    // A text item, or a separator; `id` is the item's 32-bit id (picture << 16 | action).
    virtual void menu_append(TreeMenu menu, std::uint32_t id, const std::string &text, bool separator) = 0;
    // A new auto-reset event, not set; null when none can be made.
    virtual std::unique_ptr<PacingEvent> make_pacing_event() = 0;
    // Where the fetch posts its batch messages (the control's window).
    virtual FetchSink *batch_sink() = 0;
};
