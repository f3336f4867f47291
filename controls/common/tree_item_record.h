// TreeItemRecord: the record behind one folder row of a fetch run or one document of the tree.
// Whoever holds the list of records owns them.
#pragma once

#include <string>

struct TreeItemRecord {
    virtual ~TreeItemRecord() = default;
    int index = 0;        // its position in its list (folder list or document list)
    int document_id = 0;  // a document's doc_id; 0 for a folder row
    int number = 0;       // a folder row's cabinet id (column 0); 0 for a document
    int has_children = 0; // a folder row: 1 unless column 3 is "1"
    std::string code;     // folder code; a document's folder, empty under a cabinet
    std::string label;
    std::string tooltip;
};
