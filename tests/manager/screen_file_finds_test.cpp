// The screen files fuzzing found (fuzz/corpus/screen_file_fuzz), read with the screen manager in
// place as the runtime and the fuzz target read them: grids take their columns and tab decks lay
// out their cards as the screen loads, which the screen model's own tests of these files do
// without. Each is refused with the reader's format code and leaves no screen, or writes, prints
// a source that builds the same bytes, and reads back to write those bytes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_kfile.h"

namespace {

using Bytes = std::vector<unsigned char>;

int load(const Bytes &bytes, SmScreen **out)
{
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    const int result = screen_file_load(file, out);
    kw_close(file, 0);
    return result;
}

Bytes written(SmScreen *screen)
{
    KFILE *file = kw_mem_new();
    EXPECT_EQ(screen_write(screen, file, 0), 0);
    Bytes bytes(static_cast<std::size_t>(std::max(0L, kw_size(file))));
    kw_seek(file, 0, SEEK_SET);
    if (!bytes.empty()) {
        EXPECT_EQ(kw_read(file, bytes.data(), static_cast<long>(bytes.size())), static_cast<long>(bytes.size()));
    }
    kw_close(file, 0);
    return bytes;
}

} // namespace

TEST(ScreenFileFindsWithTheManager, EachIsRefusedOrRoundTrips)
{
    const ScreenRecordHook kept[] = {screen_read_hook_get(SCREEN_HOOK_DEFAULT), screen_read_hook_get(SCREEN_HOOK_CTRLSTR)};
    screen_source_hooks_install();
    std::vector<std::filesystem::path> finds;
    for (const auto &entry : std::filesystem::directory_iterator(VNT_SOURCE_DIR "/fuzz/corpus/screen_file_fuzz"))
        finds.push_back(entry.path());
    std::sort(finds.begin(), finds.end());
    ASSERT_GT(finds.size(), 30u);
    int read = 0;
    for (const auto &path : finds) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        SmScreen *screen = nullptr;
        const int result = load(bytes, &screen);
        if (result != 0) {
            EXPECT_TRUE(result == -1 || result == -5 || result == -6) << result;
            EXPECT_EQ(screen, nullptr);
            continue;
        }
        read++;
        const Bytes first = written(screen);
        const std::string source = screen_source_print(screen);
        screen_free(screen);
        SmScreen *built = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(source, &built, &error), 0) << error << "\n" << source;
        EXPECT_TRUE(written(built) == first) << source;
        screen_free(built);
        SmScreen *again = nullptr;
        ASSERT_EQ(load(first, &again), 0);
        EXPECT_TRUE(written(again) == first) << source;
        screen_free(again);
    }
    EXPECT_GT(read, 20);
    screen_read_hook_set(kept[0], SCREEN_HOOK_DEFAULT);
    screen_read_hook_set(kept[1], SCREEN_HOOK_CTRLSTR);
}
