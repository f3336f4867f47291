// The tree control's connection, statement slots, menus, and its members that open, refresh or
// find documents. The queries are the control's own, run on the query session; the fetch
// session runs only the host's statements.
#include "controls/tree/tree_control.h"

#include <cstdio>

#include "controls/common/odbc_connect.h"
#include "controls/common/odbc_errors.h"
#include "controls/tree/tree_text.h"

// Connects to the database and carries out the host's calls on the document tree. Init comes
// first: it stores the login, builds the connect string that both sessions open with, and loads
// menu 0. The control's own queries go through tree_run_query, which opens the query session when
// needed and returns null on failure, and the callers here then stop or go on without the value.
// Tree items carry a number made of a kind and an index, which folder_record and document_record
// turn into a record from the control's lists.
const char kTreeCaption[] = "TOVRA TreeView Control";

namespace {

// Statement slots beyond this are refused as a bad index: a wild index would otherwise make
// millions of empty slots.
constexpr int kMostSlots = 65536;

// The next item of `root`'s subtree in depth-first order, 0 after its last.
TreeItem next_in_subtree(const TreeView &tree, TreeItem item, TreeItem root)
{
    if (TreeItem child = tree.child_item(item))
        return child;
    // Without a child, the walk climbs until an item has a next sibling, and it stops at root
    // before trying root's own sibling, so it cannot leave the subtree. If root holds A and B, and
    // A holds A1, then A1 has no sibling but A has, so B follows A1; from B the climb reaches root
    // and gives 0.
    for (TreeItem at = item; at && at != root; at = tree.parent_item(at))
        if (TreeItem next = tree.next_sibling(at))
            return next;
    return 0;
}

} // namespace

TreeControlData::TreeControlData(TreeView &tree, TreeWindowServices &services)
    : tree_(tree), services_(services)
{
    // Both sessions keep this callback, and it captures this, so the control must stay at the same
    // address while either session can call it.
    auto busy = [this](bool on) {
        if (on)
            services_.begin_wait_cursor();
        else
            services_.end_wait_cursor();
    };
    fetch_session_.set_busy_cursor(busy);
    query_session_.set_busy_cursor(busy);
}

// The run is stopped before anything it uses goes: it waits on the pacing event and hands its
// batches to this control.
TreeControlData::~TreeControlData()
{
    fetch_session_.odbc_fetch_stop();
    pacing_event_.reset();
    tree_clear_lists();
}

void TreeControlData::tree_debug_log(const std::string &text)
{
    if (DebugMode)
        services_.debug_log(text);
}

void TreeControlData::tree_show_error(const std::string &text)
{
    services_.message_box(text, kTreeCaption, kTreeBoxOk | kTreeBoxExclamation);
}

void TreeControlData::Init(const std::string &dsn, const std::string &user_name, const std::string &password,
                           const std::string &initial_catalog)
{
    password_ = password;
    user_name_ = user_name;
    dsn_ = dsn;
    initial_catalog_ = initial_catalog;
    // A run may be waiting on the old event: it ends before the event goes, and with it the
    // fill's waiting state.
    fetch_session_.odbc_fetch_stop();
    fill_pending_ = fill_running_ = false;
    if (services_.holds_capture())
        services_.release_capture();
    pacing_event_.reset();
    pacing_event_ = services_.make_pacing_event();
    // Without an event, Init ends before it builds the connect string or connects, and shows no
    // message.
    if (!pacing_event_)
        return;
    if (dsn_.empty()) {
        services_.message_box("No DSN specified. Call Init method!", kTreeCaption, kTreeBoxOk);
        return;
    }
    dsn_ = odbc_lower_case(dsn_);
    // The name is lowered first so that the ending matches in either case: "Reports.DSN" becomes
    // "reports.dsn" and gives FILEDSN=, while "sales" gives DSN=. The length test keeps size() - 4
    // from wrapping round on a name shorter than four characters.
    const bool file_dsn = dsn_.size() >= 4 && dsn_.compare(dsn_.size() - 4, 4, ".dsn") == 0;
    connect_text_ = std::string(file_dsn ? "FILEDSN=" : "DSN=") + odbc_connect_value(dsn_) +
                    ";APP=TOVRA TreeView Control;";
    if (!user_name_.empty())
        connect_text_ += "UID=" + odbc_connect_value(user_name_) + ";";
    if (!password_.empty())
        connect_text_ += "PWD=" + odbc_connect_value(password_) + ";";
    // A fetch session that is still open is used as it is; the new connect string then serves only
    // sessions opened later.
    if (fetch_session_.odbc_session_is_open() || tree_open_session(fetch_session_)) {
        SetMenu(0);
        if (services_.has_window())
            services_.create_child_windows();
    } else {
        services_.message_box("Can not connect to database", kTreeCaption, kTreeBoxOk);
    }
}

bool TreeControlData::tree_open_session(OdbcSession &session)
{
    // Only a result of 1 counts as open; every other value is treated as a failure.
    return session.odbc_session_open(connect_text_, initial_catalog_.c_str()) == 1;
}

// Replaces the slot's text and grows the list as needed: index 5 on an empty list makes six slots,
// with 0 to 4 empty. Returns 0 when stored and 1 when the index is outside 0 to 65535.
int TreeControlData::SqlInit(int sql_index, const std::string &sql_statement)
{
    if (sql_index < 0 || sql_index >= kMostSlots)
        return 1;
    if (static_cast<size_t>(sql_index) >= slots_.size())
        slots_.resize(static_cast<size_t>(sql_index) + 1);
    slots_[static_cast<size_t>(sql_index)] = sql_statement;
    return 0;
}

// Appends to a slot that already exists and never grows the list. After SqlInit on slot 5 of an
// empty list, index 3 is accepted and index 6 returns 1.
int TreeControlData::SqlAdd(int sql_index, const std::string &sql_statement)
{
    if (sql_index < 0 || static_cast<size_t>(sql_index) >= slots_.size())
        return 1;
    slots_[static_cast<size_t>(sql_index)] += sql_statement;
    return 0;
}

// Overwrites the file. Empty slots are skipped, so a statement's place in the file does not tell
// its index.
void TreeControlData::PrintSQL(const std::string &file_name)
{
    FILE *file = std::fopen(file_name.c_str(), "w");
    if (!file)
        return;
    for (const std::string &slot : slots_)
        if (!slot.empty())
            std::fprintf(file, "%s\n", slot.c_str());
    std::fclose(file);
}

// Sends the same command as a click on the filter button, so both take one path through OnCommand.
// Without the button nothing happens.
void TreeControlData::Requery()
{
    if (!services_.has_filter_button())
        return;
    TreeCommand click;
    click.wparam = kTreeFilterButtonId;
    click.source = TreeCommand::FilterButton;
    OnCommand(click);
}

void TreeControlData::ExpandCabinet(int cabinet_id, int flag)
{
    if (TreeItem item = tree_find_root(tree_, static_cast<std::uint32_t>(cabinet_id)))
        tree_.expand(item, static_cast<unsigned>(flag));
}

void TreeControlData::RefreshSelectedNode()
{
    const TreeItem item = tree_.current_item();
    if (!item || tree_item_kind(tree_.item_data(item)) != kTreeKindFolder)
        return;
    // The reset has to come before the load; in the other order it would discard the items just
    // loaded.
    tree_.expand(item, kTreeCollapseReset);
    tree_expand_node(item);
    // The mark is set only if the load produced items, so a folder that came back empty does not
    // get it here.
    if (tree_.child_item(item))
        tree_.set_children_mark(item, true);
}

// Null stands for a failed connection, a failed statement or a result without columns; only the
// first shows a message here and sets connect_failure_shown_. A recordset that is returned may
// still have no rows, so callers test IsEOF before reading.
std::unique_ptr<CRecordsetEx> TreeControlData::tree_run_query(const std::string &sql,
                                                              const std::vector<std::string> *parameters)
{
    if (!query_session_.odbc_session_is_open() && !tree_open_session(query_session_)) {
        services_.message_box("Can not connect to database", kTreeCaption, kTreeBoxOk);
        connect_failure_shown_ = true;
        return nullptr;
    }
    std::unique_ptr<CRecordsetEx> rs = query_session_.odbc_session_new_recordset();
    if (!rs || !rs->Open(CRecordsetEx::kForwardOnly, sql, CRecordsetEx::kExecuteDirect, parameters) ||
        rs->GetODBCFieldCount() == 0)
        return nullptr;
    return rs;
}

void TreeControlData::SetMenu(int menu_id)
{
    if (dsn_.empty())
        return;
    // Clearing comes before the query, so the menus stay empty if the query fails or finds no
    // rows.
    for (TreeMenu menu : {TreeMenu::Cabinet, TreeMenu::Folder, TreeMenu::DocType, TreeMenu::Document})
        services_.menu_clear(menu);
    std::unique_ptr<CRecordsetEx> rs = tree_run_query(
        "select node_level, description, action_id, pic_id from kvn_menu where menu_id=" +
        std::to_string(menu_id) + " order by menu_id, seq_id");
    if (!rs)
        return;
    std::string level, description, action, picture;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        rs->odbc_recordset_get_text(0, level);
        rs->odbc_recordset_get_text(1, description);
        rs->odbc_recordset_get_text(2, action);
        rs->odbc_recordset_get_text(3, picture);
        const int node_level = tree_integer(level);
        // The level is cast to one of the four menus below, so a row outside 0 to 3 is skipped.
        if (node_level < 0 || node_level > 3)
            continue;
        // The picture fills the high 16 bits and the action the low 16: picture 2 with action 5
        // gives 0x00020005. The mask on the action keeps a negative or large number out of the
        // picture's half; -1 becomes 0xFFFF.
        const std::uint32_t id = (static_cast<std::uint32_t>(tree_integer(picture)) & 0xFFFFu) << 16 |
                                 (static_cast<std::uint32_t>(tree_integer(action)) & 0xFFFFu);
        services_.menu_append(static_cast<TreeMenu>(node_level), id, description, description == "-");
    }
}

// A nonzero id opens that document whether or not it is in the tree. Zero opens every selected
// document item, and selected items of other kinds are passed over.
void TreeControlData::OpenDoc(int doc_id)
{
    if (doc_id) {
        tree_open_document(doc_id);
        return;
    }
    for (TreeItem item = tree_.child_item(0); item; item = tree_next_in_order(tree_, item)) {
        if (!tree_.is_selected(item))
            continue;
        if (const TreeItemRecord *record = document_record(item))
            tree_open_document(record->document_id);
    }
}

// The document's file: its base folder (kvn_docbase_location, by an integer id only) and its
// location, opened with the shell's "open".
void TreeControlData::tree_open_document(int doc_id)
{
    std::unique_ptr<CRecordsetEx> rs = tree_run_query(
        "SELECT document_location, docbase_location_id from kvn_document where doc_id=" + std::to_string(doc_id));
    if (!rs || rs->IsEOF())
        return;
    const std::string location = rs->odbc_recordset_get_text(0);
    const std::string base = rs->odbc_recordset_get_text(1);
    // Both values are copied out by now. The recordset is released before the next query on the
    // same session, as many ODBC drivers allow one open result per connection.
    rs.reset();
    std::string path;
    int base_id = 0;
    if (!base.empty() && tree_is_integer(base, &base_id)) {
        rs = tree_run_query("SELECT path from kvn_docbase_location where id=" + std::to_string(base_id));
        if (rs && !rs->IsEOF())
            path = rs->odbc_recordset_get_text(0);
    }
    // The base "C:\docs" and the location "a\b.pdf" give "C:\docs\a\b.pdf". With no usable base
    // the path stays empty and gets no backslash, so the location is opened alone.
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    services_.shell_open(path + location);
}

// Gives null for no item, for an item of another kind and for an index past the list's end. The
// list keeps ownership, so the pointer must not be used after the record is removed.
const TreeItemRecord *TreeControlData::folder_record(TreeItem item) const
{
    const std::uint32_t data = tree_.item_data(item);
    const auto index = static_cast<size_t>(tree_item_value(data));
    if (!item || tree_item_kind(data) != kTreeKindFolder || index >= folders_.size())
        return nullptr;
    return folders_[index].get();
}

const TreeItemRecord *TreeControlData::document_record(TreeItem item) const
{
    const std::uint32_t data = tree_.item_data(item);
    const auto index = static_cast<size_t>(tree_item_value(data));
    if (!item || tree_item_kind(data) != kTreeKindDocument || index >= documents_.size())
        return nullptr;
    return documents_[index].get();
}

void TreeControlData::tree_deselect_others(TreeItem kept)
{
    for (TreeItem item = tree_.child_item(0); item; item = tree_next_in_order(tree_, item)) {
        // Selected items that have children are left selected; only leaves are cleared.
        if (item == kept || !tree_.is_selected(item) || tree_.child_item(item))
            continue;
        tree_.set_selected(item, false);
        // The event follows the change, so a host that looks at the tree in its handler finds the
        // item already deselected. Items without a document record are cleared silently.
        if (const TreeItemRecord *record = document_record(item)) {
            TreeEventArgs args;
            args.event = TreeEvent::DocumentDeselected;
            args.number = record->document_id;
            services_.fire_event(args);
        }
    }
}

// Finds the document's first cabinet and folder, loads the folder's documents and makes the
// document's item the only selected one. The item is looked for by its record's document id
// within that folder, so a document loaded earlier under another folder is still found here.
void TreeControlData::tree_locate_document(int doc_id)
{
    if (dsn_.empty())
        return;
    std::unique_ptr<CRecordsetEx> rs = tree_run_query(
        "SELECT kvn_doc_cab_xref.cabinet_id, kvn_doc_cab_xref.code FROM kvn_doc_cab_xref WHERE "
        "kvn_doc_cab_xref.doc_id=" + std::to_string(doc_id));
    if (!rs || rs->IsEOF())
        return;
    const int cabinet_id = tree_integer(rs->odbc_recordset_get_text(0));
    const std::string code = rs->odbc_recordset_get_text(1);
    rs.reset();
    const TreeItem cabinet = tree_find_root(tree_, static_cast<std::uint32_t>(cabinet_id));
    if (!cabinet)
        return;
    TreeItem node = cabinet;
    // For cabinet 4 the search starts at the cabinet itself. For any other id, a direct child
    // folder must have exactly the code from the row, or the method ends with the tree unchanged.
    if (cabinet_id != 4) {
        node = 0;
        for (TreeItem child = tree_.child_item(cabinet); child && !node; child = tree_.next_sibling(child)) {
            const TreeItemRecord *record = folder_record(child);
            if (record && record->code == code)
                node = child;
        }
        if (!node)
            return;
    }
    // The folder is loaded before the search, because the document may have no item until then.
    tree_expand_node(node);
    TreeItem found = 0;
    for (TreeItem item = tree_.child_item(node); item && !found; item = next_in_subtree(tree_, item, node)) {
        const TreeItemRecord *record = document_record(item);
        if (record && record->document_id == doc_id)
            found = item;
    }
    // Returning here, before anything is deselected, keeps the user's selection when the document
    // is not found.
    if (!found)
        return;
    // The found item is passed as the one to keep, so if it was already selected the host gets no
    // deselect event for it.
    tree_deselect_others(found);
    tree_.select_current(found);
    tree_.ensure_visible(found);
    tree_.set_focus();
}
