// RecordingTreeServices: the window services kept in memory. Boxes, cursors, capture, shell
// opens, events, log lines and menus are recorded; batch messages queue in a QueueFetchSink for
// the host to hand to TreeControlData::OnCommand; pacing events are condition-variable events,
// counted while they live. `on_sql_request` runs when SqlRequest fires (the host sets the
// statement slots there).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/tree/tree_services.h"

struct RecordedBox {
    std::string text, caption;
    unsigned type = 0;
};

struct RecordedMenuItem {
    std::uint32_t id = 0;
    std::string text;
    bool separator = false;
};

class RecordingTreeServices : public TreeWindowServices {
public:
    bool has_window() const override { return window; }
    void create_child_windows() override { children_made++; }
    bool has_filter_button() const override { return window && children_made > 0; }
    std::string filter_text() const override { return filter; }
    int message_box(const std::string &text, const std::string &caption, unsigned type) override;
    void begin_wait_cursor() override { wait_cursor++; wait_cursors_shown++; }
    void end_wait_cursor() override { wait_cursor--; }
    void set_app_starting_cursor() override { app_starting_cursor++; }
    void capture_mouse() override { captured = true; }
    void release_capture() override { captured = false; }
    bool holds_capture() const override { return captured; }
    void sleep_ms(int milliseconds) override { slept_ms += milliseconds; }
    void shell_open(const std::string &path) override { opened.push_back(path); }
    void fire_event(const TreeEventArgs &args) override;
    void debug_log(const std::string &text) override { log.push_back(text); }
    void menu_clear(TreeMenu menu) override { menus[menu].clear(); }
    void menu_append(TreeMenu menu, std::uint32_t id, const std::string &text, bool separator) override;
    std::unique_ptr<PacingEvent> make_pacing_event() override;
    FetchSink *batch_sink() override { return &sink; }

    // The events of one kind, in order.
    std::vector<TreeEventArgs> events_of(TreeEvent event) const;
    int live_pacing_events() const { return *live_events_; }

    bool window = true;
    std::string filter;
    int children_made = 0;
    int wait_cursor = 0;        // shown minus removed
    int wait_cursors_shown = 0;
    int app_starting_cursor = 0;
    bool captured = false;
    int slept_ms = 0;
    bool refuse_events = false; // make_pacing_event answers null
    std::vector<RecordedBox> boxes;
    std::vector<std::string> opened;
    std::vector<TreeEventArgs> events;
    std::vector<std::string> log;
    std::map<TreeMenu, std::vector<RecordedMenuItem>> menus;
    QueueFetchSink sink;
    std::function<void()> on_sql_request;

private:
    std::shared_ptr<int> live_events_ = std::make_shared<int>(0);
};
