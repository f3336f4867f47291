// TreeControlData: the data side of the document-tree control. It connects to the practice
// database (Init), keeps the statement slots the host fills (SqlInit, SqlAdd), fills the tree
// (a fill starts on the filter button or Enter in the text area; the host's statements run in
// the fetch session's background run and come back as batch messages), loads the documents of
// a cabinet or folder when its item first expands, opens documents and finds one by id.
//
// The tree levels: cabinets at the root (kvn_cabinet in seq_no order), folders under cabinets
// below 100 (the host's statements: cabinet, code, label, "1" for no children), document types,
// documents. The Windows control holds one of these beside its windows and forwards its
// automation members, command messages and the tree's expanding notification to it.
//
// Methods let database errors of the control's own queries through (OdbcError): the control
// turns them into an automation error. OnCommand and OnItemExpanding, run for window messages,
// show them in a message box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/common/odbc_session.h"
#include "controls/tree/tree_records.h"
#include "controls/tree/tree_services.h"
#include "controls/tree/tree_view.h"

// The caption of the control's message boxes.
extern const char kTreeCaption[];

// A command message of the control window: its two words, and which child sent it.
struct TreeCommand {
    enum Source { Other, FilterButton, TextArea };
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
    Source source = Other;
    bool enter_down = false; // the Enter key is down (GetKeyState)
};

// The filter button's click, as Requery sends it: id 3, notification 0.
constexpr int kTreeFilterButtonId = 3;

class TreeControlData {
public:
    TreeControlData(TreeView &tree, TreeWindowServices &services);
    virtual ~TreeControlData();
    TreeControlData(const TreeControlData &) = delete;
    TreeControlData &operator=(const TreeControlData &) = delete;

    // Properties (stored; read where they are used).
    int Security = 0;
    int IsAdmin = 0;
    std::string DefaultExpand = "1";
    std::string ServerType;
    int DebugMode = 0;
    std::string DocTooltipFields;
    std::string DocFilter;
    std::string DOBFormat = "%m/%d/%Y";
    std::string LoginID;

    // Automation members.
    void Init(const std::string &dsn, const std::string &user_name, const std::string &password,
              const std::string &initial_catalog);
    int SqlInit(int sql_index, const std::string &sql_statement);
    int SqlAdd(int sql_index, const std::string &sql_statement);
    void PrintSQL(const std::string &file_name);
    void Requery();
    void ExpandCabinet(int cabinet_id, int flag);
    void RefreshSelectedNode();
    void SetMenu(int menu_id);
    void OpenDoc(int doc_id);
    void set_document_id(int doc_id) { tree_locate_document(doc_id); }

    // Window messages: a command message (false: it goes to the base handler), and the tree's
    // notice that an item is about to expand.
    bool OnCommand(const TreeCommand &command);
    void OnItemExpanding(TreeItem item);
    // The control's window is being destroyed: the fill that hands its batches to it stops first.
    void OnWindowDestroyed();

    // The record of a folder or document item; null for other items and for items of a previous
    // fill that are still shown while a new fill waits for its first batch.
    const TreeItemRecord *folder_record(TreeItem item) const;
    const TreeItemRecord *document_record(TreeItem item) const;
    // Clears the selection of every item without children but `kept`; a document losing it
    // fires DocumentDeselected.
    void tree_deselect_others(TreeItem kept);
    // Loads the documents of a cabinet (100 and above) or folder item without children.
    void tree_expand_node(TreeItem item);
    void tree_locate_document(int doc_id);

    // State a host or test looks at.
    bool fill_pending() const { return fill_pending_; }
    // From a fill's start until its last batch was handled.
    bool fill_running() const { return fill_running_; }
    const std::string &connect_text() const { return connect_text_; }
    const std::string &dsn() const { return dsn_; }
    const std::vector<std::string> &statement_slots() const { return slots_; }
    const std::vector<std::unique_ptr<TreeItemRecord>> &folder_list() const { return folders_; }
    const std::vector<std::unique_ptr<TreeItemRecord>> &document_list() const { return documents_; }
    const std::vector<std::unique_ptr<CabinetRecord>> &cabinet_list() const { return cabinets_; }
    OdbcSession &fetch_session() { return fetch_session_; }
    OdbcSession &query_session() { return query_session_; }
    PacingEvent *pacing_event() const { return pacing_event_.get(); }

private:
    std::unique_ptr<CRecordsetEx> tree_run_query(const std::string &sql,
                                                 const std::vector<std::string> *parameters = nullptr);
    bool tree_open_session(OdbcSession &session);
    void tree_fill_start();
    void tree_fill_batch(std::int64_t lparam);
    void tree_clear_lists();
    void tree_load_cabinets();
    void tree_insert_cabinet_item(CabinetRecord &cabinet);
    void tree_insert_document(TreeItem type_item, const TreeItemRecord &record, int image);
    void tree_open_document(int doc_id);
    void tree_show_error(const std::string &text);
    void tree_debug_log(const std::string &text);
    CabinetRecord *cabinet_of(int cabinet_id);

    TreeView &tree_;
    TreeWindowServices &services_;
    std::string password_, user_name_, dsn_, connect_text_, initial_catalog_;
    std::vector<std::unique_ptr<TreeItemRecord>> folders_;
    std::vector<std::unique_ptr<TreeItemRecord>> documents_;
    std::vector<std::unique_ptr<CabinetRecord>> cabinets_;
    OdbcSession fetch_session_;
    OdbcSession query_session_;
    std::unique_ptr<PacingEvent> pacing_event_;
    std::vector<std::string> slots_;
    bool fill_pending_ = false; // one per control: two trees fill independently
    bool fill_running_ = false;
    bool connect_failure_shown_ = false; // by the fill being started
};
