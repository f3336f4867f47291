// The TIFF page splitter: every page (directory) of a scanned document goes to a file of its
// own. A page is copied tag by tag, then its strips or tiles are copied as the raw compressed
// bytes they are, so LZW, Group 4, JPEG and the rest come out exactly as scanned.
//
// What keeps the output sound:
//   - the output has the input's byte order: raw samples wider than a byte (and predictor
//     data) are in the writer's order and libtiff does not swap raw strips;
//   - a JPEG page carries its JPEGTables, subsampling and reference values, without which the
//     copied strips cannot be decoded; old-style JPEG pages (compression 6) cannot be carried
//     over raw at all and fail;
//   - byte counts come from the file and are checked (present, within the file) before a
//     buffer is sized by them;
//   - a page that fails leaves no half-written file behind; pages written before it stay.
#include "app/tiff/tiff_split.h"

#ifdef VNT_HAVE_TIFF

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/tiff/tiff_copy.h"

namespace {

// Large enough for any single page buffer a real scan needs; a damaged file asking for more
// fails instead of exhausting memory.
constexpr tmsize_t kMaxSingleAllocation = 512 * 1024 * 1024;

int swallow_message(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

template <typename T> void copy_field(TIFF *input, TIFF *output, ttag_t tag)
{
    T value;
    if (TIFFGetField(input, tag, &value))
        TIFFSetField(output, tag, value);
}

// Floats are promoted to double through TIFFSetField's variable arguments.
void copy_float_field(TIFF *input, TIFF *output, ttag_t tag)
{
    float value;
    if (TIFFGetField(input, tag, &value))
        TIFFSetField(output, tag, static_cast<double>(value));
}

void copy_pair_field(TIFF *input, TIFF *output, ttag_t tag)
{
    uint16_t first, second;
    if (TIFFGetField(input, tag, &first, &second))
        TIFFSetField(output, tag, first, second);
}

void copy_text_field(TIFF *input, TIFF *output, ttag_t tag)
{
    char *text = nullptr;
    if (TIFFGetField(input, tag, &text) && text)
        TIFFSetField(output, tag, text);
}

// Counted opaque data (JPEG tables, ICC profile).
void copy_counted_field(TIFF *input, TIFF *output, ttag_t tag)
{
    uint32_t count = 0;
    void *data = nullptr;
    if (TIFFGetField(input, tag, &count, &data) && count > 0 && data)
        TIFFSetField(output, tag, count, data);
}

void copy_tags(TIFF *input, TIFF *output)
{
    copy_field<uint32_t>(input, output, TIFFTAG_SUBFILETYPE);
    copy_field<uint32_t>(input, output, TIFFTAG_TILEWIDTH);
    copy_field<uint32_t>(input, output, TIFFTAG_TILELENGTH);
    copy_field<uint32_t>(input, output, TIFFTAG_IMAGEWIDTH);
    copy_field<uint32_t>(input, output, TIFFTAG_IMAGELENGTH);
    copy_field<uint16_t>(input, output, TIFFTAG_BITSPERSAMPLE);
    copy_field<uint16_t>(input, output, TIFFTAG_COMPRESSION);
    copy_field<uint16_t>(input, output, TIFFTAG_PREDICTOR);
    copy_field<uint16_t>(input, output, TIFFTAG_PHOTOMETRIC);
    copy_field<uint16_t>(input, output, TIFFTAG_THRESHHOLDING);
    copy_field<uint16_t>(input, output, TIFFTAG_FILLORDER);
    copy_field<uint16_t>(input, output, TIFFTAG_ORIENTATION);
    copy_field<uint16_t>(input, output, TIFFTAG_SAMPLESPERPIXEL);
    copy_field<uint16_t>(input, output, TIFFTAG_MINSAMPLEVALUE);
    copy_field<uint16_t>(input, output, TIFFTAG_MAXSAMPLEVALUE);
    copy_float_field(input, output, TIFFTAG_XRESOLUTION);
    copy_float_field(input, output, TIFFTAG_YRESOLUTION);
    copy_field<uint32_t>(input, output, TIFFTAG_GROUP3OPTIONS);
    copy_field<uint32_t>(input, output, TIFFTAG_GROUP4OPTIONS);
    copy_field<uint16_t>(input, output, TIFFTAG_RESOLUTIONUNIT);
    copy_field<uint16_t>(input, output, TIFFTAG_PLANARCONFIG);
    copy_field<uint32_t>(input, output, TIFFTAG_ROWSPERSTRIP);
    copy_float_field(input, output, TIFFTAG_XPOSITION);
    copy_float_field(input, output, TIFFTAG_YPOSITION);
    copy_field<uint32_t>(input, output, TIFFTAG_IMAGEDEPTH);
    copy_field<uint32_t>(input, output, TIFFTAG_TILEDEPTH);
    copy_field<uint16_t>(input, output, TIFFTAG_SAMPLEFORMAT);

    uint16_t extra_count = 0;
    uint16_t *extra = nullptr;
    if (TIFFGetField(input, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra)
        TIFFSetField(output, TIFFTAG_EXTRASAMPLES, extra_count, extra);

    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(input, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue)
        TIFFSetField(output, TIFFTAG_COLORMAP, red, green, blue);

    copy_pair_field(input, output, TIFFTAG_PAGENUMBER);

    // What JPEG and YCbCr pages need to be decoded from their raw strips.
    copy_counted_field(input, output, TIFFTAG_JPEGTABLES);
    copy_pair_field(input, output, TIFFTAG_YCBCRSUBSAMPLING);
    copy_field<uint16_t>(input, output, TIFFTAG_YCBCRPOSITIONING);
    float *reference = nullptr;
    if (TIFFGetField(input, TIFFTAG_REFERENCEBLACKWHITE, &reference) && reference)
        TIFFSetField(output, TIFFTAG_REFERENCEBLACKWHITE, reference);
    copy_counted_field(input, output, TIFFTAG_ICCPROFILE);

    for (ttag_t tag : {TIFFTAG_ARTIST, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL,
                       TIFFTAG_SOFTWARE, TIFFTAG_DATETIME, TIFFTAG_HOSTCOMPUTER, TIFFTAG_PAGENAME,
                       TIFFTAG_DOCUMENTNAME})
        copy_text_field(input, output, tag);
}

// The input's size, the bound of any byte count it may claim.
uint64_t input_size(TIFF *input)
{
    TIFFSizeProc size = TIFFGetSizeProc(input);
    return size ? static_cast<uint64_t>(size(TIFFClientdata(input))) : 0;
}

using RawRead = tmsize_t (*)(TIFF *, uint32_t, void *, tmsize_t);
using RawWrite = tmsize_t (*)(TIFF *, uint32_t, void *, tmsize_t);

// The strip and tile copies differ only in the libtiff calls they make.
int copy_raw_pieces(TIFF *input, TIFF *output, ttag_t counts_tag, uint32_t pieces, RawRead read,
                    RawWrite write, std::vector<unsigned char> *kept)
{
    uint64_t *counts = nullptr;
    if (!TIFFGetField(input, counts_tag, &counts) || !counts)
        return 0;
    const uint64_t limit = input_size(input);
    std::vector<unsigned char> own;
    std::vector<unsigned char> &buffer = kept ? *kept : own;
    for (uint32_t piece = 0; piece < pieces; piece++) {
        uint64_t count = counts[piece];
        if (count == 0)
            continue; // nothing stored for it: the output leaves it empty too
        if (count > limit || count > static_cast<uint64_t>(kMaxSingleAllocation))
            return 0;
        if (buffer.size() < count)
            buffer.resize(static_cast<size_t>(count));
        const auto size = static_cast<tmsize_t>(count);
        if (read(input, piece, buffer.data(), size) != size)
            return 0;
        if (write(output, piece, buffer.data(), size) != size)
            return 0;
    }
    return 1;
}

} // namespace

int copy_tiff_strips(TIFF *input, TIFF *output, std::vector<unsigned char> *buffer)
{
    return copy_raw_pieces(input, output, TIFFTAG_STRIPBYTECOUNTS, TIFFNumberOfStrips(input),
                           TIFFReadRawStrip, TIFFWriteRawStrip, buffer);
}

int copy_tiff_tiles(TIFF *input, TIFF *output, std::vector<unsigned char> *buffer)
{
    return copy_raw_pieces(input, output, TIFFTAG_TILEBYTECOUNTS, TIFFNumberOfTiles(input),
                           TIFFReadRawTile, TIFFWriteRawTile, buffer);
}

int copy_tiff_directory(TIFF *input, TIFF *output, std::vector<unsigned char> *buffer)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(input, TIFFTAG_COMPRESSION, &compression);
    // Old-style JPEG keeps its tables outside the strips in ways no writer reproduces.
    if (compression == COMPRESSION_OJPEG)
        return 0;
    copy_tags(input, output);
    return TIFFIsTiled(input) ? copy_tiff_tiles(input, output, buffer) : copy_tiff_strips(input, output, buffer);
}

const char *tiff_output_mode(TIFF *input)
{
    if (TIFFIsBigTIFF(input))
        return TIFFIsBigEndian(input) ? "wb8" : "wl8";
    return TIFFIsBigEndian(input) ? "wb" : "wl";
}

TIFFOpenOptions *tiff_quiet_options()
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, swallow_message, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, swallow_message, nullptr);
    return options;
}

extern "C" int split_tiff_pages(const char *input_name, const char *prefix)
{
    if (!input_name || !prefix)
        return TIFF_SPLIT_CANNOT_OPEN;
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions *)> options(tiff_quiet_options(),
                                                                           TIFFOpenOptionsFree);
    if (!options)
        return TIFF_SPLIT_CANNOT_OPEN;
    TiffFile input(TIFFOpenExt(input_name, "r", options.get()));
    if (!input)
        return TIFF_SPLIT_CANNOT_OPEN;
    const char *mode = tiff_output_mode(input.get());
    std::vector<unsigned char> buffer; // the pages' raw pieces, grown to the largest
    for (int page = 0;; page++) {
        char number[16];
        std::snprintf(number, sizeof number, "%.5d", page);
        const std::string name = std::string(prefix) + number + ".tif";
        TIFF *output = TIFFOpenExt(name.c_str(), mode, options.get());
        if (!output)
            return TIFF_SPLIT_CANNOT_CREATE;
        int copied = copy_tiff_directory(input.get(), output, &buffer);
        // Writing the directory can fail too (a full disk): the page counts as failed then.
        if (copied && !TIFFWriteDirectory(output))
            copied = 0;
        TIFFClose(output);
        if (!copied) {
            std::remove(name.c_str());
            return TIFF_SPLIT_PAGE_FAILED;
        }
        if (!TIFFReadDirectory(input.get()))
            break;
    }
    return TIFF_SPLIT_OK;
}

#else // no libtiff in this build

extern "C" int split_tiff_pages(const char *, const char *) { return TIFF_SPLIT_CANNOT_OPEN; }

#endif
