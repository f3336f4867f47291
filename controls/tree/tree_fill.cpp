// Filling the tree. A fill starts on the filter button or Enter in the text area: the old
// lists go, the cabinets are read, the host is asked for its statements (SqlRequest), and the
// fetch session runs them in the background while the control waits with the mouse captured.
// Each batch message then puts the batch's folder rows under their cabinets; the first of a
// fill removes the old items. A run that failed ends with a message too, whose error is shown
// once its rows are in; a row whose cabinet has no record is left out, and the pacing event is
// set after every batch, so the run never waits for a window that will not answer.
#include <cstdio>

#include "controls/common/odbc_errors.h"
#include "controls/tree/tree_control.h"
#include "controls/tree/tree_text.h"

bool TreeControlData::OnCommand(const TreeCommand &command)
{
    if (dsn_.empty())
        return false;
    const unsigned notification = static_cast<unsigned>(command.wparam >> 16) & 0xFFFFu;
    const bool start = (command.source == TreeCommand::FilterButton && notification <= 1) ||
                       (command.source == TreeCommand::TextArea && command.enter_down);
    if (DebugMode) {
        char line[160];
        std::snprintf(line, sizeof line, "OnCommand - wParam: %d, lParam: %d, startfill: %d, pendingfill: %d",
                      static_cast<int>(static_cast<std::uint32_t>(command.wparam)),
                      static_cast<int>(static_cast<std::uint32_t>(command.lparam)), start ? 1 : 0,
                      fill_pending_ ? 1 : 0);
        services_.debug_log(line);
    }
    try {
        if (start && !fill_pending_) {
            tree_fill_start();
            return true;
        }
        if (command.wparam == kFetchBatchWparam) {
            tree_fill_batch(command.lparam);
            return true;
        }
    } catch (...) {
        tree_show_error(odbc_exception_text());
        return true;
    }
    return false;
}

void TreeControlData::OnItemExpanding(TreeItem item)
{
    try {
        tree_expand_node(item);
    } catch (...) {
        tree_show_error(odbc_exception_text());
    }
}

void TreeControlData::tree_clear_lists()
{
    folders_.clear();
    documents_.clear();
    for (auto &cabinet : cabinets_)
        cabinet->item = 0;
}

void TreeControlData::tree_load_cabinets()
{
    cabinets_.clear();
    std::unique_ptr<CRecordsetEx> rs = tree_run_query(
        "SELECT kvn_cabinet.id, kvn_cabinet.description, kvn_cabinet.icon_location FROM kvn_cabinet "
        "ORDER BY kvn_cabinet.seq_no");
    if (!rs)
        return;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        auto cabinet = std::make_unique<CabinetRecord>();
        cabinet->cabinet_id = tree_integer(rs->odbc_recordset_get_text(0));
        rs->odbc_recordset_get_text(1, cabinet->description);
        rs->odbc_recordset_get_text(2, cabinet->icon_location);
        cabinets_.push_back(std::move(cabinet));
    }
}

void TreeControlData::OnWindowDestroyed()
{
    fetch_session_.odbc_fetch_stop();
    fill_running_ = false;
}

void TreeControlData::tree_fill_start()
{
    TreeEventArgs args;
    args.event = TreeEvent::FilterApplied;
    services_.fire_event(args);
    fetch_session_.odbc_fetch_stop();
    fill_running_ = false;
    connect_failure_shown_ = false;
    tree_clear_lists();
    tree_load_cabinets();
    args.event = TreeEvent::SqlRequest;
    services_.fire_event(args);
    if (!pacing_event_)
        return;
    if (!fetch_session_.odbc_session_is_open() && !tree_open_session(fetch_session_)) {
        if (!connect_failure_shown_)
            services_.message_box("Can not connect to database", kTreeCaption, kTreeBoxOk);
        return;
    }
    fetch_session_.odbc_fetch_start(services_.batch_sink(), pacing_event_.get(), slots_);
    fill_running_ = true;
    services_.set_app_starting_cursor();
    fill_pending_ = true;
    services_.sleep_ms(100);
    services_.capture_mouse();
}

CabinetRecord *TreeControlData::cabinet_of(int cabinet_id)
{
    for (auto &cabinet : cabinets_)
        if (cabinet->cabinet_id == cabinet_id)
            return cabinet.get();
    return nullptr;
}

void TreeControlData::tree_insert_cabinet_item(CabinetRecord &cabinet)
{
    TreeItem after = kTreeInsertFirst;
    for (auto &earlier : cabinets_) {
        if (earlier.get() == &cabinet)
            break;
        if (earlier->item)
            after = earlier->item;
    }
    TreeNewItem fields;
    fields.text = cabinet.description;
    fields.image = fields.selected_image = tree_.tree_icon_index(kTreeKindCabinet, cabinet.icon_location);
    fields.children = true;
    fields.data = tree_item_data(kTreeKindCabinet, cabinet.cabinet_id);
    cabinet.item = tree_.insert_item(0, after, fields);
}

void TreeControlData::tree_fill_batch(std::int64_t lparam)
{
    std::optional<FetchBatch> batch = fetch_session_.odbc_fetch_take(fetch_message_from_lparam(lparam));
    if (!batch)
        return; // a message of a run stopped since: nothing of it is read
    fill_pending_ = false;
    if (services_.holds_capture())
        services_.release_capture();
    std::string error;
    try {
        bool shown = false;
        for (const auto &cabinet : cabinets_)
            shown = shown || cabinet->item;
        if (!shown)
            tree_.delete_all_items();
        const bool filtered = !services_.filter_text().empty();
        for (auto &owned : batch->records) {
            owned->index = static_cast<int>(folders_.size());
            folders_.push_back(std::move(owned));
            const TreeItemRecord &record = *folders_.back();
            CabinetRecord *cabinet = cabinet_of(record.number);
            if (!cabinet)
                continue;
            if (!cabinet->item)
                tree_insert_cabinet_item(*cabinet);
            if (!cabinet->item)
                continue;
            if (cabinet->cabinet_id < 100) {
                TreeNewItem fields;
                fields.text = record.label;
                fields.image = fields.selected_image = tree_.tree_icon_index(kTreeKindFolder, cabinet->icon_location);
                fields.children = record.has_children != 0;
                fields.data = tree_item_data(kTreeKindFolder, record.index);
                tree_.insert_item(cabinet->item, kTreeInsertLast, fields);
            }
            if (filtered || tree_in_default_expand(DefaultExpand, cabinet->cabinet_id)) {
                const TreeItem first_visible = tree_.first_visible();
                tree_.expand(cabinet->item, kTreeExpand);
                if (first_visible)
                    tree_.set_first_visible(first_visible);
            }
        }
    } catch (...) {
        error = odbc_exception_text();
    }
    if (pacing_event_)
        pacing_event_->set();
    if (batch->last)
        fill_running_ = false;
    if (batch->failed)
        tree_show_error(batch->error);
    if (!error.empty())
        tree_show_error(error);
}
