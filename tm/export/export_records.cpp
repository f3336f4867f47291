// Reading and writing the records of the transaction-state stream: a table-view block, a
// transaction, a screen. Reading checks everything the stream says against what it may say
// (see tm_export_stream.h), so that the import rebuilds state only from a stream read whole.
#include "tm/export/tm_export_stream.h"

namespace {

// Relation value texts name fields and columns, perhaps qualified: longer than a name.
constexpr std::size_t kValueTextMax = 255;

bool name(TmStreamReader &in, std::optional<std::string> *out)
{
    return in.text(out, kTmExportNameMax);
}

bool relation(TmStreamReader &in, TmExportRelation *out)
{
    return in.text(&out->value_text, kValueTextMax) && in.text(&out->captured) && in.newline();
}

bool text_line(TmStreamReader &in, std::optional<std::string> *out, std::size_t max)
{
    return in.text(out, max) && in.newline();
}

bool is_cell(int tag) { return tag == 'd' || tag == 'i' || tag == 'w'; }

int fail() { return -1; }

} // namespace

// Each loop below leaves in tag the first byte it does not recognise, and the next loop starts
// from that byte. The sections may therefore be absent but not reordered: a K after an S matches
// none of the later tests and fails at the E check. On failure the block holds whatever had been
// read so far, so callers must drop it.
int tm_export_block_read(TmStreamReader &in, long long max_rows, TmExportBlock *block)
{
    *block = TmExportBlock();
    if (in.tag() != 'O' || !in.integer(&block->current_occurrence) ||
        !in.integer(&block->parenting_occurrence) || !in.newline())
        return fail();
    int tag = in.tag();
    for (; tag == 'K'; tag = in.tag())
        if (!relation(in, &block->key_relations.emplace_back()))
            return fail();
    for (; tag == 'I'; tag = in.tag())
        if (!relation(in, &block->insert_relations.emplace_back()))
            return fail();
    for (; tag == 'S'; tag = in.tag()) {
        auto &range = block->ranges.emplace_back();
        if (!in.integer(&range.first) || !in.integer(&range.second) || !in.newline())
            return fail();
    }
    for (; tag == 'Q'; tag = in.tag())
        if (!text_line(in, &block->key_columns.emplace_back(), kValueTextMax))
            return fail();
    for (; tag == 'q'; tag = in.tag())
        if (!text_line(in, &block->select_columns.emplace_back(), kValueTextMax))
            return fail();
    // Q and q lines stand before the first D, so both column counts are final here. With two Q
    // columns and one q column, each D line must be followed by k, k, n.
    for (; tag == 'D'; tag = in.tag()) {
        TmExportImage &image = block->images.emplace_back();
        if (!in.integer(&image.status) || !in.integer(&image.occurrence) || !in.newline())
            return fail();
        // Exactly one value per named column: an image short of values cannot be rebuilt.
        for (std::size_t i = 0; i < block->key_columns.size(); i++)
            if (in.tag() != 'k' || !text_line(in, &image.keys.emplace_back(), kTmExportTextMax))
                return fail();
        for (std::size_t i = 0; i < block->select_columns.size(); i++)
            if (in.tag() != 'n' || !text_line(in, &image.values.emplace_back(), kTmExportTextMax))
                return fail();
    }
    for (; tag == 'N'; tag = in.tag()) {
        std::optional<std::string> &member = block->members.emplace_back();
        if (!name(in, &member) || !in.newline())
            return fail();
    }
    long long rows = 0;
    // Cells carry no row marker, so the member count splits them: with three N columns, seven cell
    // lines become rows of 3, 3 and 1. A short row must be followed by a u line or E, or the next
    // row's first cells would be taken to fill it.
    while (tag == 'u' || is_cell(tag)) {
        TmExportRow &row = block->rows.emplace_back();
        if (tag == 'u') {
            if (!in.integer(&row.skipped) || row.skipped < 0 || !in.newline())
                return fail();
            rows += row.skipped;
            tag = in.tag();
        } else {
            // Without members the inner loop would consume nothing and the same tag would come
            // round again.
            if (block->members.empty())
                return fail();
            // One cell per member column; any other tag ends the row early.
            while (row.cells.size() < block->members.size() && is_cell(tag)) {
                TmExportCell &cell = row.cells.emplace_back();
                cell.kind = static_cast<char>(tag);
                if (tag == 'd' && !in.text(&cell.text))
                    return fail();
                if (!in.newline())
                    return fail();
                tag = in.tag();
            }
            rows += 1;
        }
        // With max_rows 10, a u line of 8 and two cell rows pass; a third cell row makes 11 and is
        // refused.
        if (rows > max_rows)
            return fail();
    }
    if (tag != 'E' || !in.newline())
        return fail();
    return 0;
}

// The row limit applies to every block separately, not to their sum. The T tag is taken here and
// the O tag by the block reader, which also consumes its own E, so the next byte must be another T
// or the closing t. An absent or empty view name is refused, as the import looks views up by it.
int tm_export_transaction_read(TmStreamReader &in, long long max_rows, TmExportTransaction *transaction)
{
    *transaction = TmExportTransaction();
    int tag = in.tag();
    for (; tag == 'T'; tag = in.tag()) {
        std::optional<std::string> view_name;
        if (!name(in, &view_name) || !view_name || view_name->empty() || !in.newline())
            return fail();
        TmExportView &view = transaction->views.emplace_back();
        view.name = *view_name;
        if (tm_export_block_read(in, max_rows, &view.block) != 0)
            return fail();
    }
    if (tag != 't' || !in.newline())
        return fail();
    return 0;
}

int tm_export_screen_read(TmStreamReader &in, long long max_rows, TmExportScreen *screen)
{
    *screen = TmExportScreen();
    int tag = in.tag();
    for (; tag == 'Z'; tag = in.tag()) {
        TmExportScreenEntry &entry = screen->transactions.emplace_back();
        std::optional<std::string> transaction_name;
        if (!in.integer(&entry.mode) || !name(in, &transaction_name) || !in.newline())
            return fail();
        // An absent text (length -1) and an empty one both end up as the empty name, which stands
        // for the default transaction.
        entry.name = transaction_name.value_or("");
        // The name becomes part of a START command: one word, or empty for the default.
        if (!entry.name.empty() && !tm_export_start_name_ok(entry.name))
            return fail();
        if (tm_export_transaction_read(in, max_rows, &entry.transaction) != 0)
            return fail();
    }
    std::optional<std::string> current;
    if (tag != 'z' || !name(in, &current) || !in.newline())
        return fail();
    screen->current = current.value_or("");
    if (!screen->current.empty() && !tm_export_start_name_ok(screen->current))
        return fail();
    return 0;
}

// The order of sections must match tm_export_block_read, which accepts no other. Single results
// are not tested because the writer remembers its first failure and writes nothing after it; ok()
// at the end reports it.
int tm_export_block_write(TmStreamWriter &out, const TmExportBlock &block)
{
    out.tag('O');
    out.integer(block.current_occurrence);
    out.integer(block.parenting_occurrence);
    out.newline();
    auto relations = [&](char tag, const std::vector<TmExportRelation> &list) {
        for (const TmExportRelation &r : list) {
            out.tag(tag);
            out.text(r.value_text);
            out.text(r.captured);
            out.newline();
        }
    };
    relations('K', block.key_relations);
    relations('I', block.insert_relations);
    for (const auto &range : block.ranges) {
        out.tag('S');
        out.integer(range.first);
        out.integer(range.second);
        out.newline();
    }
    auto lines = [&](char tag, const std::vector<std::optional<std::string>> &list) {
        for (const auto &text : list) {
            out.tag(tag);
            out.text(text);
            out.newline();
        }
    };
    lines('Q', block.key_columns);
    lines('q', block.select_columns);
    for (const TmExportImage &image : block.images) {
        out.tag('D');
        out.integer(image.status);
        out.integer(image.occurrence);
        out.newline();
        // The reader expects as many keys as there are Q lines and as many values as q lines, so
        // the block must be filled that way; nothing here checks it.
        lines('k', image.keys);
        lines('n', image.values);
    }
    lines('N', block.members);
    for (const TmExportRow &row : block.rows) {
        // A row without cells is always a u line, even when skipped is 0; in a row with cells,
        // skipped is not written.
        if (row.cells.empty()) {
            out.tag('u');
            out.integer(row.skipped);
            out.newline();
            continue;
        }
        for (const TmExportCell &cell : row.cells) {
            out.tag(cell.kind);
            if (cell.kind == 'd')
                out.text(cell.text);
            out.newline();
        }
    }
    out.tag('E');
    out.newline();
    return out.ok() ? 0 : -1;
}

int tm_export_transaction_write(TmStreamWriter &out, const TmExportTransaction &transaction)
{
    for (const TmExportView &view : transaction.views) {
        out.tag('T');
        out.text(view.name);
        out.newline();
        if (tm_export_block_write(out, view.block) != 0)
            return -1;
    }
    out.tag('t');
    out.newline();
    return out.ok() ? 0 : -1;
}

int tm_export_screen_write(TmStreamWriter &out, const TmExportScreen &screen)
{
    for (const TmExportScreenEntry &entry : screen.transactions) {
        out.tag('Z');
        out.integer(entry.mode);
        out.text(entry.name);
        out.newline();
        if (tm_export_transaction_write(out, entry.transaction) != 0)
            return -1;
    }
    out.tag('z');
    out.text(screen.current);
    out.newline();
    return out.ok() ? 0 : -1;
}

bool tm_export_start_name_ok(const std::string &name)
{
    if (name.empty() || name.size() > kTmExportNameMax)
        return false;
    // Unsigned matters: as signed chars, bytes from 0x80 up would be negative, count as below the
    // blank and be refused. As it is, only control characters, the blank and 0x7f are rejected.
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}
