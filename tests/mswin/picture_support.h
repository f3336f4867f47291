// Pictures made by the tests (the writers of picture_writers.h) and readers of the pixels of a
// packed DIB.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mswin/core/pictures/mw_dib.h"
#include "mswin/core/pictures/mw_global.h"
#include "tests/foundation/test_support.h"
#include "tests/mswin/picture_writers.h"

namespace picture_test {

// The pixel at (x, y from the top) of a packed DIB: a table index, or 0x00RRGGBB at 24 bits.
inline uint32_t pixel(const void *packed, int x, int y)
{
    WcBitmapInfoHeader h;
    mw_dib_read_header(packed, &h);
    const auto *rows = static_cast<const unsigned char *>(packed) + mw_dib_bits_offset(&h);
    const uint64_t stride = mw_dib_row_stride(uint64_t(h.width), h.bit_count);
    const int row = h.height > 0 ? h.height - 1 - y : y;
    const unsigned char *p = rows + uint64_t(row) * stride;
    if (h.bit_count == 24)
        return uint32_t(p[x * 3 + 2]) << 16 | uint32_t(p[x * 3 + 1]) << 8 | p[x * 3];
    const size_t bit = size_t(x) * h.bit_count;
    return (p[bit / 8] >> (8 - h.bit_count - int(bit % 8))) & ((1u << h.bit_count) - 1);
}

// A table entry as 0x00RRGGBB.
inline uint32_t table_entry(const void *packed, int index)
{
    WcBitmapInfoHeader h;
    mw_dib_read_header(packed, &h);
    const auto *q = static_cast<const unsigned char *>(packed) + h.size + size_t(index) * 4;
    return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
}

inline WcBitmapInfoHeader header_of(const void *packed)
{
    WcBitmapInfoHeader h;
    mw_dib_read_header(packed, &h);
    return h;
}

// Holds a block locked for the life of the object, and frees it at the end.
class Locked {
public:
    explicit Locked(MwGlobal block) : block_(block), dib_(mw_global_lock(block)) {}
    ~Locked()
    {
        if (dib_)
            mw_global_unlock(block_);
        mw_global_free(block_);
    }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    const void *dib() const { return dib_; }
    explicit operator bool() const { return dib_ != nullptr; }

private:
    MwGlobal block_;
    void *dib_;
};

// Picture files in a temporary folder.
class PictureFiles : public ::testing::Test {
protected:
    // The file's name, valid while the test runs.
    const char *write(const std::string &name, const std::string &bytes)
    {
        paths.push_back(dir.file(name));
        test_support::write_file(paths.back(), bytes);
        return paths.back().c_str();
    }
    test_support::TempDir dir;
    std::deque<std::string> paths;
};

} // namespace picture_test
