// The TIFF page splitter: one file per page, named from the prefix and the page number, each
// page's strips or tiles copied byte for byte with the tags that decode them, in the input's
// byte order; failures answer their codes and leave no half-written page. Fixtures are written
// with libtiff in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tiff/tiff_split.h"
#include "tests/foundation/test_support.h"

#ifdef VNT_HAVE_TIFF
#include <tiffio.h>
#endif

namespace {

using test_support::TempDir;

#ifdef VNT_HAVE_TIFF

// One page of a fixture: its layout and compression; its samples follow a pattern.
struct PageSpec {
    uint32_t width = 64;
    uint32_t height = 40;
    uint16_t bits = 8;
    uint16_t samples = 1;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = 0; // 0: none set
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint32_t tile = 0;      // tile side; 0: strips
    // Used only when tile is 0. With the default 40 rows and 8 rows a strip, a page has 5 strips.
    uint32_t rows_per_strip = 8;
};

// Fills a buffer from the byte index and the seed alone, so a fixture is the same on every run
// while pages or tiles with different seeds differ. Integer values are cut to their low 8 bits:
// with seed 0, byte 100 is (700 + 13) ^ 3 = 714, stored as 202.
std::vector<unsigned char> pattern_bytes(const PageSpec &page, size_t size, int seed)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<unsigned char>((i * 7 + (i / 97) * 13 + static_cast<size_t>(seed) * 31) ^ (i >> 5));
    // This second pass overwrites the whole first pattern. The ramp restarts every width * samples
    // bytes, so each row of an 8-bit page is alike; it climbs by 3 a byte and wraps at 256, so
    // byte 86 with seed 0 is 258, stored as 2.
    if (page.photometric == PHOTOMETRIC_YCBCR || page.compression == COMPRESSION_JPEG) {
        // Smooth samples compress as a scan would.
        for (size_t i = 0; i < size; i++)
            bytes[i] = static_cast<unsigned char>((i % (page.width * page.samples)) * 3 + static_cast<size_t>(seed) * 40);
    }
    return bytes;
}

// Writes the pages into one file (mode "w", "wb" or "wl"); false when libtiff refuses.
bool write_fixture(const std::string &path, const std::vector<PageSpec> &pages, const char *mode = "w")
{
    // In the mode, "b" forces big-endian output and "l" little-endian; plain "w" takes the byte
    // order of the host.
    TIFF *tiff = TIFFOpen(path.c_str(), mode);
    if (!tiff)
        return false;
    bool ok = true;
    // Once ok turns false both loops stop and the page's directory is not written, but control
    // still reaches TIFFClose, so the handle is released on every path after a successful open.
    for (size_t n = 0; n < pages.size() && ok; n++) {
        const PageSpec &page = pages[n];
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The compression has to be set before the JPEG quality, colour mode and predictor below:
        // libtiff knows those tags only once the codec that defines them is chosen.
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
        if (page.compression == COMPRESSION_JPEG) {
            // With JPEGCOLORMODE_RGB the caller hands over RGB samples and libtiff converts them
            // to YCbCr, so the sizes asked for below are those of full RGB rows.
            TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 75);
            if (page.photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        if (page.predictor)
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, page.predictor);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // The page number counts from 0 and is followed by the total: the second of three pages
        // carries 1 and 3. The copies are checked against the same pair.
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(n), static_cast<uint16_t>(pages.size()));
        TIFFSetField(tiff, TIFFTAG_DOCUMENTNAME, "scan");
        if (page.tile) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, page.tile);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, page.tile);
            // The size follows from the tags set above, so it can be asked for only now. Tiles at
            // the edge are full size too: a 64 x 40 page with 16-pixel tiles has 4 x 3 = 12 tiles
            // of 256 bytes, the last row of them reaching 8 rows past the image.
            tmsize_t size = TIFFTileSize(tiff);
            for (uint32_t t = 0; t < TIFFNumberOfTiles(tiff) && ok; t++) {
                // Adding the tile index to the seed makes neighbouring tiles differ, so tiles
                // copied in the wrong order would be noticed.
                auto bytes = pattern_bytes(page, static_cast<size_t>(size), static_cast<int>(n + t));
                ok = TIFFWriteEncodedTile(tiff, t, bytes.data(), size) >= 0;
            }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.rows_per_strip);
            // The bytes in one row, with bits packed: 200 pixels of 1 bit take 25 bytes.
            tmsize_t line = TIFFScanlineSize(tiff);
            auto bytes = pattern_bytes(page, static_cast<size_t>(line) * page.height, static_cast<int>(n));
            // Rows go in rising order, as the compressing codecs need; libtiff starts a new strip
            // whenever rows_per_strip rows are full.
            for (uint32_t row = 0; row < page.height && ok; row++)
                ok = TIFFWriteScanline(tiff, bytes.data() + static_cast<size_t>(line) * row, row, 0) >= 0;
        }
        // Writing the directory ends this page and starts an empty one, which is why every tag is
        // set afresh in each turn of the loop.
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ok;
}

// The raw bytes of every strip or tile of the current page.
std::vector<std::vector<unsigned char>> raw_pieces(TIFF *tiff)
{
    std::vector<std::vector<unsigned char>> pieces;
    bool tiled = TIFFIsTiled(tiff);
    uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    // TIFFGetField points this at libtiff's own array of counts, one for each strip or tile; it
    // belongs to the handle and must not be freed here.
    uint64_t *sizes = nullptr;
    TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes);
    for (uint32_t i = 0; i < count; i++) {
        std::vector<unsigned char> bytes(static_cast<size_t>(sizes[i]));
        tmsize_t got = tiled ? TIFFReadRawTile(tiff, i, bytes.data(), static_cast<tmsize_t>(bytes.size()))
                             : TIFFReadRawStrip(tiff, i, bytes.data(), static_cast<tmsize_t>(bytes.size()));
        // A short read trims the piece to what arrived, and a failed read leaves it empty, so the
        // number of pieces still equals the number of strips or tiles.
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
        pieces.push_back(bytes);
    }
    return pieces;
}

// Every page decoded to RGBA (the decoder's own view of the pixels).
std::vector<uint32_t> decoded(TIFF *tiff)
{
    // Only the directory the handle stands on is decoded; the caller moves the handle from page to
    // page.
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // The last argument 0 lets libtiff carry on after a decoding error. An image it cannot render
    // at all gives an empty vector, which the caller tests for, since two empty results would
    // otherwise compare equal.
    if (!TIFFReadRGBAImage(tiff, width, height, pixels.data(), 0))
        pixels.clear();
    return pixels;
}

// Returns bare names without the folder. A directory iterator gives its entries in no set order,
// so they are sorted before being compared with a literal list.
std::vector<std::string> page_files(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Owns a handle opened for reading and closes it at the end of the scope, also when an ASSERT
// returns early. The handle is null when the file cannot be opened, so users check it first.
struct Tiff {
    explicit Tiff(const std::string &path) : tiff(TIFFOpen(path.c_str(), "r")) {}
    ~Tiff()
    {
        if (tiff)
            TIFFClose(tiff);
    }
    TIFF *tiff;
};

// Each output page against the input's page of the same number: same layout, same raw data,
// same decoded pixels.
void expect_pages_copied(const std::string &input, const std::string &prefix, int pages)
{
    // The input stays open over the whole loop and steps through its directories, while each
    // output file is opened afresh for its single page.
    Tiff in(input);
    ASSERT_NE(in.tiff, nullptr);
    for (int page = 0; page < pages; page++) {
        SCOPED_TRACE("page " + std::to_string(page));
        // Five digits and the terminating zero fit: page 12 becomes "00012".
        char number[8];
        std::snprintf(number, sizeof number, "%.5d", page);
        Tiff out(prefix + number + ".tif");
        ASSERT_NE(out.tiff, nullptr);
        EXPECT_EQ(TIFFNumberOfDirectories(out.tiff), 1);
        EXPECT_EQ(TIFFIsTiled(out.tiff), TIFFIsTiled(in.tiff));
        EXPECT_EQ(TIFFIsBigEndian(out.tiff), TIFFIsBigEndian(in.tiff));
        for (ttag_t tag : {TIFFTAG_COMPRESSION, TIFFTAG_PREDICTOR, TIFFTAG_BITSPERSAMPLE, TIFFTAG_PHOTOMETRIC}) {
            // Both the answers and the values are compared. A tag absent from both pages, such as
            // the predictor of an uncompressed one, gives 0 on each side and leaves both variables
            // at 0.
            uint16_t a = 0, b = 0;
            EXPECT_EQ(TIFFGetField(in.tiff, tag, &a), TIFFGetField(out.tiff, tag, &b)) << tag;
            EXPECT_EQ(a, b) << tag;
        }
        // Starting from 99 keeps an unread tag from passing as page 0.
        uint16_t page_number = 99, page_count = 99;
        EXPECT_TRUE(TIFFGetField(out.tiff, TIFFTAG_PAGENUMBER, &page_number, &page_count));
        EXPECT_EQ(page_number, page);
        EXPECT_EQ(page_count, pages);
        EXPECT_EQ(raw_pieces(out.tiff), raw_pieces(in.tiff));
        std::vector<uint32_t> pixels = decoded(out.tiff);
        EXPECT_FALSE(pixels.empty());
        EXPECT_EQ(pixels, decoded(in.tiff));
        // Moves the input to its next page. This has to come last, because every comparison above
        // reads the input's current directory.
        TIFFReadDirectory(in.tiff);
    }
}

// Each case writes a fixture, splits it, and checks first the exact list of files and then the
// content of every page. The list is compared whole, so a surplus file fails as well as a missing
// one.
TEST(TiffSplit, EachPageGoesToItsNumberedFileByteForByte)
{
    PageSpec lzw;
    lzw.compression = COMPRESSION_LZW;
    lzw.predictor = PREDICTOR_HORIZONTAL;
    PageSpec g4;
    // Group 4 codes bilevel images only, so this page needs 1 bit a sample.
    g4.bits = 1;
    g4.width = 200;
    g4.compression = COMPRESSION_CCITTFAX4;
    g4.photometric = PHOTOMETRIC_MINISWHITE;
    PageSpec tiled;
    tiled.tile = 16;
    tiled.compression = COMPRESSION_ADOBE_DEFLATE;
    PageSpec jpeg;
    jpeg.samples = 3;
    jpeg.compression = COMPRESSION_JPEG;
    jpeg.photometric = PHOTOMETRIC_YCBCR;
    // YCbCr JPEG halves the colour rows by default, so a strip shorter than the image must hold a
    // multiple of 2 * 8 = 16 rows; the default of 8 would be refused.
    jpeg.rows_per_strip = 16;
    PageSpec jpeg_grey;
    jpeg_grey.compression = COMPRESSION_JPEG;
    jpeg_grey.rows_per_strip = 16;
    PageSpec wide16;
    wide16.bits = 16;
    wide16.compression = COMPRESSION_LZW;
    wide16.predictor = PREDICTOR_HORIZONTAL;
    PageSpec plain16;
    // Uncompressed 16-bit samples lie in the file in its byte order. A copy with the same raw
    // bytes under the other byte order would decode to other pixels.
    plain16.bits = 16;
    struct Case {
        const char *what;
        std::vector<PageSpec> pages;
        const char *mode;
    } cases[] = {
        {"one page", {PageSpec{}}, "w"},
        {"three LZW pages with predictor", {lzw, lzw, lzw}, "w"},
        {"bilevel Group 4", {g4, g4}, "w"},
        {"tiled stays tiled", {tiled, PageSpec{}, tiled}, "w"},
        {"JPEG YCbCr page", {jpeg}, "w"},
        {"JPEG greyscale pages", {jpeg_grey, jpeg_grey}, "w"},
        {"big-endian 16-bit LZW", {wide16, plain16}, "wb"},
        {"little-endian 16-bit", {plain16}, "wl"},
        {"big-endian 8-bit", {PageSpec{}, lzw}, "wb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case keeps the pages of one case out of the next one's listing.
        TempDir dir;
        const std::string input = dir.file("scan.tif");
        ASSERT_TRUE(write_fixture(input, c.pages, c.mode));
        // The pages go to a folder of their own, so the listing does not include the input.
        std::filesystem::create_directory(dir.file("out"));
        const std::string prefix = dir.file("out/doc"); // a directory path, used as given
        EXPECT_EQ(split_tiff_pages(input.c_str(), prefix.c_str()), TIFF_SPLIT_OK);
        std::vector<std::string> expected;
        for (size_t page = 0; page < c.pages.size(); page++) {
            char name[40];
            std::snprintf(name, sizeof name, "doc%.5d.tif", static_cast<int>(page));
            expected.push_back(name);
        }
        EXPECT_EQ(page_files(dir.file("out")), expected);
        expect_pages_copied(input, prefix, static_cast<int>(c.pages.size()));
    }
}

// 16-bit samples of a big-endian page read back as the same numbers, not byte-swapped.
TEST(TiffSplit, BigEndianSixteenBitPixelsReadBackEqual)
{
    TempDir dir;
    const std::string input = dir.file("wide.tif");
    PageSpec page;
    page.bits = 16;
    page.width = 8;
    page.height = 4;
    {
        TIFF *tiff = TIFFOpen(input.c_str(), "wb");
        ASSERT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
        for (uint32_t row = 0; row < page.height; row++) {
            // Holds exactly one row, so its length has to match page.width. The values run from
            // 0x0102 to 0x7408, and the two bytes of each differ, so a swap would change every
            // sample.
            uint16_t line[8];
            for (uint32_t x = 0; x < 8; x++)
                line[x] = static_cast<uint16_t>(0x0102 * (row + 1) + x * 0x1000);
            ASSERT_GE(TIFFWriteScanline(tiff, line, row, 0), 0);
        }
        // No directory is written explicitly: closing writes it. The file must be complete before
        // the splitter opens it below.
        TIFFClose(tiff);
    }
    const std::string prefix = dir.file("p");
    ASSERT_EQ(split_tiff_pages(input.c_str(), prefix.c_str()), TIFF_SPLIT_OK);
    Tiff out(prefix + "00000.tif");
    ASSERT_NE(out.tiff, nullptr);
    for (uint32_t row = 0; row < page.height; row++) {
        // libtiff turns the samples into the host's byte order on reading, so they compare
        // directly with the computed numbers on any host.
        uint16_t line[8] = {};
        ASSERT_GE(TIFFReadScanline(out.tiff, line, row, 0), 0);
        for (uint32_t x = 0; x < 8; x++)
            EXPECT_EQ(line[x], static_cast<uint16_t>(0x0102 * (row + 1) + x * 0x1000)) << row << "," << x;
    }
}

// Finds the entry of a tag in a directory of a little-endian classic TIFF and sets its inline
// value (a damaged file's strip byte count, a changed compression).
bool patch_tag_in_directory(const std::string &path, int directory, uint16_t tag, uint32_t value)
{
    // Opening for both reading and writing keeps the existing content. If the file cannot be
    // opened, the reads below yield zeros, no entry is found and the result is false.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    auto read32 = [&](std::streamoff at) {
        unsigned char b[4] = {};
        file.seekg(at);
        file.read(reinterpret_cast<char *>(b), 4);
        // The top byte is widened to unsigned before the shift, since a value of 128 or more
        // shifted by 24 would not fit an int.
        return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    };
    auto read16 = [&](std::streamoff at) {
        unsigned char b[2] = {};
        file.seekg(at);
        file.read(reinterpret_cast<char *>(b), 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    };
    // Bytes 4 to 7 of the header hold the offset of the first directory. Each directory is a
    // 2-byte entry count, 12 bytes an entry, then the offset of the next: one at 100 with 10
    // entries has that link at 222.
    uint32_t offset = read32(4);
    for (int d = 0; d < directory; d++)
        offset = read32(offset + 2 + 12 * read16(offset));
    uint16_t entries = read16(offset);
    for (uint16_t e = 0; e < entries; e++) {
        std::streamoff at = offset + 2 + 12 * e;
        if (read16(at) != tag)
            continue;
        // The value sits 8 bytes into the entry, after tag, type and count, which stay as they
        // are. Four bytes are written whatever the type; a 16-bit entry takes the low half, so
        // 0x7fffff00 would read there as 0xff00, or 65280. This suits only a tag with a single
        // value.
        unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        file.seekp(at + 8);
        file.write(reinterpret_cast<char *>(b), 4);
        return static_cast<bool>(file);
    }
    return false;
}

// Checks the result code together with the files left behind. The fixtures are written as "wl"
// because the patching helper reads little-endian files only.
TEST(TiffSplit, FailuresAnswerTheirCodesAndLeaveNoHalfWrittenPage)
{
    TempDir dir;
    PageSpec one_strip; // compressed: libtiff re-estimates a bad count only for raw data
    // One strip for the whole page keeps its byte count a single value stored inside the directory
    // entry, where the patch can reach it.
    one_strip.rows_per_strip = one_strip.height;
    one_strip.compression = COMPRESSION_LZW;
    const std::string good = dir.file("good.tif");
    ASSERT_TRUE(write_fixture(good, {one_strip, one_strip}, "wl"));
    const std::string damaged = dir.file("damaged.tif");
    ASSERT_TRUE(write_fixture(damaged, {one_strip, one_strip}, "wl"));
    // The second page claims more strip bytes than the file holds.
    ASSERT_TRUE(patch_tag_in_directory(damaged, 1, TIFFTAG_STRIPBYTECOUNTS, 0x7fffff00));
    // A JPEG page marked as old-style JPEG, which cannot be carried over raw.
    PageSpec jpeg;
    jpeg.compression = COMPRESSION_JPEG;
    jpeg.rows_per_strip = jpeg.height;
    const std::string old_jpeg = dir.file("old_jpeg.tif");
    ASSERT_TRUE(write_fixture(old_jpeg, {jpeg}, "wl"));
    ASSERT_TRUE(patch_tag_in_directory(old_jpeg, 0, TIFFTAG_COMPRESSION, COMPRESSION_OJPEG));
    const std::string not_tiff = dir.file("text.tif");
    test_support::write_file(not_tiff, "this is no TIFF file");
    std::filesystem::create_directory(dir.file("out"));

    struct Case {
        const char *what;
        std::string input;
        std::string prefix;
        int result;
        std::vector<std::string> files; // in out/ afterwards
    } cases[] = {
        {"missing input", dir.file("none.tif"), dir.file("out/a"), TIFF_SPLIT_CANNOT_OPEN, {}},
        {"not a TIFF file", not_tiff, dir.file("out/a"), TIFF_SPLIT_CANNOT_OPEN, {}},
        {"output folder missing", good, dir.file("nowhere/a"), TIFF_SPLIT_CANNOT_CREATE, {}},
        {"byte count beyond the file", damaged, dir.file("out/d"), TIFF_SPLIT_PAGE_FAILED, {"d00000.tif"}},
        {"old-style JPEG", old_jpeg, dir.file("out/j"), TIFF_SPLIT_PAGE_FAILED, {"d00000.tif"}},
    };
    // The cases share out/ and run in order, so each list includes what earlier ones left. The
    // damaged file's good first page stays as d00000.tif, and the old-style JPEG case expects that
    // same file and none of its own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(split_tiff_pages(c.input.c_str(), c.prefix.c_str()), c.result);
        EXPECT_EQ(page_files(dir.file("out")), c.files);
    }
    EXPECT_EQ(split_tiff_pages(nullptr, "x"), TIFF_SPLIT_CANNOT_OPEN);
}

#else

// In a build without libtiff the splitter still links and answers the code for an input that
// cannot be opened, and no page file appears. The input named here is never created.
TEST(TiffSplit, WithoutTiffSupportTheInputCannotBeOpened)
{
    TempDir dir;
    const std::string prefix = dir.file("p");
    EXPECT_EQ(split_tiff_pages(dir.file("any.tif").c_str(), prefix.c_str()), TIFF_SPLIT_CANNOT_OPEN);
    EXPECT_FALSE(std::filesystem::exists(prefix + "00000.tif"));
}

#endif

} // namespace
