// The documents of a cabinet (100 and above) or a folder, read when its item first expands:
// one document-type item per type, in the query's order, and under it the documents, newest
// first by the date their label starts with.
#include "controls/tree/tree_control.h"
#include "controls/tree/tree_documents.h"
#include "controls/tree/tree_text.h"

namespace {

// The wait cursor for the life of the scope, on every path.
class WaitCursor {
public:
    explicit WaitCursor(TreeWindowServices &services) : services_(services) { services_.begin_wait_cursor(); }
    ~WaitCursor() { services_.end_wait_cursor(); }

private:
    TreeWindowServices &services_;
};

} // namespace

void TreeControlData::tree_expand_node(TreeItem item)
{
    if (dsn_.empty() || !item)
        return;
    const std::uint32_t data = tree_.item_data(item);
    TreeDocumentQuery query;
    if (tree_item_kind(data) == kTreeKindCabinet) {
        query.cabinet_id = tree_item_value(data);
        if (query.cabinet_id < 100)
            return;
        query.code_type = tree_code_type(query.cabinet_id);
    } else if (tree_item_kind(data) == kTreeKindFolder) {
        const TreeItemRecord *folder = folder_record(item);
        if (!folder)
            return;
        query.folder = true;
        query.code_type = tree_code_type(folder->number);
        query.folder_code = folder->code;
    } else {
        return;
    }
    if (tree_.child_item(item))
        return;
    WaitCursor cursor(services_);
    query.oracle = ServerType == "ORACLE";
    query.doc_filter = DocFilter;
    query.security = Security != 0 && IsAdmin == 0;
    query.login = LoginID;
    std::vector<std::string> parameters;
    const std::string sql = tree_document_sql(query, &parameters);
    tree_debug_log(sql);
    std::unique_ptr<CRecordsetEx> rs = tree_run_query(sql, &parameters);
    if (!rs)
        return;
    TreeDocumentRow row;
    TreeItem type_item = 0;
    std::string type;
    for (bool first = true; !rs->IsEOF(); rs->MoveNext(), first = false) {
        for (size_t column = 0; column < row.size(); column++)
            rs->odbc_recordset_get_text(static_cast<int>(column), row[column]);
        if (first || row[1] != type) {
            type = row[1];
            TreeNewItem fields;
            fields.text = type;
            fields.image = fields.selected_image = tree_.tree_icon_index(kTreeKindDocType, row[17]);
            fields.data = tree_item_data(kTreeKindDocType, tree_integer(row[15]));
            type_item = tree_.insert_item(item, kTreeInsertLast, fields);
        }
        const int image = tree_.tree_icon_index(kTreeKindDocument, row[18]);
        auto record = std::make_unique<TreeItemRecord>();
        record->index = static_cast<int>(documents_.size());
        record->document_id = tree_integer(row[16]);
        record->code = query.folder ? query.folder_code : std::string();
        record->label = tree_document_label(row);
        record->tooltip = tree_document_tooltip(row, DocTooltipFields, DOBFormat);
        documents_.push_back(std::move(record));
        if (type_item)
            tree_insert_document(type_item, *documents_.back(), image);
    }
}

// Newest first: the new item goes before the first child whose sort key is smaller; equal keys
// keep the order in which the rows came.
void TreeControlData::tree_insert_document(TreeItem type_item, const TreeItemRecord &record, int image)
{
    const std::string key = tree_sort_key(record.label);
    TreeItem after = kTreeInsertLast;
    TreeItem previous = kTreeInsertFirst;
    for (TreeItem child = tree_.child_item(type_item); child; child = tree_.next_sibling(child)) {
        if (tree_sort_key(tree_.item_text(child)) < key) {
            after = previous;
            break;
        }
        previous = child;
    }
    TreeNewItem fields;
    fields.text = record.label;
    fields.image = fields.selected_image = image;
    fields.data = tree_item_data(kTreeKindDocument, record.index);
    tree_.insert_item(type_item, after, fields);
}
