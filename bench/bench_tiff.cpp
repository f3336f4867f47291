// The TIFF page splitter against the distribution's tiffsplit: a 100-page scan (A4 at 300 dpi)
// split into single-page files: bilevel with Group 4 compression, greyscale with LZW and
// greyscale with JPEG (whose pages carry their tables). Both copy raw strips, so the times should be close; tiffsplit's includes starting its
// process. Before timing, both outputs are compared page by page, strip by strip. The files
// live in VNT_BENCH_DIR (default: the current folder). Without tiffsplit on the PATH its side
// is skipped with a note.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tiff/tiff_split.h"

// Registers one pair of benchmarks per scan variant during static initialization; each pair times
// split_tiff_pages and a spawned tiffsplit on the same generated file. Both sides get their input
// from scan_file, which keeps the path of each finished scan so that later calls reuse it. The
// first side also runs compare_outputs ahead of its timed loop when tiffsplit is found, and gives
// up on a difference. Output goes to folders that fresh_folder empties first, so a count of files
// there reflects a single run.
extern char **environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 100;
constexpr uint32_t kWidth = 2480;  // A4 at 300 dpi
constexpr uint32_t kHeight = 3508;

// The values index kVariantNames here and the array of finished paths in scan_file, so the order
// and number of all three must change together.
enum Variant { kBilevelG4, kGreyLzw, kGreyJpeg };
const char *const kVariantNames[] = {"tiff_split_100_a4_g4", "tiff_split_100_a4_grey_lzw",
                                     "tiff_split_100_a4_grey_jpeg"};

std::string bench_folder()
{
    const char *dir = std::getenv("VNT_BENCH_DIR");
    return dir && *dir ? dir : ".";
}

// A page that looks like typed text: lines of dark "words" on white, different on every page.
void page_row(Variant variant, int page, uint32_t row, std::vector<unsigned char> &line)
{
    // Lines repeat every 48 rows: 36 rows of text, then 12 blank. Row 240 gives 20 % 4 = 0, text;
    // row 276 gives 23 % 4 = 3, blank.
    bool text_row = (row / 12) % 4 != 3 && row > 200 && row < kHeight - 200;
    for (uint32_t x = 0; x < kWidth; x++) {
        // Words are 45 pixels wide with gaps of 18, as x / 9 steps through 7 cells and 5 carry
        // ink. The line and page numbers shift this pattern, and the second test thins the ink to
        // a speckle.
        bool ink = text_row && x > 150 && x < kWidth - 150 && ((x / 9 + row / 48 + static_cast<uint32_t>(page)) % 7) < 5 &&
                   ((x * 31 + row * 17 + static_cast<uint32_t>(page)) % 11) < 6;
        if (variant == kBilevelG4) {
            // The buffer is reused from row to row, so each byte is cleared at its first pixel,
            // before any bit is set in it.
            if (x % 8 == 0)
                line[x / 8] = 0;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. A set bit is
            // black because the page is written as MINISWHITE.
            if (ink)
                line[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        } else {
            line[x] = ink ? static_cast<unsigned char>(20 + (x + row) % 40) : static_cast<unsigned char>(235 + (x % 3));
        }
    }
}

bool write_scan(const std::string &path, Variant variant)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    bool ok = true;
    // One byte per pixel suits the grey variants; the bilevel one uses just the first 310 bytes.
    std::vector<unsigned char> line(kWidth);
    for (int page = 0; page < kPages && ok; page++) {
        // TIFFWriteDirectory starts the next page with default fields, so the tags have to be set
        // again for every page.
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, kPages);
        if (variant == kBilevelG4) {
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            // The whole page is one strip here, while 64 rows per strip give the grey pages 55
            // strips, the last with 52 rows.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
        } else if (variant == kGreyJpeg) {
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
            // The quality is a setting of the JPEG codec, so it can be set only after the
            // compression has been chosen; the same holds for the LZW predictor below.
            TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 75);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        } else {
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        }
        for (uint32_t row = 0; row < kHeight && ok; row++) {
            page_row(variant, page, row, line);
            ok = TIFFWriteScanline(tiff, line.data(), row, 0) >= 0;
        }
        // Finishes the page and is skipped once a row has failed; the file is still closed below,
        // and the false result keeps scan_file from recording its path.
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ok;
}

// The scan of a variant, written once per run.
std::string scan_file(Variant variant)
{
    static std::string made[3];
    // An empty entry means not yet written, so a failed attempt is tried again at the next call.
    if (made[variant].empty()) {
        std::string path = bench_folder() + "/" + kVariantNames[variant] + ".tif";
        if (write_scan(path, variant))
            made[variant] = path;
    }
    return made[variant];
}

// Returns the full path of the first executable match in PATH order, or an empty string, which
// callers take as not installed.
std::string tiffsplit_program()
{
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    // For "/usr/bin:/bin" start takes the values 0 and 9, then 14, which is past the length of 13
    // and ends the loop.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string candidate = rest.substr(start, end - start) + "/tiffsplit";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// No shell is involved, so paths with spaces arrive as single arguments. posix_spawn does not
// search PATH, hence the full program path. True means the child exited normally with status 0.
bool run_tiffsplit(const std::string &program, const std::string &input, const std::string &prefix)
{
    std::vector<char *> argv = {const_cast<char *>(program.c_str()), const_cast<char *>(input.c_str()),
                                const_cast<char *>(prefix.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The output files of a split, in page order (both name their pages so that they sort).
std::vector<std::string> outputs(const std::string &folder)
{
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Gives the strips still compressed, so a comparison covers the encoded bytes and not just the
// pixels. The result is empty if the file cannot be opened, holds other than one page or has no
// strip byte counts.
std::vector<std::vector<unsigned char>> raw_strips(const std::string &path)
{
    std::vector<std::vector<unsigned char>> strips;
    TIFF *tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return strips;
    // Points into memory owned by the TIFF handle: it is not freed here and must not be used after
    // TIFFClose.
    uint64_t *counts = nullptr;
    if (TIFFNumberOfDirectories(tiff) == 1 && TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts)) {
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); s++) {
            std::vector<unsigned char> bytes(static_cast<size_t>(counts[s]));
            TIFFReadRawStrip(tiff, s, bytes.data(), static_cast<tmsize_t>(bytes.size()));
            strips.push_back(bytes);
        }
    }
    TIFFClose(tiff);
    return strips;
}

// Deletes everything under the named folder, so the name must be one that holds nothing worth
// keeping. A failed removal is ignored, but a failed creation throws.
std::string fresh_folder(const std::string &name)
{
    std::string folder = bench_folder() + "/" + name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

// Both sides split the scan once; the pages must agree strip for strip. Empty when they do.
std::string compare_outputs(Variant variant, const std::string &program)
{
    std::string ours = fresh_folder("tiff_check_vnt");
    std::string theirs = fresh_folder("tiff_check_ref");
    if (split_tiff_pages(scan_file(variant).c_str(), (ours + "/page").c_str()) != TIFF_SPLIT_OK)
        return "split_tiff_pages failed";
    if (!run_tiffsplit(program, scan_file(variant), theirs + "/page"))
        return "tiffsplit failed";
    std::vector<std::string> a = outputs(ours), b = outputs(theirs);
    if (a.size() != kPages || b.size() != kPages)
        return "page counts differ";
    for (size_t i = 0; i < a.size(); i++) {
        auto strips = raw_strips(a[i]);
        // Without the test for empty, two files that both failed to read would count as equal.
        if (strips.empty() || strips != raw_strips(b[i]))
            return "page " + std::to_string(i) + " differs";
    }
    return "";
}

// The scan and the comparison are done before the loop, outside the measured time. Google
// Benchmark may call this function several times while it settles the iteration count, and the
// comparison then runs each time.
void split_ours(benchmark::State &state, Variant variant)
{
    std::string scan = scan_file(variant);
    if (scan.empty()) {
        state.SkipWithError("the scan could not be written");
        return;
    }
    std::string program = tiffsplit_program();
    if (!program.empty()) {
        std::string difference = compare_outputs(variant, program);
        if (!difference.empty()) {
            state.SkipWithError(("outputs differ from tiffsplit's: " + difference).c_str());
            return;
        }
    }
    std::string folder = fresh_folder("tiff_out_vnt");
    for (auto _ : state)
        if (split_tiff_pages(scan.c_str(), (folder + "/page").c_str()) != TIFF_SPLIT_OK)
            state.SkipWithError("split_tiff_pages failed");
    // Counts pages, so the reported rate is pages per second: 5 iterations give 500 items.
    state.SetItemsProcessed(state.iterations() * kPages);
}

void split_tiffsplit(benchmark::State &state, Variant variant)
{
    std::string program = tiffsplit_program();
    if (program.empty()) {
        state.SkipWithError("tiffsplit is not installed (libtiff-tools): no reference");
        return;
    }
    std::string scan = scan_file(variant);
    std::string folder = fresh_folder("tiff_out_ref");
    for (auto _ : state)
        if (!run_tiffsplit(program, scan, folder + "/page"))
            state.SkipWithError("tiffsplit failed");
    state.SetItemsProcessed(state.iterations() * kPages);
}

// The initializer exists for its side effect: it runs before main, so the benchmarks are known
// when the library starts. The variant is passed on as the extra argument, under names such as
// tiff_split_100_a4_g4/vnt.
const bool registered = [] {
    for (Variant variant : {kBilevelG4, kGreyLzw, kGreyJpeg}) {
        std::string work = kVariantNames[variant];
        benchmark::RegisterBenchmark((work + "/vnt").c_str(), split_ours, variant)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((work + "/tiffsplit").c_str(), split_tiffsplit, variant)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
