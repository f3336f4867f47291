// The recording window services.
#include "controls/tree/tree_services_memory.h"

namespace {

// A condition-variable event that counts itself while it lives.
class CountedPacingEvent : public ConditionPacingEvent {
public:
    // The counter is held through a shared pointer, so an event that outlives the services that
    // made it can still count itself out. The body counts through `live_` because the parameter
    // has already been moved from.
    explicit CountedPacingEvent(std::shared_ptr<int> live) : live_(std::move(live)) { ++*live_; }
    ~CountedPacingEvent() override { --*live_; }

private:
    std::shared_ptr<int> live_;
};

} // namespace

int RecordingTreeServices::message_box(const std::string &text, const std::string &caption, unsigned type)
{
    boxes.push_back({text, caption, type});
    return 1; // IDOK
}

void RecordingTreeServices::fire_event(const TreeEventArgs &args)
{
    events.push_back(args);
    // The event is recorded first, so the callback already finds it in `events`. An unset callback
    // is skipped, as calling an empty std::function throws.
    if (args.event == TreeEvent::SqlRequest && on_sql_request)
        on_sql_request();
}

void RecordingTreeServices::menu_append(TreeMenu menu, std::uint32_t id, const std::string &text, bool separator)
{
    // Indexing the map makes the menu's list on first use, so menu_clear need not come first.
    menus[menu].push_back({id, text, separator});
}

std::unique_ptr<PacingEvent> RecordingTreeServices::make_pacing_event()
{
    if (refuse_events)
        return nullptr;
    return std::make_unique<CountedPacingEvent>(live_events_);
}

std::vector<TreeEventArgs> RecordingTreeServices::events_of(TreeEvent event) const
{
    std::vector<TreeEventArgs> found;
    for (const TreeEventArgs &args : events)
        if (args.event == event)
            found.push_back(args);
    return found;
}
