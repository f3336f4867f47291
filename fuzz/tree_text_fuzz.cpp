// The document tree's texts from database values: the input is split at NUL bytes into the
// values of a document row, a tooltip field list, a birth-date format and a DefaultExpand list.
// Every text builder must take any bytes, and the results must keep to their bounds: a date
// label no longer than its text plus one, a sort key of at most nine characters, list pieces
// without commas.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/tree/tree_documents.h"
#include "controls/tree/tree_text.h"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; i++) {
        if (data[i] == 0 && fields.size() < 24)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(data[i]);
    }
    fields.resize(24);
    TreeDocumentRow row;
    for (std::size_t i = 0; i < row.size(); i++)
        row[i] = fields[i];
    const std::string &list = fields[21], &format = fields[22], &expand = fields[23];

    for (int column : {2, 12, 13}) {
        const std::string date = tree_format_date(row[static_cast<std::size_t>(column)]);
        check(date.size() <= row[static_cast<std::size_t>(column)].size() + 1);
    }
    const std::string label = tree_document_label(row);
    check(tree_sort_key(label).size() <= 9);
    tree_document_tooltip(row, list, format);
    tree_format_birth_date(row[20], format);
    std::vector<std::string> pieces;
    tree_split_list(list, pieces);
    for (const std::string &piece : pieces)
        check(!piece.empty() && piece.find(',') == std::string::npos);
    tree_in_default_expand(expand, tree_integer(row[0]));
    int value = 0;
    tree_is_integer(row[16], &value);
    return 0;
}
