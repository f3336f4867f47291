// TIFF files in memory for the splitter's fuzz target and its seeds: libtiff's client procedures
// over a byte vector, and a writer of pages described by a few fields (size, samples,
// compression, strips or tiles, the optional tags a scan may carry), so that the seeds are real
// scans and the target can steer libtiff's writer where random bytes rarely make a file.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tiff_pages {

// A file in memory: reads see the data, writes grow it (up to 64 MB: the pages are small).
struct MemoryFile {
    std::vector<unsigned char> data;
    uint64_t position = 0;
};

inline MemoryFile &file_of(thandle_t handle) { return *static_cast<MemoryFile *>(handle); }

inline tmsize_t memory_read(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile &file = file_of(handle);
    if (size <= 0 || file.position >= file.data.size())
        return 0;
    uint64_t available = file.data.size() - file.position;
    uint64_t n = static_cast<uint64_t>(size) < available ? static_cast<uint64_t>(size) : available;
    std::memcpy(buffer, file.data.data() + file.position, static_cast<size_t>(n));
    file.position += n;
    return static_cast<tmsize_t>(n);
}

inline tmsize_t memory_write(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile &file = file_of(handle);
    if (size <= 0)
        return 0;
    if (file.position + static_cast<uint64_t>(size) > (64u << 20))
        return -1;
    uint64_t end = file.position + static_cast<uint64_t>(size);
    if (end > file.data.size())
        file.data.resize(static_cast<size_t>(end));
    std::memcpy(file.data.data() + file.position, buffer, static_cast<size_t>(size));
    file.position = end;
    return size;
}

inline toff_t memory_seek(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile &file = file_of(handle);
    uint64_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.data.size() : 0;
    uint64_t target = base + offset;
    if (target > (64u << 20))
        return static_cast<toff_t>(-1);
    file.position = target;
    return target;
}

inline int memory_close(thandle_t) { return 0; }
inline toff_t memory_size(thandle_t handle) { return file_of(handle).data.size(); }
inline int memory_map(thandle_t, void **, toff_t *) { return 0; }
inline void memory_unmap(thandle_t, void *, toff_t) {}

inline TIFF *open_memory(const char *mode, MemoryFile &file, TIFFOpenOptions *options)
{
    return TIFFClientOpenExt("memory", mode, &file, memory_read, memory_write, memory_seek, memory_close,
                             memory_size, memory_map, memory_unmap, options);
}

// One page: its layout, compression and the optional tags it carries; its samples follow a
// smooth pattern, as a scan's do.
struct Page {
    uint32_t width = 48;
    uint32_t height = 32;
    uint16_t bits = 8;
    uint16_t samples = 1;                          // alpha samples included
    uint16_t extra_samples = 0;                    // of the samples, the alpha ones
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = 0;                        // 0: none set
    uint16_t photometric = PHOTOMETRIC_MINISBLACK; // PALETTE gets a colour map
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint32_t tile = 0;                             // tile side (a multiple of 16); 0: strips
    uint32_t rows_per_strip = 8;
    bool text_tags = false;   // artist, description, software, date and the rest
    bool measures = false;    // resolution, positions, orientation, min and max sample values
    bool icc_profile = false;
    bool reference = false;   // reference black and white (YCbCr)
    bool sample_format = false;
    bool fill_order = false;  // least significant bit first (bilevel pages)
};

inline std::vector<unsigned char> pattern(const Page &page, size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    const size_t line = page.width ? page.width : 1;
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<unsigned char>((i % line) * 3 + (i / line) * 5 + seed * 40);
    return bytes;
}

inline void set_tags(TIFF *tiff, const Page &page, size_t number, size_t count)
{
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, page.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
    if (page.extra_samples) {
        std::vector<uint16_t> kinds(page.extra_samples, EXTRASAMPLE_ASSOCALPHA);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, page.extra_samples, kinds.data());
    }
    if (page.photometric == PHOTOMETRIC_PALETTE && page.bits <= 8) {
        std::vector<uint16_t> red(size_t(1) << page.bits), green(red.size()), blue(red.size());
        for (size_t i = 0; i < red.size(); i++) {
            red[i] = static_cast<uint16_t>(i * 257);
            green[i] = static_cast<uint16_t>(65535 - i * 257);
            blue[i] = static_cast<uint16_t>(i * 97);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (page.compression == COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 75);
        if (page.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (page.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    if (page.predictor)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, page.predictor);
    if (page.fill_order)
        TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    if (page.sample_format)
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    if (page.measures) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 200.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_XPOSITION, 0.5);
        TIFFSetField(tiff, TIFFTAG_YPOSITION, 1.25);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tiff, TIFFTAG_MINSAMPLEVALUE, 0);
        TIFFSetField(tiff, TIFFTAG_MAXSAMPLEVALUE, (1 << (page.bits < 16 ? page.bits : 16)) - 1);
        TIFFSetField(tiff, TIFFTAG_THRESHHOLDING, THRESHHOLD_BILEVEL);
    }
    if (page.reference) {
        float values[6] = {0, 255, 128, 255, 128, 255};
        TIFFSetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, values);
    }
    if (page.icc_profile) {
        static const unsigned char profile[] = "a profile of sixty bytes or so, for the page's colours.";
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(sizeof profile), profile);
    }
    if (page.text_tags) {
        TIFFSetField(tiff, TIFFTAG_ARTIST, "front desk");
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, "referral letter");
        TIFFSetField(tiff, TIFFTAG_MAKE, "scanner");
        TIFFSetField(tiff, TIFFTAG_MODEL, "model 2");
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Vellumcast");
        TIFFSetField(tiff, TIFFTAG_DATETIME, "2024:03:01 09:30:00");
        TIFFSetField(tiff, TIFFTAG_HOSTCOMPUTER, "ward-3");
        TIFFSetField(tiff, TIFFTAG_PAGENAME, "page");
    }
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(number), static_cast<uint16_t>(count));
    TIFFSetField(tiff, TIFFTAG_DOCUMENTNAME, "scan");
}

// Writes the pages as one file (mode "w", "wb", "wl", "w8"...): its bytes, or nothing when
// libtiff refuses a page.
inline std::vector<unsigned char> write(const std::vector<Page> &pages, const char *mode, TIFFOpenOptions *options)
{
    MemoryFile file;
    TIFF *tiff = open_memory(mode, file, options);
    if (!tiff)
        return {};
    bool ok = true;
    for (size_t n = 0; n < pages.size() && ok; n++) {
        const Page &page = pages[n];
        set_tags(tiff, page, n, pages.size());
        const unsigned planes = page.planar == PLANARCONFIG_SEPARATE ? page.samples : 1;
        if (page.tile) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, page.tile);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, page.tile);
            const tmsize_t size = TIFFTileSize(tiff);
            ok = size > 0;
            for (uint32_t t = 0; ok && t < TIFFNumberOfTiles(tiff); t++) {
                std::vector<unsigned char> bytes = pattern(page, static_cast<size_t>(size), unsigned(n + t));
                ok = TIFFWriteEncodedTile(tiff, t, bytes.data(), size) >= 0;
            }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.rows_per_strip);
            const tmsize_t line = TIFFScanlineSize(tiff);
            ok = line > 0;
            std::vector<unsigned char> bytes = pattern(page, ok ? static_cast<size_t>(line) * page.height : 0, unsigned(n));
            for (unsigned plane = 0; ok && plane < planes; plane++)
                for (uint32_t row = 0; ok && row < page.height; row++)
                    ok = TIFFWriteScanline(tiff, bytes.data() + static_cast<size_t>(line) * row, row,
                                           static_cast<uint16_t>(plane)) >= 0;
        }
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    if (!ok)
        file.data.clear();
    return file.data;
}

} // namespace tiff_pages
