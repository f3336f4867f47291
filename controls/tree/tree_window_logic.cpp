// The document tree window's decisions: selection, ranges, menus, command events, keyboard
// routing and the focus hand-over. Selection lives only in the tree's items.
#include "controls/tree/tree_window_logic.h"

#include <cstdio>
#include <vector>

#include "controls/tree/tree_records.h"

// Turns key, focus, mouse and menu input into calls on the tree interface and events sent through
// the window services. Key routing is a plain function of its input, and its caller carries out
// the answer; the focus hand-over keeps just a flag against re-entry. Clicks are judged against
// the item that was current before them, so old states are read before the tree is changed.
// Document events and ids go through the control data's record for an item. The automation members
// walk the tree afresh on each call, so there is no list of selected items to keep in step.
TreeKeyRoute tree_route_key(const TreeKeyInput &key)
{
    TreeKeyRoute route;
    const bool tab_or_enter = key.key_down && (key.key == kTreeKeyTab || key.key == kTreeKeyEnter);
    if (tab_or_enter && key.focus == TreeFocus::TextArea) {
        // Shift is tested first, so Shift+Enter goes back to the control just as Shift+Tab does,
        // while plain Enter skips the filter button and goes to the tree.
        route.give_focus = key.shift ? TreeFocus::Control
                                     : key.key == kTreeKeyTab ? TreeFocus::FilterButton : TreeFocus::Tree;
        route.consumed = true;
    } else if (tab_or_enter && key.focus == TreeFocus::FilterButton) {
        route.give_focus = key.shift ? TreeFocus::TextArea : TreeFocus::Tree;
        route.consumed = true;
    } else if (key.key_down && key.text_area_key != 0 && key.key == static_cast<unsigned>(key.text_area_key)) {
        // Works from any focus, but the branches above win: a text area key set to Tab or Enter
        // has no effect here while the text area or the filter button has the focus.
        route.give_focus = TreeFocus::TextArea;
        route.consumed = true;
    } else if (tab_or_enter && key.focus == TreeFocus::Tree) {
        // Without Shift the control takes the focus and the key goes on to the container.
        route.give_focus = key.shift ? TreeFocus::FilterButton : TreeFocus::Control;
        route.consumed = key.shift;
    } else if (key.key >= kTreeKeyLeft && key.key <= kTreeKeyDown &&
               (key.focus == TreeFocus::Tree || key.focus == TreeFocus::TextArea)) {
        // The container would take the arrows for its own navigation.
        route.send_to_focus = true;
        // Key-up messages come here too, since this branch does not test key_down, so the focused
        // window sees both halves of an arrow press.
        route.consumed = true;
    }
    return route;
}

void TreeFocusHandOver::on_control_focus(bool text_area_exists)
{
    if (handing_over_ || !text_area_exists || !set_focus)
        return;
    // Set before the call because set_focus makes on_text_area_focus run inside it; with the flag
    // clear, that would send the focus back to the control.
    handing_over_ = true;
    set_focus(TreeFocus::TextArea);
    handing_over_ = false;
}

void TreeFocusHandOver::on_text_area_focus()
{
    if (handing_over_ || !set_focus)
        return;
    // One flagged span covers both calls. Without it the first would set off on_control_focus,
    // which would start a hand-over of its own.
    handing_over_ = true;
    set_focus(TreeFocus::Control);
    set_focus(TreeFocus::TextArea);
    handing_over_ = false;
}

// Keeps references only, so the tree, the services and the data must outlive this object.
TreeWindowLogic::TreeWindowLogic(TreeView &tree, TreeWindowServices &services, TreeControlData &data)
    : tree_(tree), services_(services), data_(data)
{
}

bool TreeWindowLogic::is_document(TreeItem item) const
{
    return item && tree_item_kind(tree_.item_data(item)) == kTreeKindDocument;
}

void TreeWindowLogic::fire_document(TreeEvent event, TreeItem item)
{
    // Items of an earlier fill still shown while a new one waits have no record: no event.
    const TreeItemRecord *record = data_.document_record(item);
    if (!record)
        return;
    TreeEventArgs args;
    args.event = event;
    args.number = record->document_id;
    services_.fire_event(args);
}

bool TreeWindowLogic::on_left_button_down(const TreeClick &click)
{
    const TreeItem hit = click.hit;
    // Read before anything below moves the current item; the deselect events need the old one.
    const TreeItem current = tree_.current_item();
    // Ctrl and Shift act on several documents only when both the clicked and the current item are
    // documents. Otherwise a Ctrl click on a document is handled as a plain click.
    const bool multiple = hit && current && is_document(hit) && is_document(current) && DocMultiSelect != 0;
    if (click.ctrl && hit && !is_document(hit)) {
        tree_.expand(hit, kTreeExpand);
        return false;
    }
    if (click.ctrl && multiple) {
        // Both states are noted first, because select_current may change them; MemoryTreeView, for
        // one, deselects the old current item.
        const bool hit_was = tree_.is_selected(hit);
        const bool current_was = tree_.is_selected(current);
        tree_.select_current(hit);
        // With A current and selected and B not, a Ctrl click on B leaves both selected and B
        // current. A second one deselects B, which still stays current.
        tree_.set_selected(hit, !hit_was);
        if (current != hit)
            tree_.set_selected(current, current_was);
        fire_document(hit_was ? TreeEvent::DocumentDeselected : TreeEvent::DocumentSelected, hit);
        if (!hit_was && !current_was && hit != current)
            fire_document(TreeEvent::DocumentDeselected, current);
        return false;
    }
    if (click.shift && multiple) {
        // The current item is not moved here, so it remains the anchor and a further Shift click
        // measures its range from the same document.
        tree_select_range(current, hit);
        fire_document(TreeEvent::DocumentSelected, hit);
        return false;
    }
    if (hit) {
        tree_.set_selected(hit, true);
        tree_.select_current(hit);
        data_.tree_deselect_others(hit);
        // This is the item that was current before the click, so the event names the document
        // being left.
        if (is_document(current) && current != hit)
            fire_document(TreeEvent::DocumentDeselected, current);
        if (is_document(hit))
            fire_document(TreeEvent::DocumentSelected, hit);
        if (click.shift && !is_document(hit)) {
            // Returns without the label toggle below, which would otherwise undo what was just
            // done to this item.
            tree_expand_all(hit);
            return false;
        }
        if (click.on_label)
            tree_.expand(hit, kTreeToggle);
    }
    // A click on empty space gets here with nothing changed, and the tree handles it alone.
    return true;
}

bool TreeWindowLogic::on_double_click(TreeItem hit, bool ctrl)
{
    if (ctrl && hit && !is_document(hit)) {
        // Expands rather than toggles, so the item opened by the first Ctrl click of the pair
        // stays open.
        tree_.expand(hit, kTreeExpand);
        return false;
    }
    return true;
}

// Goes by the current item, not the mouse position, and stays silent unless that item is a
// document.
void TreeWindowLogic::on_double_click_notice()
{
    const TreeItem current = tree_.current_item();
    if (is_document(current))
        fire_document(TreeEvent::DocumentDblClick, current);
}

std::optional<TreeMenu> TreeWindowLogic::tree_command_menu_for(TreeItem hit,
                                                              const std::function<int(TreeMenu)> &entries) const
{
    if (!hit || !tree_.is_selected(hit))
        return std::nullopt;
    const int kind = tree_item_kind(tree_.item_data(hit));
    if (kind < kTreeKindCabinet || kind > kTreeKindDocument)
        return std::nullopt;
    // Menu values run one below the kinds, so kind 3 gives menu value 2; the order of TreeMenu has
    // to follow the order of the kinds.
    const auto menu = static_cast<TreeMenu>(kind - 1);
    // An empty entries function skips the count, and the menu is then offered whatever it holds.
    if (entries && entries(menu) <= 0)
        return std::nullopt;
    return menu;
}

void TreeWindowLogic::on_menu_command(std::uint64_t wparam)
{
    const TreeItem current = tree_.current_item();
    if (!current)
        return;
    const std::uint32_t data = tree_.item_data(current);
    TreeEventArgs args;
    // Keeps the low 16 bits, the command id of WM_COMMAND: 0x00010065 gives 0x65, which is 101.
    args.command = static_cast<int>(wparam & 0xFFFFu);
    // Cabinets and document types carry their number in the item data itself. Folders and
    // documents need their record, and without one no event is fired.
    switch (tree_item_kind(data)) {
    case kTreeKindCabinet:
        args.event = TreeEvent::CabinetCommand;
        args.number = tree_item_value(data);
        break;
    case kTreeKindFolder: {
        const TreeItemRecord *record = data_.folder_record(current);
        if (!record)
            return;
        args.event = TreeEvent::FolderCommand;
        args.text = record->code;
        break;
    }
    case kTreeKindDocType:
        args.event = TreeEvent::DocTypeCommand;
        args.number = tree_item_value(data);
        break;
    case kTreeKindDocument: {
        const TreeItemRecord *record = data_.document_record(current);
        if (!record)
            return;
        args.event = TreeEvent::DocumentCommand;
        args.number = record->document_id;
        break;
    }
    default:
        return;
    }
    services_.fire_event(args);
}

void TreeWindowLogic::tree_select_range(TreeItem current, TreeItem hit)
{
    const TreeItem parent = tree_.parent_item(current);
    // A range exists only among siblings; with different parents no selection is changed.
    if (parent != tree_.parent_item(hit))
        return;
    bool inside = false;
    for (TreeItem item = tree_.child_item(parent); item; item = tree_.next_sibling(item)) {
        const bool boundary = item == current || item == hit;
        bool in_range = inside || boundary;
        // For siblings A to E with current B and hit D, B turns inside on, C is taken, and D turns
        // it off but still counts as a boundary, so E falls outside. The result is the same with B
        // and D swapped. When both are one item, inside stays false and only that item is taken.
        if (boundary)
            inside = current != hit && !inside; // the second boundary closes the range
        if (in_range) {
            tree_.set_selected(item, true);
        } else {
            tree_.set_selected(item, false);
            fire_document(TreeEvent::DocumentDeselected, item);
        }
    }
}

void TreeWindowLogic::expand_subtree(TreeItem item)
{
    // Expanded before its children are listed, because expanding may be what creates them.
    tree_.expand(item, kTreeExpand);
    for (TreeItem child = tree_.child_item(item); child; child = tree_.next_sibling(child))
        expand_subtree(child);
}

void TreeWindowLogic::tree_expand_all(TreeItem item)
{
    if (!item)
        return;
    if (tree_.is_expanded(item)) {
        // Only this item is collapsed; the call does not walk down to the items below it.
        tree_.expand(item, kTreeCollapse);
        return;
    }
    expand_subtree(item);
}

// Visits in tree order and passes a null record for a document that has none. The next item is
// found from the visited one, so the visitor must not delete it.
template <typename Visit> void TreeWindowLogic::for_each_selected_document(Visit visit) const
{
    for (TreeItem item = tree_.child_item(0); item; item = tree_next_in_order(tree_, item))
        if (is_document(item) && tree_.is_selected(item))
            visit(item, data_.document_record(item));
}

int TreeWindowLogic::get_document_id() const
{
    const TreeItem current = tree_.current_item();
    const TreeItemRecord *record = is_document(current) ? data_.document_record(current) : nullptr;
    return record ? record->document_id : 0;
}

void TreeWindowLogic::set_DocMultiSelect(int value)
{
    DocMultiSelect = value;
    if (value == 0)
        data_.tree_deselect_others(tree_.current_item());
}

// Counts documents without a record too, so the number can exceed the ids that GetSelectedDocIds
// returns.
int TreeWindowLogic::get_SelectedCount() const
{
    int count = 0;
    for_each_selected_document([&](TreeItem, const TreeItemRecord *) { count++; });
    return count;
}

void TreeWindowLogic::SaveSelectedDocs(const std::string &file) const
{
    // Opening for writing empties an existing file, even when no document is selected. If it
    // cannot be opened, the call ends without a sign.
    std::FILE *out = std::fopen(file.c_str(), "w");
    if (!out)
        return;
    for_each_selected_document([&](TreeItem, const TreeItemRecord *record) {
        if (record)
            std::fprintf(out, "doc_id=%d\n", record->document_id);
    });
    std::fclose(out);
}

std::string TreeWindowLogic::GetSelectedDocIds() const
{
    std::string ids;
    for_each_selected_document([&](TreeItem, const TreeItemRecord *record) {
        if (record)
            ids += "," + std::to_string(record->document_id);
    });
    // Each id was added with a comma in front, so ids 12 and 7 make ",12,7" and dropping the first
    // character gives "12,7".
    return ids.size() > 1 ? ids.substr(1) : ids;
}

void TreeWindowLogic::DeleteSelectedDocs()
{
    // Collected first and deleted afterwards, because the walk needs each visited item to find the
    // next.
    std::vector<TreeItem> doomed;
    for_each_selected_document([&](TreeItem item, const TreeItemRecord *) { doomed.push_back(item); });
    for (TreeItem item : doomed)
        tree_.delete_item(item);
    tree_.select_current(0);
}

std::string TreeWindowLogic::GetCurrentObject(int level_number) const
{
    for (TreeItem item = tree_.current_item(); item; item = tree_.parent_item(item)) {
        const std::uint32_t data = tree_.item_data(item);
        // Climbs from the current item, itself included, to the nearest one of the wanted kind.
        // With a document current, asking for the folder kind gives the code of the closest folder
        // above it.
        if (tree_item_kind(data) != level_number)
            continue;
        switch (level_number) {
        case kTreeKindCabinet:
        case kTreeKindDocType:
            return std::to_string(tree_item_value(data));
        case kTreeKindFolder: {
            const TreeItemRecord *record = data_.folder_record(item);
            return record ? record->code : std::string();
        }
        case kTreeKindDocument: {
            const TreeItemRecord *record = data_.document_record(item);
            return record ? std::to_string(record->document_id) : std::string();
        }
        default:
            return std::string();
        }
    }
    return std::string();
}

void TreeWindowLogic::ExpandNodes()
{
    tree_expand_all(tree_.current_item());
}
