// The rows of a grouped block, by group. While they are few they stay in memory; past the sort
// limit they go to a work file as fixed-length records (group, sequence, row numbers) that the
// disk sort brings back group by group, each group's rows in the order they were found, so the
// aggregates add them in the same order either way and the results are the same.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "qdb/exec/executor.h"
#include "qdb/qdb_error.h"
#include "qdb/store/qdb_store.h"
#include "vnt/sm_kfile.h"

namespace qdb_exec {

namespace {

// A record is group at byte 0, sequence at byte 4 and row numbers from byte 12, each 4 bytes, so a
// width of 2 makes 20-byte records. put(), compare_members() and next() all rely on these offsets.
constexpr size_t kHead = 4 + 8; // group, sequence

// Orders by group, then by sequence. No two records share a sequence, so the result never hangs on
// how the disk sort treats ties.
int compare_members(const unsigned char *a, const unsigned char *b, void *)
{
    uint32_t ga, gb;
    std::memcpy(&ga, a, sizeof ga);
    std::memcpy(&gb, b, sizeof gb);
    if (ga != gb)
        return ga < gb ? -1 : 1;
    uint64_t sa, sb;
    std::memcpy(&sa, a + 4, sizeof sa);
    std::memcpy(&sb, b + 4, sizeof sb);
    return sa < sb ? -1 : sa > sb ? 1 : 0;
}

int fail(int code)
{
    qdb_set_error(code);
    return code;
}

int work_file_error() { return fail(QDB_EOPEN); }

} // namespace

// Blocks hold about 64 KB: 20-byte records give 65536 / 20 = 3276 per block, and a record larger
// than that still gets a block of one. per_block_ is computed from record_, so the class must
// declare record_ first.
GroupMembers::GroupMembers(size_t width)
    : width_(width), record_(kHead + 4 * width), per_block_(std::max<size_t>(1, 65536 / record_)) {}

GroupMembers::~GroupMembers()
{
    if (file_)
        kw_close(file_, 1);
}

int GroupMembers::write_block()
{
    long bytes = static_cast<long>(in_block_ * record_);
    if (bytes > 0 && kw_write(file_, block_.data(), bytes) != bytes)
        return work_file_error();
    // Besides making room for put(), the zero left here by finish() makes next() read its first
    // block from the file.
    in_block_ = 0;
    return 0;
}

int GroupMembers::put(uint32_t group, const uint32_t *rows)
{
    unsigned char *p = block_.data() + in_block_ * record_;
    // The sequence runs across all groups. spill() numbers the held rows group by group and later
    // rows continue from there, which keeps the order within each group.
    uint64_t sequence = count_++;
    std::memcpy(p, &group, sizeof group);
    std::memcpy(p + 4, &sequence, sizeof sequence);
    std::memcpy(p + kHead, rows, 4 * width_);
    return ++in_block_ == per_block_ ? write_block() : 0;
}

int GroupMembers::spill()
{
    char name[1024];
    file_ = qdb_temp_name(name) ? kw_disk_open(name, KF_WRITE | KF_CREATE) : nullptr;
    if (!file_)
        return work_file_error();
    block_.resize(per_block_ * record_);
    for (size_t g = 0; g < groups_.size(); ++g) {
        const std::vector<uint32_t> &members = groups_[g];
        for (size_t m = 0; m + width_ <= members.size(); m += width_)
            if (int code = put(static_cast<uint32_t>(g), members.data() + m))
                return code;
    }
    // Swapping with an empty vector releases the memory; clear() could keep the capacity.
    std::vector<std::vector<uint32_t>>().swap(groups_);
    return 0;
}

int GroupMembers::add(size_t group, const uint32_t *rows)
{
    if (group > UINT32_MAX)
        return fail(QDB_ENOMEM);
    if (!file_) {
        if (group >= groups_.size())
            groups_.resize(group + 1);
        groups_[group].insert(groups_[group].end(), rows, rows + width_);
        // The row that passes the limit is already in groups_, so spill() writes it with the
        // others and it must not be put() again.
        if (++held_ <= static_cast<size_t>(sort_limit()))
            return 0;
        return spill();
    }
    return put(static_cast<uint32_t>(group), rows);
}

int GroupMembers::finish()
{
    if (!file_)
        return 0;
    if (int code = write_block())
        return code;
    // The file's size in bytes must fit in a long, which also makes the cast of count_ below
    // lossless.
    if (count_ > static_cast<uint64_t>(LONG_MAX / static_cast<long>(record_)))
        return fail(QDB_ENOMEM);
    if (qdb_disk_sort(file_, static_cast<int>(record_), static_cast<long>(count_), compare_members, nullptr) != 0)
        return qdb_error() ? qdb_error() : work_file_error();
    if (kw_seek(file_, 0, SEEK_SET) < 0)
        return work_file_error();
    return 0;
}

int GroupMembers::next(size_t *group, const uint32_t **rows)
{
    if (!file_) {
        // Steps over groups that are used up and those that resize() in add() created without
        // members.
        while (group_at_ < groups_.size() && member_at_ + width_ > groups_[group_at_].size()) {
            ++group_at_;
            member_at_ = 0;
        }
        if (group_at_ >= groups_.size())
            return QDB_ENOROWS;
        *group = group_at_;
        *rows = groups_[group_at_].data() + member_at_;
        member_at_ += width_;
        return 0;
    }
    if (read_ >= count_)
        return QDB_ENOROWS;
    if (at_ >= in_block_) {
        // The last block may be short: of 5000 records at 3276 per block, the second read takes
        // 1724.
        size_t n = static_cast<size_t>(std::min<uint64_t>(per_block_, count_ - read_));
        long bytes = static_cast<long>(n * record_);
        if (kw_read(file_, block_.data(), bytes) != bytes)
            return work_file_error();
        in_block_ = n;
        at_ = 0;
    }
    const unsigned char *p = block_.data() + at_ * record_;
    uint32_t g;
    std::memcpy(&g, p, sizeof g);
    // The caller's pointer leads into current_, which the following call overwrites, so the row
    // numbers must be used or copied before then.
    current_.resize(width_);
    std::memcpy(current_.data(), p + kHead, 4 * width_);
    *group = g;
    *rows = current_.data();
    ++at_;
    ++read_;
    return 0;
}

} // namespace qdb_exec
