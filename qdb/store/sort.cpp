/* The disk sort: a file of fixed-length records sorted in place with a fixed, small amount of
 * memory (M records, about 8 KB, at least two), whatever the number of records. The range is
 * split until a run fits in memory; runs are sorted there and merged back through two windows
 * (M/3 records each, the third gathering the merged records for writing), the file and a copy
 * of it taking turns as source and target. Runs sorted beforehand are merged up to eight at a
 * time, each through its own window of the same buffer.
 *
 * Without memory for even two records the answer is error 1 and the file is left as it was:
 * an unsorted file is never handed back as sorted. */
#include <algorithm>
#include <cstring>
#include <utility>

#include "qdb/store/store_internal.h"
#include "vnt/sm_os.h"

namespace {

struct Sort {
    int length;
    long m;
    unsigned char *buffer; // m records
    unsigned char *spare;  // two records: pivot and swap
    QdbRecordCompare compare;
    void *context;
};

bool read_records(KFILE *file, long index, long count, unsigned char *out, int length)
{
    long n = count * length;
    return kw_seek(file, index * length, SEEK_SET) >= 0 && kw_read(file, out, n) == n;
}

bool write_records(KFILE *file, long index, long count, const unsigned char *in, int length)
{
    long n = count * length;
    return kw_seek(file, index * length, SEEK_SET) >= 0 && kw_write(file, in, n) == n;
}

void quick_sort(Sort &s, unsigned char *base, long count)
{
    const int len = s.length;
    unsigned char *pivot = s.spare, *swap = s.spare + len;
    while (count > 1) {
        std::memcpy(pivot, base + ((count - 1) / 2) * len, static_cast<size_t>(len));
        long i = 0, j = count - 1;
        for (;;) {
            while (s.compare(base + i * len, pivot, s.context) < 0)
                ++i;
            while (s.compare(base + j * len, pivot, s.context) > 0)
                --j;
            if (i >= j)
                break;
            std::memcpy(swap, base + i * len, static_cast<size_t>(len));
            std::memcpy(base + i * len, base + j * len, static_cast<size_t>(len));
            std::memcpy(base + j * len, swap, static_cast<size_t>(len));
            ++i;
            --j;
        }
        // Recurse into the smaller part, loop over the larger: the stack stays shallow.
        long left = j + 1;
        if (left < count - left) {
            quick_sort(s, base, left);
            base += left * len;
            count -= left;
        } else {
            quick_sort(s, base + left * len, count - left);
            count = left;
        }
    }
}

// Merges [low, mid] and [mid+1, high], both sorted in `from`, into `to`.
bool merge(Sort &s, KFILE *from, KFILE *to, long low, long mid, long high)
{
    const int len = s.length;
    // Three windows when the run buffer holds three records or more: the merged records are
    // written a window at a time rather than one by one (the memory stays the run buffer's).
    const bool gathered = s.m >= 3;
    const long window = gathered ? s.m / 3 : s.m / 2;
    unsigned char *left = s.buffer, *right = s.buffer + window * len;
    unsigned char *gather = gathered ? s.buffer + 2 * window * len : nullptr;
    long gathered_count = 0;
    long left_next = low, right_next = mid + 1; // next record to load
    long left_have = 0, right_have = 0, left_at = 0, right_at = 0;
    long out = low;
    auto flush = [&]() {
        bool ok = gathered_count == 0 || write_records(to, out - gathered_count, gathered_count, gather, len);
        gathered_count = 0;
        return ok;
    };
    auto refill = [&](unsigned char *win, long &next, long end, long &have, long &at) {
        long n = std::min(window, end - next + 1);
        if (n <= 0) {
            have = at = 0;
            return true;
        }
        if (!read_records(from, next, n, win, len))
            return false;
        next += n;
        have = n;
        at = 0;
        return true;
    };
    if (!refill(left, left_next, mid, left_have, left_at) || !refill(right, right_next, high, right_have, right_at))
        return false;
    while (left_have > 0 || right_have > 0) {
        bool take_left;
        if (left_have == 0)
            take_left = false;
        else if (right_have == 0)
            take_left = true;
        else
            take_left = s.compare(left + left_at * len, right + right_at * len, s.context) <= 0;
        unsigned char *record = take_left ? left + left_at * len : right + right_at * len;
        if (gathered) {
            std::memcpy(gather + gathered_count * len, record, static_cast<size_t>(len));
            ++gathered_count;
            ++out;
            if (gathered_count == window && !flush())
                return false;
        } else if (!write_records(to, out++, 1, record, len)) {
            return false;
        }
        if (take_left) {
            if (++left_at == left_have && !refill(left, left_next, mid, left_have, left_at))
                return false;
        } else if (++right_at == right_have && !refill(right, right_next, high, right_have, right_at)) {
            return false;
        }
    }
    return flush();
}

// Runs merged at once by the disk sort over presorted runs: each has a window of the run buffer
// and one more window gathers the merged records, so the memory stays the run buffer's.
constexpr int kMaxWays = 8;

// A pass reads and writes every record once, in windows of M/(k+1) records: the reads and
// writes of the whole merge go with passes times (k+1). The k that makes that least, windows
// of 16 records at least.
int ways_for(const Sort &s, long run, long record_count)
{
    long most = std::min<long>(kMaxWays, s.m / 16 - 1);
    int best = 2;
    long best_cost = -1;
    for (int k = 2; k <= std::max<long>(2, most); ++k) {
        long passes = 0;
        for (long width = run; width < record_count; width *= k)
            ++passes;
        long cost = passes * (k + 1);
        if (best_cost < 0 || cost < best_cost) {
            best = k;
            best_cost = cost;
        }
    }
    return best;
}

// Merges the sorted runs of `width` records from `low` up to `high` (at most k of them), all in
// `from`, into `to`. On equal records the earlier run's goes first, as in the two-way merge.
bool merge_ways(Sort &s, KFILE *from, KFILE *to, long low, long width, long high, int k)
{
    const int len = s.length;
    const long window = s.m / (k + 1);
    struct Run {
        unsigned char *records;
        long next, end, have, at;
    } runs[kMaxWays];
    int n = 0;
    for (long start = low; n < k && start <= high; start += width, ++n)
        runs[n] = {s.buffer + n * window * len, start, std::min(start + width - 1, high), 0, 0};
    unsigned char *gather = s.buffer + static_cast<long>(k) * window * len;
    long gathered = 0, out = low;
    auto refill = [&](Run &r) {
        long count = std::min(window, r.end - r.next + 1);
        r.at = 0;
        r.have = count > 0 ? count : 0;
        if (count <= 0)
            return true;
        if (!read_records(from, r.next, count, r.records, len))
            return false;
        r.next += count;
        return true;
    };
    for (int i = 0; i < n; ++i)
        if (!refill(runs[i]))
            return false;
    for (;;) {
        int pick = -1;
        for (int i = 0; i < n; ++i)
            if (runs[i].have > 0 &&
                (pick < 0 || s.compare(runs[i].records + runs[i].at * len, runs[pick].records + runs[pick].at * len,
                                       s.context) < 0))
                pick = i;
        if (pick < 0)
            break;
        Run &r = runs[pick];
        std::memcpy(gather + gathered * len, r.records + r.at * len, static_cast<size_t>(len));
        if (++gathered == window) {
            if (!write_records(to, out, gathered, gather, len))
                return false;
            out += gathered;
            gathered = 0;
        }
        if (++r.at == r.have && !refill(r))
            return false;
    }
    return gathered == 0 || write_records(to, out, gathered, gather, len);
}

bool sort_range(Sort &s, KFILE *from, KFILE *to, long low, long high)
{
    long count = high - low + 1;
    if (count > s.m) {
        long mid = (low + high) / 2;
        return sort_range(s, to, from, low, mid) && sort_range(s, to, from, mid + 1, high) &&
               merge(s, from, to, low, mid, high);
    }
    if (!read_records(from, low, count, s.buffer, s.length))
        return false;
    quick_sort(s, s.buffer, count);
    return write_records(to, low, count, s.buffer, s.length);
}

// The run buffer and its spare for a sort: about 8 KB, halved while memory is short.
int start_sort(Sort &s, long record_count)
{
    s.m = (8192 / s.length) & ~1L;
    if (s.m == 0)
        s.m = 2;
    if (record_count < s.m)
        s.m = record_count;
    s.spare = static_cast<unsigned char *>(qdb_alloc(2 * static_cast<size_t>(s.length)));
    while (s.spare && s.m >= 2) {
        s.buffer = static_cast<unsigned char *>(qdb_alloc(static_cast<size_t>(s.m) * s.length));
        if (s.buffer)
            break;
        s.m /= 2;
    }
    if (!s.buffer || s.m < 2) {
        qdb_free(s.buffer);
        qdb_free(s.spare);
        qdb_put_error(0);
        return qdb_set_error(QDB_ENOMEM);
    }
    qdb_put_error(0); // a halving that found memory is no failure
    return 0;
}

KFILE *open_copy()
{
    char name[1024];
    return qdb_temp_name(name) ? kw_disk_open(name, KF_WRITE | KF_CREATE) : nullptr;
}

// The copy goes through the run buffer: no memory beyond it.
bool copy_records(Sort &s, KFILE *from, KFILE *to, long record_count)
{
    long total = record_count * s.length, done = 0, chunk = s.m * s.length;
    while (done < total) {
        long n = std::min(chunk, total - done);
        if (kw_seek(from, done, SEEK_SET) < 0 || kw_read(from, s.buffer, n) != n || kw_seek(to, done, SEEK_SET) < 0 ||
            kw_write(to, s.buffer, n) != n)
            return false;
        done += n;
    }
    return true;
}

} // namespace

extern "C" {

char *qdb_temp_name(char *buffer)
{
    static char *owned;
    char *name = sm_tmpnam();
    if (!name)
        return nullptr;
    if (buffer) {
        std::strcpy(buffer, name);
        return buffer;
    }
    qdb_pool_push(qdb_engine_pool());
    char *copy = qdb_dup_text(name);
    qdb_pool_pop();
    if (!copy)
        return nullptr;
    qdb_free(owned);
    owned = copy;
    return owned;
}

int qdb_disk_sort(KFILE *file, int record_length, long record_count, QdbRecordCompare compare, void *context)
{
    if (!file || record_length <= 0 || record_count < 2 || kw_size(file) <= 0)
        return 0;
    Sort s{record_length, 0, nullptr, nullptr, compare, context};
    if (int code = start_sort(s, record_count))
        return code;
    KFILE *copy = open_copy();
    int result = 0;
    if (!copy) {
        result = qdb_set_error(QDB_EOPEN);
    } else {
        if (!copy_records(s, file, copy, record_count) || !sort_range(s, copy, file, 0, record_count - 1))
            result = qdb_set_error(QDB_EOPEN);
        kw_close(copy, 1);
    }
    qdb_free(s.buffer);
    qdb_free(s.spare);
    return result;
}

int qdb_disk_sort_runs(KFILE *file, int record_length, long record_count, long run, QdbRecordCompare compare,
                       void *context)
{
    if (run < 2)
        return qdb_disk_sort(file, record_length, record_count, compare, context);
    if (!file || record_length <= 0 || record_count <= run || kw_size(file) <= 0)
        return 0;
    Sort s{record_length, 0, nullptr, nullptr, compare, context};
    if (int code = start_sort(s, record_count))
        return code;
    // Runs grow k times a pass, merged bottom-up; the first pass reads the copy when the number
    // of passes is odd, so that the last one writes the file.
    const int k = ways_for(s, run, record_count);
    int passes = 0;
    for (long width = run; width < record_count; width *= k)
        ++passes;
    KFILE *copy = open_copy();
    int result = 0;
    if (!copy) {
        result = qdb_set_error(QDB_EOPEN);
    } else {
        bool ok = passes % 2 == 0 || copy_records(s, file, copy, record_count);
        KFILE *from = passes % 2 ? copy : file, *to = passes % 2 ? file : copy;
        for (long width = run; ok && width < record_count; width *= k) {
            for (long low = 0; ok && low < record_count; low += k * width) {
                long high = std::min(low + k * width - 1, record_count - 1);
                ok = k == 2 ? merge(s, from, to, low, std::min(low + width - 1, record_count - 1), high)
                            : merge_ways(s, from, to, low, width, high, k);
            }
            std::swap(from, to);
        }
        if (!ok)
            result = qdb_set_error(QDB_EOPEN);
        kw_close(copy, 1);
    }
    qdb_free(s.buffer);
    qdb_free(s.spare);
    return result;
}

} // extern "C"
