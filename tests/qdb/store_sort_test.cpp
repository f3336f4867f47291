// The disk sort: random record files come back ordered with the same records, the memory it
// takes stays within its fixed budget whatever the count, and without memory for its runs it
// fails with error 1 and leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tests/qdb/store_support.h"

namespace {

using namespace store_test;

int compare_bytes(const unsigned char *a, const unsigned char *b, void *context)
{
    int length = *static_cast<int *>(context);
    return std::memcmp(a, b, static_cast<size_t>(length));
}

std::vector<std::string> sorted_records(const std::string &data, int length)
{
    std::vector<std::string> out;
    for (size_t i = 0; i + static_cast<size_t>(length) <= data.size(); i += static_cast<size_t>(length))
        out.push_back(data.substr(i, static_cast<size_t>(length)));
    return out;
}

// Sorts `count` random records of `length` bytes in a file; answers the sort's result. With
// `run`, the file is written in sorted runs of that many records and only merged.
int sort_random_file(const TempDir &dir, int length, long count, std::mt19937 &random, int alphabet = 256,
                     long run = 0)
{
    std::string data(static_cast<size_t>(length * count), '\0');
    for (char &c : data)
        c = static_cast<char>(std::uniform_int_distribution<int>(0, alphabet - 1)(random));
    if (run > 0) {
        std::vector<std::string> records = sorted_records(data, length);
        for (size_t first = 0; first < records.size(); first += static_cast<size_t>(run))
            std::sort(records.begin() + static_cast<long>(first),
                      records.begin() + static_cast<long>(std::min(records.size(), first + static_cast<size_t>(run))));
        data.clear();
        for (const std::string &r : records)
            data += r;
    }
    std::string path = dir.file("records");
    KFILE *file = kw_disk_open(path.c_str(), KF_WRITE | KF_CREATE);
    EXPECT_NE(file, nullptr);
    if (!file)
        return -1;
    kw_write(file, data.data(), static_cast<long>(data.size()));
    qdb_clear_error();
    int result = run > 0 ? qdb_disk_sort_runs(file, length, count, run, compare_bytes, &length)
                         : qdb_disk_sort(file, length, count, compare_bytes, &length);
    kw_seek(file, 0, SEEK_SET);
    std::string after(data.size(), '\0');
    kw_read(file, after.data(), static_cast<long>(after.size()));
    kw_close(file, 1);
    std::vector<std::string> expected = sorted_records(data, length), got = sorted_records(after, length);
    if (result != 0) {
        EXPECT_EQ(after, data) << "a failed sort left the file changed";
        return result;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << "length " << length << " count " << count;
    return result;
}

TEST(StoreSort, RandomFilesComeBackOrdered)
{
    TempDir dir;
    std::mt19937 random(11);
    const struct {
        int length;
        long count;
    } cases[] = {{5, 0}, {5, 1}, {5, 2}, {7, 2000}, {100, 80}, {100, 81}, {100, 1999}, {333, 500}, {5000, 7}, {4, 1500}};
    for (const auto &c : cases)
        EXPECT_EQ(sort_random_file(dir, c.length, c.count, random, c.length == 4 ? 3 : 256), 0);
    for (int round = 0; round < 6; ++round) {
        int length = std::uniform_int_distribution<int>(5, 5000)(random);
        long count = std::uniform_int_distribution<long>(0, length > 1000 ? 60 : 2000)(random);
        EXPECT_EQ(sort_random_file(dir, length, count, random), 0);
    }
}

// Runs already sorted are only merged: an odd and an even number of passes, a last short run,
// a file of one run, runs of one record (a plain sort), runs longer than the run buffer.
TEST(StoreSort, SortedRunsAreMerged)
{
    TempDir dir;
    std::mt19937 random(17);
    const struct {
        int length;
        long count, run;
    } cases[] = {{8, 1000, 64}, {8, 1024, 128}, {7, 2000, 3}, {13, 777, 250}, {20, 5, 10}, {20, 10, 10},
                 {100, 300, 1}, {4, 3000, 2048}, {4, 1500, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(sort_random_file(dir, c.length, c.count, random, c.length == 4 ? 3 : 256, c.run), 0)
            << c.length << " " << c.count << " " << c.run;
}

TEST(StoreSort, MemoryStaysWithinTheBudget)
{
    TempDir dir;
    std::mt19937 random(5);
    for (int length : {8, 100, 5000}) {
        long count = length == 8 ? 100000 : length == 100 ? 5000 : 20;
        size_t before = qdb_alloc_in_use();
        qdb_alloc_reset_peak();
        EXPECT_EQ(sort_random_file(dir, length, count, random), 0);
        // The runs (at most 8192 bytes, or two records) and a pivot and a swap record.
        size_t runs = std::max<size_t>(8192, 2u * static_cast<size_t>(length));
        EXPECT_LE(qdb_alloc_peak() - before, runs + 2u * static_cast<size_t>(length)) << length;
    }
}

TEST(StoreSort, NoMemoryForRunsIsAnError)
{
    TempDir dir;
    std::mt19937 random(3);
    qdb_set_alloc_hooks([](size_t) -> void * { return nullptr; }, nullptr);
    int result = sort_random_file(dir, 100, 300, random);
    qdb_set_alloc_hooks(nullptr, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(qdb_error(), QDB_ENOMEM);
}

} // namespace
