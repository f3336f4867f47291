// Screen files that fuzzing found (the seed corpus of the screen-file fuzz target): a damaged
// one is refused with the reader's format code and leaves no screen; any other reads, writes,
// prints as source and builds again to the same bytes, and reads back as it was written.
#include "screen_test_support.h"

#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_kfile.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace screen_file_finds {

using Bytes = std::vector<unsigned char>;

Bytes read_corpus(const std::string &name)
{
    std::ifstream in(std::string(VNT_SOURCE_DIR) + "/fuzz/corpus/screen_file_fuzz/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int load(const Bytes &bytes, SmScreen **out)
{
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    int result = screen_file_load(file, out);
    if (file)
        kw_close(file, 0);
    return result;
}

Bytes written(SmScreen *screen)
{
    KFILE *file = kw_mem_new();
    EXPECT_EQ(screen_write(screen, file, 0), 0);
    long size = kw_size(file);
    Bytes bytes(static_cast<size_t>(size > 0 ? size : 0));
    kw_seek(file, 0, SEEK_SET);
    if (size > 0) {
        EXPECT_EQ(kw_read(file, bytes.data(), size), size);
    }
    kw_close(file, 0);
    return bytes;
}

struct Find {
    const char *file;
    int result; // 0: reads and round-trips; -1: refused as damaged
};

TEST(ScreenFileFinds, DamagedAreRefusedAndTheRestRoundTrip)
{
    // Every record is read, as the fuzz target reads them; the hooks go back as they were.
    const ScreenRecordHook kept[] = {screen_read_hook_get(SCREEN_HOOK_DEFAULT), screen_read_hook_get(SCREEN_HOOK_CTRLSTR)};
    screen_source_hooks_install();
    const Find finds[] = {
        {"label-edit-empty-run-overread.bin", -1},       // an empty label run, and cut short
        {"scroll-length-change-store-overread.bin", -1}, // a scrolling array's length changed
        {"reload-max-occurrences.bin", 0},                // array steps past row 255 as well
        {"source-refuses-card-label.bin", 0},             // array steps past row 255
        {"deck-flagged-not-saved.bin", 0},                // the same repaired: its deck is kept
        {"source-refuses-box-fields.bin", 0},             // the same, with a grid's columns
        {"grid-data-source-roundtrip.bin", 0},            // a grid with bytes after its columns
        {"reload-sync-ring-order.bin", 0},                // a ring read out of field order
        {"reload-renumbers-array.bin", -1},               // a box both grid and tab deck
        {"grid-column-not-stacked.bin", -1},              // a grid column in two screen columns
        {"reload-wrap-value-grows.bin", 0},               // a right-justified word-wrapped text
        {"source-drops-values.bin", 0},                   // values of a word-wrapped array
        {"deck-cards-renumbered-by-grid.bin", 0},         // a deck's cards renumbered by a grid
        {"wrap-shifting-values.bin", 0},                  // a word-wrapped field wider than shown
        {"array-saved-past-row-255.bin", -1},             // a grid column that is a deck's card too
        {"array-in-two-sync-groups.bin", -1},             // one array listed by two groups
        {"grid-column-at-row-255.bin", 0},                // a grid column pushed to the last row
        {"sync-group-maximum-by-count.bin", 0},           // a member holding more than the group
        {"grid-columns-interleaved-renumbered.bin", -1},  // a grid column that is a deck's card
        {"arrays-at-column-255-renumbered.bin", -1},      // the same, two synchronised arrays
        {"grid-page-step-after-reload.bin", 0},           // a grid's page step past its rows
        {"sparse-field-count-grows-in-source.bin", 0},    // an array numbered below its first
        {"value-index-past-occurrences-in-source.bin", -1}, // a wrapped text past line 65535
        {"wrapped-values-listed-backwards.bin", 0},       // see below
        {"grid-column-circular-against-its-group.bin", 0}, // grid circular, its group not
        {"deck-card-that-is-an-array.bin", -1},           // a tab deck's card of two elements
        {"grid-settings-edit-cut-short.bin", 0},          // grid settings too short to read
        {"wrapped-values-after-a-tab-drift.bin", 0},      // a tab in a word-wrapped value
        {"grid-start-row-past-end-row-roundtrip.bin", 0},  // a grid box past its last row
        {"grid-columns-same-cell-row-step-0-roundtrip.bin", 0}, // a grid column stopped at row 255
        {"source-scroll-increment-0-refused.bin", 0},     // a wrapped array's page step 0 in a group
        {"grid-sync-group-renamed-each-load.bin", 0},     // a grid's group not matching the grid
        {"grid-sync-interleaved-renumbered.bin", 0},      // grid columns moved onto rows off screen
    };
    for (const Find &find : finds) {
        SCOPED_TRACE(find.file);
        const Bytes bytes = read_corpus(find.file);
        ASSERT_FALSE(bytes.empty());
        SmScreen *screen = nullptr;
        const int result = load(bytes, &screen);
        EXPECT_EQ(result, find.result);
        if (result != 0) {
            EXPECT_EQ(screen, nullptr);
            continue;
        }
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
        EXPECT_TRUE(written(again) == first);
        screen_free(again);
    }
    screen_read_hook_set(kept[0], SCREEN_HOOK_DEFAULT);
    screen_read_hook_set(kept[1], SCREEN_HOOK_CTRLSTR);
}

// A word-wrapped array's values listed at lines 10, 2, 3, 40 and 5: a line the text has passed
// continues it, and the next listed line still lands where the file puts it (counting lines from
// the passed line put "D4" nine lines further down).
TEST(ScreenFileFinds, WrappedValuesListedBackwardsContinueTheText)
{
    SmScreen *screen = nullptr;
    ASSERT_EQ(load(read_corpus("wrapped-values-listed-backwards.bin"), &screen), 0);
    const std::string source = screen_source_print(screen);
    screen_free(screen);
    for (const char *line : {"value 10 \"A1\"", "value 11 \"B2\"", "value 12 \"C3\"", "value 40 \"D4\"", "value 41 \"E5\""})
        EXPECT_NE(source.find(line), std::string::npos) << line << "\n" << source;
}

} // namespace screen_file_finds
