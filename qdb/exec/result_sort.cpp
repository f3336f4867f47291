// A large ordered result goes through the disk sort: each row becomes a fixed-length record of
// its columns (every result column is part of the sort key) and its row number, which breaks
// ties so the order is the one the sort in memory gives. The rows are freed once written; the
// cursor then reads them back from the sorted file one at a time, so the memory a result holds
// stays small however many rows it has. A column mixing kinds of values compares through
// conversions: such a result is left to the sort in memory.
#include <algorithm>
#include <cstdint>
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

// The records compared from their key `first` on (the keys before it being equal).
int compare_from(const unsigned char *a, const unsigned char *b, const Layout &layout, size_t first)
{
    for (size_t n = first; n < layout.keys.size(); ++n) {
        const Key &k = layout.keys[n];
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

int compare_records(const unsigned char *a, const unsigned char *b, void *context)
{
    return compare_from(a, b, *static_cast<const Layout *>(context), 0);
}

// The keys' kinds and widths over every row; false when a column mixes kinds.
template <typename RowAt>
bool lay_out(size_t count, RowAt row_at, const std::vector<std::pair<int, bool>> &order, Layout *layout)
{
    int offset = 0;
    for (const auto &[column, descending] : order) {
        Key key{static_cast<size_t>(column), descending, kNone, offset, 0};
        size_t longest = 0;
        for (size_t r = 0; r < count; ++r) {
            const QdbValue &v = row_at(r)[key.column].value;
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

void pack(const QdbHeldValue *row, uint32_t number, const Layout &layout, unsigned char *out)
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

// A number key of a record (any of its keys) as a 64-bit number in the order compare_records gives (null 0,
// first ascending; the complement descending); false for a real that is not a number.
bool key_number(const unsigned char *record, const Key &k, uint64_t *out)
{
    const unsigned char *x = record + k.offset;
    int32_t type;
    std::memcpy(&type, x, sizeof type);
    uint64_t n = 0;
    if (null_type(type)) {
        n = 0;
    } else if (k.kind == kInt) {
        int32_t i;
        std::memcpy(&i, x + kWords, sizeof i);
        n = static_cast<uint64_t>(static_cast<int64_t>(i) - INT32_MIN) + 1;
    } else {
        double d;
        std::memcpy(&d, x + kWords, sizeof d);
        if (d != d)
            return false;
        if (d == 0)
            d = 0; // -0 and 0 are equal
        std::memcpy(&n, &d, sizeof n);
        n = (n >> 63) ? ~n : n | (uint64_t{1} << 63); // never 0 for a number
    }
    *out = k.descending ? ~n : n;
    return true;
}

} // namespace disk_records

using namespace disk_records;

namespace disk_records {

long sort_memory = 4L << 20;
// Runs merged at once; more are merged in passes first.
constexpr size_t kMergeWays = 64;

using Runs = std::vector<std::pair<uint64_t, uint64_t>>; // records [first, end) of the file

// Reads sorted runs of a file back as one sorted sequence: a window of each run in memory, the
// runs' current records in a heap. Equal records do not occur (the row number ends each).
class RunMerger {
  public:
    int start(KFILE *file, const Layout *layout, const Runs &runs, size_t window_bytes)
    {
        file_ = file;
        layout_ = layout;
        length_ = static_cast<size_t>(layout->length);
        const size_t per_window = std::max<size_t>(1, window_bytes / length_);
        cursors_.assign(runs.size(), {});
        heap_.clear();
        popped_ = -1;
        for (size_t i = 0; i < runs.size(); ++i) {
            Cursor &c = cursors_[i];
            c.next = runs[i].first;
            c.end = runs[i].second;
            c.window.resize(std::min<uint64_t>(per_window, c.end - c.next) * length_);
            if (!refill(c))
                return file_error();
            if (c.have > 0)
                push(static_cast<uint32_t>(i));
        }
        return 0;
    }
    // The next record (valid until the next call), or null at the end or on a failed read
    // (*code then the error).
    const unsigned char *next(int *code)
    {
        *code = 0;
        if (popped_ >= 0) {
            Cursor &c = cursors_[static_cast<size_t>(popped_)];
            if (++c.at == c.have && !refill(c)) {
                *code = file_error();
                return nullptr;
            }
            if (c.at < c.have)
                push(static_cast<uint32_t>(popped_));
            popped_ = -1;
        }
        if (heap_.empty())
            return nullptr;
        std::pop_heap(heap_.begin(), heap_.end(), greater());
        popped_ = static_cast<int>(heap_.back());
        heap_.pop_back();
        const Cursor &c = cursors_[static_cast<size_t>(popped_)];
        return c.window.data() + c.at * length_;
    }

  private:
    struct Cursor {
        uint64_t next = 0, end = 0;
        std::vector<unsigned char> window;
        size_t have = 0, at = 0;
    };
    // The heap's order: the cursor whose current record sorts first on top.
    struct Greater {
        RunMerger *merger;
        bool operator()(uint32_t a, uint32_t b) const
        {
            const Cursor &x = merger->cursors_[a], &y = merger->cursors_[b];
            return compare_records(x.window.data() + x.at * merger->length_, y.window.data() + y.at * merger->length_,
                                   const_cast<Layout *>(merger->layout_)) > 0;
        }
    };
    Greater greater() { return Greater{this}; }
    void push(uint32_t cursor)
    {
        heap_.push_back(cursor);
        std::push_heap(heap_.begin(), heap_.end(), greater());
    }
    bool refill(Cursor &c)
    {
        c.at = c.have = 0;
        size_t n = static_cast<size_t>(std::min<uint64_t>(c.window.size() / length_, c.end - c.next));
        if (n == 0)
            return true;
        long bytes = static_cast<long>(n * length_);
        if (kw_seek(file_, static_cast<long>(c.next * length_), SEEK_SET) < 0 ||
            kw_read(file_, c.window.data(), bytes) != bytes)
            return false;
        c.next += n;
        c.have = n;
        return true;
    }
    KFILE *file_ = nullptr;
    const Layout *layout_ = nullptr;
    size_t length_ = 1;
    std::vector<Cursor> cursors_;
    std::vector<uint32_t> heap_;
    int popped_ = -1;
};

KFILE *open_work_file()
{
    char name[1024];
    return qdb_temp_name(name) ? kw_disk_open(name, KF_WRITE | KF_CREATE) : nullptr;
}

} // namespace disk_records

struct DiskResult {
    KFILE *file = nullptr;
    Layout layout;
    std::vector<int> key_of; // by result column, its key
    size_t count = 0, read = 0;
    size_t per_block = 1;
    std::vector<unsigned char> block; // records gathered for a write
    Runs runs;
    RunMerger merger;
    ~DiskResult()
    {
        if (file)
            kw_close(file, 1);
    }
};

long sort_limit() { return memory_sort_limit; }
long sort_memory_limit() { return sort_memory; }

// While more runs are left than one merge takes, groups of them are merged into longer runs of
// a second file, which then takes the first one's place: the windows and the gathered output
// stay within the sort's memory.
int merge_down(DiskResult &result)
{
    const size_t length = static_cast<size_t>(result.layout.length);
    while (result.runs.size() > kMergeWays) {
        KFILE *to = open_work_file();
        if (!to)
            return file_error();
        Runs merged;
        std::vector<unsigned char> out(std::max<size_t>(1, static_cast<size_t>(sort_memory) / (kMergeWays + 1) / length) *
                                       length);
        uint64_t written = 0;
        for (size_t first = 0; first < result.runs.size(); first += kMergeWays) {
            Runs group(result.runs.begin() + static_cast<long>(first),
                       result.runs.begin() + static_cast<long>(std::min(first + kMergeWays, result.runs.size())));
            RunMerger merger;
            int code = merger.start(result.file, &result.layout, group,
                                    static_cast<size_t>(sort_memory) / (group.size() + 1));
            const uint64_t begin = written;
            size_t gathered = 0;
            auto flush = [&]() {
                long bytes = static_cast<long>(gathered * length);
                bool ok = gathered == 0 || kw_write(to, out.data(), bytes) == bytes;
                gathered = 0;
                return ok;
            };
            const unsigned char *record;
            while (code == 0 && (record = merger.next(&code)) != nullptr) {
                std::memcpy(out.data() + gathered * length, record, length);
                ++written;
                if (++gathered * length == out.size() && !flush())
                    code = file_error();
            }
            if (code || !flush()) {
                kw_close(to, 1);
                return code ? code : file_error();
            }
            merged.emplace_back(begin, written);
        }
        kw_close(result.file, 1);
        result.file = to;
        result.runs.swap(merged);
    }
    return result.merger.start(result.file, &result.layout, result.runs,
                               static_cast<size_t>(sort_memory) / std::max<size_t>(1, result.runs.size()));
}

bool DiskWriter::fits(const Row &row) const
{
    if (row.size() != columns_)
        return false;
    for (const Key &k : result_->layout.keys) {
        const QdbValue &v = row[k.column].value;
        if (qdb_value_is_null(&v))
            continue;
        if (kind_of(v.type) != k.kind)
            return false;
        if (k.kind == kText && std::strlen(v.text ? v.text : "") >= static_cast<size_t>(k.width))
            return false;
    }
    return true;
}

int DiskWriter::start(std::vector<Row> &rows, const std::vector<std::pair<int, bool>> &order, size_t columns,
                      bool *ok)
{
    *ok = false;
    columns_ = columns;
    result_ = std::make_shared<DiskResult>();
    Layout &layout = result_->layout;
    for (const Row &row : rows)
        if (row.size() != columns)
            return 0;
    if (!lay_out(
            rows.size(), [&](size_t r) { return rows[r].data(); }, order, &layout))
        return 0;
    // Every result column must be a key, or the rows could not be made again from the records.
    result_->key_of.assign(columns, -1);
    for (size_t k = 0; k < layout.keys.size(); ++k)
        if (layout.keys[k].column < columns && result_->key_of[layout.keys[k].column] < 0)
            result_->key_of[layout.keys[k].column] = static_cast<int>(k);
    for (int k : result_->key_of)
        if (k < 0)
            return 0;
    char name[1024];
    result_->file = qdb_temp_name(name) ? kw_disk_open(name, KF_WRITE | KF_CREATE) : nullptr;
    if (!result_->file)
        return file_error();
    // Records go to the file and come back in blocks of about 64 KB.
    length_ = static_cast<size_t>(layout.length);
    result_->per_block = std::max<size_t>(1, 65536 / length_);
    result_->block.resize(result_->per_block * length_);
    // Runs of as many rows as the sort in memory takes are sorted before they are written, the
    // runs merged as the rows are read back. A run's records, with what sorting them takes
    // (their order and number keys), fill three quarters of the sort's memory at most; the rows
    // held before the first run, the last quarter.
    const long per_record = static_cast<long>(length_) + 28;
    per_run_ = static_cast<size_t>(std::clamp<long>(sort_limit(), 1, std::max<long>(1, sort_memory / 4 * 3 / per_record)));
    packed_.resize(per_run_ * length_);
    by_key_.resize(per_run_);
    *ok = true;
    for (Row &row : rows) {
        if (int code = add(row))
            return code;
        Row().swap(row); // packed: its memory goes
    }
    std::vector<Row>().swap(rows);
    return 0;
}

int DiskWriter::add(const Row &row)
{
    if (!fits(row))
        return 1;
    if (count_ == UINT32_MAX)
        return qdb_set_error(QDB_ENOMEM), QDB_ENOMEM;
    pack(row.data(), count_++, result_->layout, packed_.data() + in_run_ * length_);
    by_key_[in_run_] = static_cast<uint32_t>(in_run_);
    return ++in_run_ == per_run_ ? write_run() : 0;
}

int DiskWriter::write_run()
{
    Layout &layout = result_->layout;
    // With a number as the first key (and the second), the run is sorted on those keys as 64-bit
    // numbers first (ordered as compare_records orders them), the records compared on the other
    // keys only where those are equal.
    std::vector<Keyed> &keyed = keyed_;
    keyed.clear();
    auto number = [&](size_t k) {
        return k < layout.keys.size() && (layout.keys[k].kind == kInt || layout.keys[k].kind == kReal);
    };
    const size_t numbers = number(0) ? (number(1) ? 2 : 1) : 0;
    if (numbers) {
        keyed.resize(in_run_);
        for (size_t i = 0; i < in_run_ && !keyed.empty(); ++i) {
            const unsigned char *record = packed_.data() + i * length_;
            keyed[i] = {0, 0, static_cast<uint32_t>(i)};
            if (!key_number(record, layout.keys[0], &keyed[i].first) ||
                (numbers == 2 && !key_number(record, layout.keys[1], &keyed[i].second)))
                keyed.clear();
        }
    }
    if (!keyed.empty()) {
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
            if (a.first != b.first)
                return a.first < b.first;
            if (a.second != b.second)
                return a.second < b.second;
            // equal numbers: those keys are equal
            return compare_from(packed_.data() + a.row * length_, packed_.data() + b.row * length_, layout,
                                numbers) < 0;
        });
        for (size_t i = 0; i < in_run_; ++i)
            by_key_[i] = keyed[i].row;
    } else {
        std::sort(by_key_.begin(), by_key_.begin() + static_cast<long>(in_run_), [&](uint32_t a, uint32_t b) {
            return compare_records(packed_.data() + a * length_, packed_.data() + b * length_, &layout) < 0;
        });
    }
    size_t gathered = 0;
    auto flush = [&]() {
        long bytes = static_cast<long>(gathered * length_);
        gathered = 0;
        return kw_write(result_->file, result_->block.data(), bytes) == bytes;
    };
    for (size_t i = 0; i < in_run_; ++i) {
        std::memcpy(result_->block.data() + gathered * length_, packed_.data() + by_key_[i] * length_, length_);
        if (++gathered == result_->per_block && !flush())
            return file_error();
    }
    const uint64_t first = result_->runs.empty() ? 0 : result_->runs.back().second;
    result_->runs.emplace_back(first, first + in_run_);
    in_run_ = 0;
    if (gathered && !flush())
        return file_error();
    return 0;
}

int DiskWriter::take_back(std::vector<Row> &rows)
{
    rows.clear();
    rows.resize(count_);
    const Layout &layout = result_->layout;
    auto place = [&](const unsigned char *record) {
        uint32_t number;
        std::memcpy(&number, record + length_ - 4, sizeof number);
        if (number >= count_)
            return false;
        unpack(record, layout, result_->key_of, rows[number]);
        return true;
    };
    size_t written = count_ - in_run_;
    if (kw_seek(result_->file, 0, SEEK_SET) < 0)
        return file_error();
    for (size_t done = 0; done < written;) {
        size_t n = std::min(result_->per_block, written - done);
        long bytes = static_cast<long>(n * length_);
        if (kw_read(result_->file, result_->block.data(), bytes) != bytes)
            return file_error();
        for (size_t i = 0; i < n; ++i)
            if (!place(result_->block.data() + i * length_))
                return file_error();
        done += n;
    }
    for (size_t i = 0; i < in_run_; ++i)
        if (!place(packed_.data() + i * length_))
            return file_error();
    return 0;
}

int DiskWriter::finish(std::shared_ptr<DiskResult> *out)
{
    if (in_run_ > 0)
        if (int code = write_run())
            return code;
    std::vector<unsigned char>().swap(packed_);
    std::vector<uint32_t>().swap(by_key_);
    std::vector<Keyed>().swap(keyed_);
    std::vector<unsigned char>().swap(result_->block);
    result_->count = count_;
    if (int code = merge_down(*result_))
        return code;
    *out = std::move(result_);
    return 0;
}

int sort_rows_on_disk(std::vector<Row> &rows, const std::vector<std::pair<int, bool>> &order, size_t columns,
                      std::shared_ptr<DiskResult> *out)
{
    out->reset();
    DiskWriter writer;
    bool ok = false;
    if (int code = writer.start(rows, order, columns, &ok))
        return code;
    return ok ? writer.finish(out) : 0;
}

int disk_result_next(DiskResult &result, Row &row)
{
    int code = 0;
    const unsigned char *record = result.merger.next(&code);
    if (!record)
        return code ? code : QDB_ENOROWS;
    uint32_t number;
    std::memcpy(&number, record + result.layout.length - 4, sizeof number);
    if (number >= result.count)
        return file_error(); // a damaged work file, not a row
    unpack(record, result.layout, result.key_of, row);
    result.read++;
    return 0;
}

} // namespace qdb_exec

void qdb_set_memory_sort_limit(long rows) { qdb_exec::disk_records::memory_sort_limit = rows < 0 ? 0 : rows; }
void qdb_set_sort_memory(long bytes) { qdb_exec::disk_records::sort_memory = std::max(64L << 10, bytes); }
