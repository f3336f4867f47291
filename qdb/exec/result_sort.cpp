// A large ordered result goes through the disk sort: each row becomes a fixed-length record of
// its columns (every result column is part of the sort key) and its row number, which breaks
// ties so the order is the one the sort in memory gives. The rows are freed once written; the
// cursor then reads them back from the sorted file one at a time, so the memory a result holds
// stays small however many rows it has. A column mixing kinds of values compares through
// conversions: such a result is left to the sort in memory.
#include <algorithm>
#include <cstring>

#include "qdb/exec/executor.h"
#include "qdb/qdb_error.h"
#include "qdb/store/qdb_store.h"

namespace qdb_exec {

// The records' layout is part of a sorted result that the cursor keeps.
namespace disk_records {

long memory_sort_limit = 20000;

enum Kind { kNone, kInt, kReal, kDate, kText };

// A column's place in the record: its type and length words, then its value's bytes.
struct Key {
    size_t column;
    bool descending;
    Kind kind;
    int offset;
    int width; // the value's bytes after the two words
};
constexpr int kWords = 8;

struct Layout {
    std::vector<Key> keys;
    int length = 0; // with the row number at the end
};

Kind kind_of(int type)
{
    switch (type) {
    case QDB_SMALLINT: case QDB_INTEGER: return kInt;
    case QDB_FLOAT: case QDB_DOUBLE: return kReal;
    case QDB_DATE: return kDate;
    case QDB_CHAR: return kText;
    default: return kNone;
    }
}

template <typename T> int order_of(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

inline bool null_type(int32_t type) { return type == QDB_NULL || type == QDB_UNSET || type == QDB_NO_TYPE; }

int compare_records(const unsigned char *a, const unsigned char *b, void *context)
{
    const Layout &layout = *static_cast<const Layout *>(context);
    for (const Key &k : layout.keys) {
        const unsigned char *x = a + k.offset, *y = b + k.offset;
        int32_t tx, ty;
        std::memcpy(&tx, x, sizeof tx);
        std::memcpy(&ty, y, sizeof ty);
        x += kWords;
        y += kWords;
        int c = 0;
        const bool nx = null_type(tx), ny = null_type(ty);
        if (nx || ny) {
            c = nx && ny ? 0 : nx ? -1 : 1; // nulls first
        } else if (k.kind == kInt) {
            int32_t i, j;
            std::memcpy(&i, x, sizeof i);
            std::memcpy(&j, y, sizeof j);
            c = order_of(i, j);
        } else if (k.kind == kReal) {
            double i, j;
            std::memcpy(&i, x, sizeof i);
            std::memcpy(&j, y, sizeof j);
            c = order_of(i, j);
        } else if (k.kind == kDate) {
            QdbDate i, j;
            std::memcpy(&i, x, sizeof i);
            std::memcpy(&j, y, sizeof j);
            const int left[] = {i.year, i.month, i.day, i.hour, i.minute, i.second};
            const int right[] = {j.year, j.month, j.day, j.hour, j.minute, j.second};
            for (int f = 0; f < 6 && c == 0; ++f)
                c = order_of(left[f], right[f]);
        } else {
            int t = std::strncmp(reinterpret_cast<const char *>(x), reinterpret_cast<const char *>(y),
                                 static_cast<size_t>(k.width));
            c = t < 0 ? -1 : t > 0 ? 1 : 0;
        }
        if (c)
            return k.descending ? -c : c;
    }
    uint32_t i, j;
    std::memcpy(&i, a + layout.length - 4, sizeof i);
    std::memcpy(&j, b + layout.length - 4, sizeof j);
    return order_of(i, j);
}

// The keys' kinds and widths over every row; false when a column mixes kinds.
bool lay_out(const std::vector<Row> &rows, const std::vector<std::pair<int, bool>> &order, Layout *layout)
{
    int offset = 0;
    for (const auto &[column, descending] : order) {
        Key key{static_cast<size_t>(column), descending, kNone, offset, 0};
        size_t longest = 0;
        for (const Row &row : rows) {
            const QdbValue &v = row[key.column].value;
            if (qdb_value_is_null(&v))
                continue;
            Kind kind = kind_of(v.type);
            if (kind == kNone || (key.kind != kNone && kind != key.kind))
                return false;
            key.kind = kind;
            if (kind == kText)
                longest = std::max(longest, std::strlen(v.text ? v.text : ""));
        }
        key.width = key.kind == kInt ? 4 : key.kind == kReal ? 8
                    : key.kind == kDate ? static_cast<int>(sizeof(QdbDate)) : static_cast<int>(longest) + 1;
        layout->keys.push_back(key);
        offset += kWords + key.width;
    }
    layout->length = offset + 4;
    return true;
}

void pack(const Row &row, uint32_t number, const Layout &layout, unsigned char *out)
{
    std::memset(out, 0, static_cast<size_t>(layout.length));
    for (const Key &k : layout.keys) {
        const QdbValue &v = row[k.column].value;
        unsigned char *p = out + k.offset;
        int32_t words[2] = {v.type, v.length};
        std::memcpy(p, words, sizeof words);
        p += kWords;
        if (qdb_value_is_null(&v))
            continue;
        if (k.kind == kInt) {
            int32_t i = v.integer;
            std::memcpy(p, &i, sizeof i);
        } else if (k.kind == kReal) {
            double d = v.type == QDB_FLOAT ? static_cast<double>(v.single) : v.real;
            std::memcpy(p, &d, sizeof d);
        } else if (k.kind == kDate) {
            if (v.pointer)
                std::memcpy(p, v.pointer, sizeof(QdbDate));
        } else {
            const char *text = v.text ? v.text : "";
            std::memcpy(p, text, std::min(std::strlen(text), static_cast<size_t>(k.width - 1)));
        }
    }
    std::memcpy(out + layout.length - 4, &number, sizeof number);
}

// A record back into the row it was made of.
void unpack(const unsigned char *record, const Layout &layout, const std::vector<int> &key_of, Row &row)
{
    row.resize(key_of.size());
    for (size_t c = 0; c < key_of.size(); ++c) {
        const Key &k = layout.keys[static_cast<size_t>(key_of[c])];
        const unsigned char *p = record + k.offset;
        int32_t words[2];
        std::memcpy(words, p, sizeof words);
        p += kWords;
        QdbValue v{};
        v.type = words[0];
        v.length = words[1];
        QdbDate date{};
        std::string text;
        if (!null_type(v.type)) {
            if (k.kind == kInt) {
                int32_t i;
                std::memcpy(&i, p, sizeof i);
                v.integer = i;
            } else if (k.kind == kReal) {
                double d;
                std::memcpy(&d, p, sizeof d);
                if (v.type == QDB_FLOAT)
                    v.single = static_cast<float>(d);
                else
                    v.real = d;
            } else if (k.kind == kDate) {
                std::memcpy(&date, p, sizeof date);
                v.pointer = &date;
            } else {
                text.assign(reinterpret_cast<const char *>(p),
                            strnlen(reinterpret_cast<const char *>(p), static_cast<size_t>(k.width)));
                v.text = text.data();
            }
        }
        row[c].hold(&v);
    }
}

int file_error()
{
    qdb_set_error(QDB_EOPEN);
    return QDB_EOPEN;
}

} // namespace disk_records

using namespace disk_records;

struct DiskResult {
    KFILE *file = nullptr;
    Layout layout;
    std::vector<int> key_of; // by result column, its key
    size_t count = 0, read = 0;
    size_t per_block = 1, in_block = 0, at = 0;
    std::vector<unsigned char> block;
    ~DiskResult()
    {
        if (file)
            kw_close(file, 1);
    }
};

long sort_limit() { return memory_sort_limit; }

int sort_rows_on_disk(std::vector<Row> &rows, const std::vector<std::pair<int, bool>> &order, size_t columns,
                      std::shared_ptr<DiskResult> *out)
{
    out->reset();
    auto result = std::make_shared<DiskResult>();
    Layout &layout = result->layout;
    if (rows.size() > UINT32_MAX || !lay_out(rows, order, &layout))
        return 0;
    // Every result column must be a key, or the rows could not be made again from the records.
    result->key_of.assign(columns, -1);
    for (size_t k = 0; k < layout.keys.size(); ++k)
        if (layout.keys[k].column < columns && result->key_of[layout.keys[k].column] < 0)
            result->key_of[layout.keys[k].column] = static_cast<int>(k);
    for (int k : result->key_of)
        if (k < 0)
            return 0;
    for (const Row &row : rows)
        if (row.size() != columns)
            return 0;
    char name[1024];
    result->file = qdb_temp_name(name) ? kw_disk_open(name, KF_WRITE | KF_CREATE) : nullptr;
    if (!result->file)
        return file_error();
    // Records go to the file and come back in blocks of about 64 KB.
    const size_t length = static_cast<size_t>(layout.length);
    result->per_block = std::max<size_t>(1, 65536 / length);
    result->block.resize(result->per_block * length);
    result->count = rows.size();
    // The rows are sorted in runs of as many as the sort in memory takes (at most 1 MB of
    // records) before they are written, so the disk sort is left only the merges of these
    // runs: over 100,000 rows three passes rather than six. The rows are in memory already and
    // are freed as they are packed, so a run costs less memory than the rows it replaces.
    const size_t per_run = static_cast<size_t>(
        std::clamp<long>(sort_limit(), 1, std::max<long>(1, static_cast<long>((size_t{1} << 20) / length))));
    std::vector<unsigned char> packed(std::min(per_run, rows.size()) * length);
    std::vector<uint32_t> by_key(std::min(per_run, rows.size()));
    size_t gathered = 0;
    auto flush = [&]() {
        long bytes = static_cast<long>(gathered * length);
        gathered = 0;
        return kw_write(result->file, result->block.data(), bytes) == bytes;
    };
    for (size_t first = 0; first < rows.size(); first += per_run) {
        size_t n = std::min(per_run, rows.size() - first);
        for (size_t i = 0; i < n; ++i) {
            pack(rows[first + i], static_cast<uint32_t>(first + i), layout, packed.data() + i * length);
            Row().swap(rows[first + i]); // packed: its memory goes
            by_key[i] = static_cast<uint32_t>(i);
        }
        std::sort(by_key.begin(), by_key.begin() + static_cast<long>(n), [&](uint32_t a, uint32_t b) {
            return compare_records(packed.data() + a * length, packed.data() + b * length, &layout) < 0;
        });
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(result->block.data() + gathered * length, packed.data() + by_key[i] * length, length);
            if (++gathered == result->per_block && !flush())
                return file_error();
        }
    }
    if (gathered && !flush())
        return file_error();
    std::vector<Row>().swap(rows);
    std::vector<unsigned char>().swap(packed);
    if (qdb_disk_sort_runs(result->file, layout.length, static_cast<long>(result->count),
                           static_cast<long>(per_run), compare_records, &layout) != 0)
        return qdb_error() ? qdb_error() : file_error();
    if (kw_seek(result->file, 0, SEEK_SET) < 0)
        return file_error();
    *out = std::move(result);
    return 0;
}

int disk_result_next(DiskResult &result, Row &row)
{
    if (result.read >= result.count)
        return QDB_ENOROWS;
    if (result.at >= result.in_block) {
        size_t n = std::min(result.per_block, result.count - result.read);
        long bytes = static_cast<long>(n) * result.layout.length;
        if (kw_read(result.file, result.block.data(), bytes) != bytes)
            return file_error();
        result.in_block = n;
        result.at = 0;
    }
    const unsigned char *record = result.block.data() + result.at * static_cast<size_t>(result.layout.length);
    uint32_t number;
    std::memcpy(&number, record + result.layout.length - 4, sizeof number);
    if (number >= result.count)
        return file_error(); // a damaged work file, not a row
    unpack(record, result.layout, result.key_of, row);
    result.at++;
    result.read++;
    return 0;
}

} // namespace qdb_exec

void qdb_set_memory_sort_limit(long rows) { qdb_exec::disk_records::memory_sort_limit = rows < 0 ? 0 : rows; }
