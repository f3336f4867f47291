// Fuzz target of the TIFF page splitter: a TIFF file held in memory has every page copied into a
// new TIFF file in memory, as split_tiff_pages does with disk files. A damaged file must fail
// cleanly: no crash, no leak, no read outside the data.
//
// libtiff is not instrumented, so the fuzzer cannot see its branches and random bytes rarely
// make a page it accepts. Two forms of input therefore:
//   - the file itself (the seeds are real scans written at build time: Group 4, LZW, JPEG,
//     tiled, palette, one and several pages, either byte order, BigTIFF);
//   - '@', then a description of the pages that libtiff's writer makes (below), then patches
//     (two offset bytes, one value byte) to the file it wrote, so the fuzzer steers the pages'
//     kinds and tags and still damages what libtiff reads back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <tiffio.h>

#include "app/tiff/tiff_copy.h"
#include "fuzz/tiff_pages.h"

namespace {

using tiff_pages::MemoryFile;
using tiff_pages::Page;

// Bytes of the description, 0 past its end.
struct Reader {
    const uint8_t *at;
    const uint8_t *end;
    unsigned next() { return at < end ? *at++ : 0u; }
};

// One page from four bytes: its kind (samples, bits, photometric, compression), its size, its
// layout (strips or tiles, planes) and the optional tags it carries.
Page page_of(Reader &in)
{
    static const uint16_t kCompressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS,
                                             COMPRESSION_ADOBE_DEFLATE, COMPRESSION_CCITTFAX3,
                                             COMPRESSION_CCITTFAX4, COMPRESSION_CCITTRLE, COMPRESSION_JPEG};
    const unsigned kind = in.next(), size = in.next(), layout = in.next(), tags = in.next();
    Page page;
    page.compression = kCompressions[kind & 7];
    switch ((kind >> 3) & 7) {
    case 0: page.bits = 1; page.photometric = PHOTOMETRIC_MINISWHITE; break;
    case 1: break; // 8-bit grey
    case 2: page.bits = 16; break;
    case 3: page.samples = 3; page.photometric = PHOTOMETRIC_RGB; break;
    case 4: page.samples = 4; page.extra_samples = 1; page.photometric = PHOTOMETRIC_RGB; break;
    case 5: page.bits = 4; page.photometric = PHOTOMETRIC_PALETTE; break;
    case 6: page.photometric = PHOTOMETRIC_PALETTE; break;
    default: page.samples = 3; page.photometric = PHOTOMETRIC_YCBCR; break;
    }
    if (kind & 0x40)
        page.predictor = PREDICTOR_HORIZONTAL;
    page.width = 1 + (size & 0x0f) * 7;
    page.height = 1 + (size >> 4) * 5;
    if (layout & 1)
        page.tile = 16 * (1 + ((layout >> 1) & 1));
    else
        page.rows_per_strip = 1 + ((layout >> 1) & 0x1f);
    if ((layout & 0x40) && page.samples > 1)
        page.planar = PLANARCONFIG_SEPARATE;
    page.text_tags = tags & 1;
    page.measures = tags & 2;
    page.icc_profile = tags & 4;
    page.reference = tags & 8;
    page.sample_format = tags & 0x10;
    page.fill_order = tags & 0x20;
    return page;
}

std::vector<unsigned char> described_file(const uint8_t *data, size_t size, TIFFOpenOptions *options)
{
    static const char *const kModes[] = {"wl", "wb", "wl8", "wb8"};
    Reader in{data, data + size};
    const unsigned head = in.next();
    std::vector<Page> pages(1 + ((head >> 2) & 3));
    for (Page &page : pages)
        page = page_of(in);
    std::vector<unsigned char> file = tiff_pages::write(pages, kModes[head & 3], options);
    while (!file.empty() && in.at + 3 <= in.end) {
        const size_t offset = (size_t(in.at[0]) << 8 | in.at[1]) % file.size();
        file[offset] = in.at[2];
        in.at += 3;
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIFFOpenOptions *options = tiff_quiet_options();
    MemoryFile input_file;
    if (size > 0 && data[0] == '@')
        input_file.data = described_file(data + 1, size - 1, options);
    else
        input_file.data.assign(data, data + size);
    TIFF *input = tiff_pages::open_memory("r", input_file, options);
    if (!input) {
        TIFFOpenOptionsFree(options);
        return 0;
    }
    const char *mode = tiff_output_mode(input);
    std::vector<unsigned char> buffer; // one for every page, as the splitter keeps it
    for (int page = 0; page < 8; page++) {
        MemoryFile output_file;
        TIFF *output = tiff_pages::open_memory(mode, output_file, options);
        if (!output)
            break;
        int copied = copy_tiff_directory(input, output, page % 2 ? &buffer : nullptr);
        if (copied)
            TIFFWriteDirectory(output);
        TIFFClose(output);
        if (!copied || !TIFFReadDirectory(input))
            break;
    }
    TIFFClose(input);
    TIFFOpenOptionsFree(options);
    return 0;
}
