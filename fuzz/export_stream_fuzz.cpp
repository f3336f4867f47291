// Fuzz target for the reader of exported transaction state (the import's stream).
//
// The input is read as a screen export. Reading ends (never hangs), never reads outside the
// input, and keeps every bound: names of at most 31 characters, start names of one word, runs
// of rows within the limit, one k and n value per Q and q column. What it accepts is written
// again and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tm/export/tm_export_stream.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Memory {
    std::string bytes;
    std::size_t position = 0;
};

int read_memory(void *stream, char *bytes, int count)
{
    auto *m = static_cast<Memory *>(stream);
    std::size_t left = m->bytes.size() - m->position;
    std::size_t n = left < static_cast<std::size_t>(count) ? left : static_cast<std::size_t>(count);
    m->bytes.copy(bytes, n, m->position);
    m->position += n;
    return static_cast<int>(n);
}

int write_memory(void *stream, char *bytes, int count)
{
    static_cast<Memory *>(stream)->bytes.append(bytes, static_cast<std::size_t>(count));
    return count;
}

constexpr long long kMaxRows = 500;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Memory input{std::string(reinterpret_cast<const char *>(data), size)};
    TmStreamReader in(&input, read_memory);
    TmExportScreen screen;
    if (tm_export_screen_read(in, kMaxRows, &screen) != 0)
        return 0;
    for (const TmExportScreenEntry &entry : screen.transactions) {
        require(entry.name.empty() || tm_export_start_name_ok(entry.name));
        for (const TmExportView &view : entry.transaction.views) {
            require(!view.name.empty() && view.name.size() <= kTmExportNameMax);
            const TmExportBlock &block = view.block;
            long long rows = 0;
            for (const TmExportImage &image : block.images)
                require(image.keys.size() == block.key_columns.size() &&
                        image.values.size() == block.select_columns.size());
            for (const TmExportRow &row : block.rows) {
                require(row.cells.size() <= block.members.size());
                rows += row.cells.empty() ? row.skipped : 1;
            }
            require(rows <= kMaxRows);
        }
    }
    Memory once;
    TmStreamWriter out(&once, write_memory);
    require(tm_export_screen_write(out, screen) == 0);
    Memory again{once.bytes};
    TmStreamReader reread(&again, read_memory);
    TmExportScreen back;
    require(tm_export_screen_read(reread, kMaxRows, &back) == 0);
    Memory twice;
    TmStreamWriter out2(&twice, write_memory);
    require(tm_export_screen_write(out2, back) == 0);
    require(twice.bytes == once.bytes);
    return 0;
}
