// The document query and the texts of document items.
#include "controls/tree/tree_documents.h"

#include "controls/common/odbc_connect.h"
#include "controls/tree/tree_text.h"

namespace {

// The position of each column is a contract: readers index TreeDocumentRow by number (13 is the
// service date, 16 the document id), so a column inserted in the middle would shift every later
// one. The two columns kOrder sorts by stay in this list, because a DISTINCT query may generally
// sort only by what it selects.
const char kSelect[] =
    "SELECT DISTINCT kvn_doc_cab_xref.code, kvn_type.description, kvn_document.add_sysdate, "
    "kvn_document.doc_title, kvn_document.page_count, kvn_format.description AS format_desc, "
    "kvn_provider.description, kvn_insurance.description, kvn_document.chart_number, "
    "kvn_location.description, kvn_patient.last_name_first_name, kvn_document.reference_number, "
    "kvn_document.doc_date, kvn_document.service_date, kvn_document.add_user_id, "
    "kvn_document.doc_type_id, kvn_document.doc_id, kvn_type.icon_location AS type_icon, "
    "kvn_format.icon_location AS doc_icon, kvn_document.doc_size, kvn_patient.birth_date";

// The (+) marks keep a document whose provider, insurance, patient or location has no row; its
// texts then come back null. The text ends in "AND " so that the cabinet or folder condition can
// follow directly, as it does after the "WHERE " of kFromAnsi.
const char kFromOracle[] =
    " FROM  kvn_doc_cab_xref, kvn_document, kvn_type, kvn_provider, kvn_insurance, kvn_patient, "
    "kvn_format, kvn_location WHERE  kvn_doc_cab_xref.doc_id = kvn_document.doc_id AND "
    "kvn_document.doc_type_id = kvn_type.id AND NVL(kvn_document.provider_id, 0) = "
    "kvn_provider.id (+) AND NVL(kvn_document.insurance_id, 0) = kvn_insurance.id (+) AND "
    "NVL(kvn_document.chart_number,0) = kvn_patient.chart_number (+) AND kvn_document.format_id = "
    "kvn_format.id AND NVL(kvn_document.location_id,0) = kvn_location.id (+) AND ";

// Each join is wrapped in parentheses as the left side of the next, so adding a table means one
// more opening parenthesis at the front as well as its join at the end.
const char kFromAnsi[] =
    " FROM ((((((kvn_doc_cab_xref INNER JOIN kvn_document ON kvn_doc_cab_xref.doc_id = "
    "kvn_document.doc_id) INNER JOIN kvn_type ON kvn_document.doc_type_id = kvn_type.id) LEFT JOIN "
    "kvn_provider ON kvn_document.provider_id = kvn_provider.id) LEFT JOIN kvn_insurance ON "
    "kvn_document.insurance_id = kvn_insurance.id) LEFT JOIN kvn_patient ON "
    "kvn_document.chart_number = kvn_patient.chart_number) LEFT JOIN kvn_format ON "
    "kvn_document.format_id = kvn_format.id) LEFT JOIN kvn_location ON kvn_document.location_id = "
    "kvn_location.id WHERE ";

// Document types of the groups the login belongs to; the login is a bound parameter.
const char kSecurity[] =
    " AND kvn_type.id IN (SELECT kvn_type_group_xref.doc_type_id FROM kvn_type_group_xref "
    "INNER JOIN kvn_user_group_xref ON kvn_type_group_xref.group_id = kvn_user_group_xref.group_id "
    "WHERE kvn_user_group_xref.user_name = ?)";

// tree_expand_node opens a new type item whenever the description changes, so rows of one type
// must arrive together. The descending add date decides the order of documents whose label sort
// keys are equal, since tree_insert_document keeps those in row order.
const char kOrder[] = " order by kvn_type.description, kvn_document.add_sysdate desc";

// Makes a text fit between single quotes in SQL: O'Neil becomes O''Neil.
std::string doubled_quotes(const std::string &text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

} // namespace

std::string tree_document_sql(const TreeDocumentQuery &query, std::vector<std::string> *parameters)
{
    // Emptied first, so that afterwards the list matches the markers of this query alone; the
    // pointer must not be null.
    parameters->clear();
    std::string sql = kSelect;
    sql += query.oracle ? kFromOracle : kFromAnsi;
    // Both branches test code_type; a folder is then matched by its quoted code, a cabinet by its
    // numeric id.
    if (query.folder) {
        sql += "kvn_doc_cab_xref.code_type=" + std::to_string(query.code_type) +
               " AND kvn_doc_cab_xref.code='" + doubled_quotes(query.folder_code) + "'";
    } else {
        sql += "kvn_doc_cab_xref.code_type=" + std::to_string(query.code_type) +
               " AND kvn_doc_cab_xref.cabinet_id=" + std::to_string(query.cabinet_id);
    }
    // The filter is pasted in as SQL, not bound. An empty one must add nothing, as a bare AND
    // would break the statement.
    if (!query.doc_filter.empty())
        sql += " AND " + query.doc_filter;
    if (query.security) {
        // The text holds one marker and the list gets one value; the two lines must stay paired.
        sql += kSecurity;
        parameters->push_back(query.login);
    }
    return sql + kOrder;
}

std::string tree_document_label(const TreeDocumentRow &row)
{
    // The date has to come first: tree_insert_document sorts on a key taken from the label. With
    // an empty service date and a filled document date, the label starts with the document date;
    // with all three empty it is a blank and the title.
    std::string label = tree_format_date(row[13]);
    if (label.empty())
        label = tree_format_date(row[12]);
    if (label.empty())
        label = tree_format_date(row[2]);
    if (!row[3].empty())
        label += " " + row[3];
    return label;
}

std::string tree_document_tooltip(const TreeDocumentRow &row, const std::string &fields,
                                  const std::string &dob_format)
{
    // Names are in lower case because the requested ones are lowered before the comparison. Each
    // caption brings its own line break in front, and the number is the column in TreeDocumentRow.
    static const struct {
        const char *name;
        const char *line;
        int column;
        bool date;
    } kLines[] = {
        {"page_count", "\r\npage count: ", 4, false},
        {"format", "\r\nformat: ", 5, false},
        {"provider", "\r\nprovider: ", 6, false},
        {"insurance", "\r\ninsurance: ", 7, false},
        {"location", "\r\nlocation: ", 9, false},
        {"chart_number", "\r\nchart number: ", 8, false},
        {"patient_name", "\r\nname: ", 10, false},
        {"reference_number", "\r\nreference number: ", 11, false},
        {"doc_date", "\r\ndoc date: ", 12, true},
        {"service_date", "\r\nservice date: ", 13, true},
        {"add_sysdate", "\r\nadd sysdate: ", 2, true},
        {"add_user", "\r\nadd user id: ", 14, false},
        {"doc_title", "\r\ndoc title: ", 3, false},
        {"doc_size", "\r\ndoc size: ", 19, false},
    };
    std::vector<std::string> names;
    tree_split_list(fields, names);
    std::string tip;
    // Lines come in the order of the requested names, not of the table, and an unknown name adds
    // nothing. A known field with an empty value still shows its caption.
    for (const std::string &piece : names) {
        const std::string name = odbc_lower_case(piece);
        for (const auto &line : kLines) {
            if (name != line.name)
                continue;
            const std::string &value = row[static_cast<size_t>(line.column)];
            tip += line.line + (line.date ? tree_format_date(value) : value);
            // Column 10 is the patient name: a known birth date is added on the same line, after a
            // blank.
            if (line.column == 10 && !row[20].empty())
                tip += " " + tree_format_birth_date(row[20], dob_format);
        }
    }
    // Drops the line break that the first caption brought along: page_count "3" and doc_title
    // "Lab" give "page count: 3", a line break and "doc title: Lab".
    return tip.size() > 2 ? tip.substr(2) : tip;
}
