// The documents of a cabinet or folder: the query that reads them (ANSI joins, or Oracle's
// outer-join syntax), and the label and tooltip of a document built from one of its rows.
#pragma once

#include <array>
#include <string>
#include <vector>

// Where the documents are read from, and the control's properties that shape the query.
struct TreeDocumentQuery {
    bool oracle = false;      // ServerType "ORACLE"
    bool folder = false;      // a folder's documents, else a cabinet's
    int code_type = 0;
    int cabinet_id = 0;       // a cabinet's id
    std::string folder_code;  // a folder's code
    std::string doc_filter;   // DocFilter: an SQL condition of the application's
    bool security = false;    // Security set and IsAdmin not: document types of LoginID only
    std::string login;        // LoginID
};

// The SQL text, and its parameters (the login when security applies) in marker order.
std::string tree_document_sql(const TreeDocumentQuery &query, std::vector<std::string> *parameters);

// The 21 columns of a document row, as text: 0 code, 1 type description, 2 add date, 3 title,
// 4 page count, 5 format, 6 provider, 7 insurance, 8 chart number, 9 location, 10 patient
// name, 11 reference number, 12 document date, 13 service date, 14 added by, 15 doc type id,
// 16 doc id, 17 type icon, 18 document icon, 19 size, 20 birth date.
using TreeDocumentRow = std::array<std::string, 21>;

// The label: the first date of service, document and add date (reformatted) that is not
// empty, then a blank and the title when there is one.
std::string tree_document_label(const TreeDocumentRow &row);
// The tooltip: one line per listed field name (DocTooltipFields, any letter case), the birth
// date in DOBFormat; lines joined by carriage return and line feed.
std::string tree_document_tooltip(const TreeDocumentRow &row, const std::string &fields,
                                  const std::string &dob_format);
