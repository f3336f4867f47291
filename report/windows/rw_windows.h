// report/windows/ owns what the Windows printer and clipboard drivers and the window layer's
// callback compute without the window system, so that it is checked on every host: the paper
// table with its matching and the conversions between a page layout and a printer's device mode
// (rw_paper.cpp); packed device-independent bitmaps read and written as the report writer needs
// them: strides, palette and rows to and from a metafile stream, BMP files, grey hexadecimal for
// PostScript, memory rows (rw_dib.cpp); the code pages' character sets and the printer driver's
// font cache (rw_font_cache.cpp). The Win32 code in mswin/win32/ only moves handles and calls
// GDI around these.
//
// A packed DIB is never trusted: every view of one checks that its header, colour table and
// rows lie inside the block before a byte of them is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "report/drivers/rw_driver.h"
#include "vnt/sm_kfile.h"

// Paper -------------------------------------------------------------------------------------------

struct RwPaper {
    const char *name; // a page size text rw_layout_parse reads
    int code;         // the Windows paper code (DMPAPER_...)
};
// The table in search order, ended by an entry with a null name.
extern const RwPaper rw_msw_paper_table[];

// The entry whose size (from its name, in twips) is within 5 twips of width and height together;
// null when none is.
const RwPaper *rw_paper_match(int width_twips, int height_twips);
// The table's name of a paper code, or null.
const char *rw_paper_name(int code);
// Twips in tenths of a millimetre (x 254 / 1440), as a printer's custom paper size is given.
int rw_twips_to_tenth_mm(int twips);

// The fields of a printer's device mode the drivers read and set.
enum : std::uint32_t {
    RW_DM_ORIENTATION = 0x1,
    RW_DM_PAPERSIZE = 0x2,
    RW_DM_PAPERLENGTH = 0x4,
    RW_DM_PAPERWIDTH = 0x8,
};
enum : int {
    RW_DM_PORTRAIT = 1,
    RW_DM_LANDSCAPE = 2,
};
struct RwDevModePaper {
    std::uint32_t fields; // RW_DM_ marks of the fields set
    int paper_size;       // paper code, 0 for a custom size
    int paper_length;     // tenths of a millimetre
    int paper_width;
    int orientation;      // RW_DM_PORTRAIT or RW_DM_LANDSCAPE
};
// Applies the layout's paper (twips) and orientation (0, 1; others leave it) to the device mode:
// true when anything changed.
bool rw_paper_to_devmode(const RwLayout *layout, RwDevModePaper *mode);
// The device mode's paper as a page size text (the table's name, else "W x H mm (Printer)") into
// name; its orientation (1 landscape, else 0) into *orientation.
void rw_paper_from_devmode(const RwDevModePaper *mode, char *name, std::size_t size, int *orientation);

// Device-independent bitmaps ----------------------------------------------------------------------

// Bytes of one row's pixels: (width x bits + 7) / 8; and a DIB's row, those raised to a multiple
// of four. Both 0 for sizes that are not positive or too large for a row.
long rw_dib_bytes_per_row(long width, int bits);
long rw_dib_stride(long width, int bits);

constexpr int kRwDibHeaderSize = 40;
enum : std::uint32_t {
    RW_DIB_RGB = 0,
    RW_DIB_RLE8 = 1,
    RW_DIB_RLE4 = 2,
    RW_DIB_BITFIELDS = 3,
};

// A checked view of a packed DIB: where its colour table and pixel rows are. Run-length
// compressed rows are not decoded: zero rows stand in for them.
struct RwDibView {
    int width = 0;
    int rows = 0;          // the height's size
    bool top_down = false; // a negative height: the first stored row is the top one
    int bits = 0;
    std::uint32_t compression = 0;
    int colours_used = 0;  // the header's count
    int table_entries = 0; // the colour table's entries (the count, else the image's palette)
    std::uint32_t masks[3] = {0, 0, 0}; // red, green, blue with bit fields
    long stride = 0;
    const unsigned char *header = nullptr;
    const unsigned char *table = nullptr; // four bytes an entry: blue, green, red, 0
    const unsigned char *pixels = nullptr;
    std::vector<unsigned char> stand_in; // the zero rows of a compressed bitmap
    // The stored row holding display row y (0 the top).
    const unsigned char *row(int y) const;
};
// Fills the view of the block (size bytes); palette_entries is the image's, used when the header
// gives no colour count. 0, or -1 when the block is too small for what its header says or the
// header is not one this code reads.
int rw_dib_view(const void *dib, std::size_t size, int palette_entries, RwDibView *view);

// The image's numbers from a DIB header as a platform picture carries them: depth, width, rows,
// palette entries (the colour count, or 2 to the depth up to 8 bits), bytes per row.
int rw_dib_image_numbers(const RwDibView *view, RwImage *image);

// Palette and rows as the metafile keeps them: each palette entry red, green, blue, 0 (entries
// past the header's count four zero bytes), then the rows top first, bytes per row each. 0, or 1
// on a short write or numbers the bitmap cannot give.
int rw_dib_write_rows(const RwDibView *view, const RwImage *image, KFILE *stream);
// The size of the DIB rw_dib_read_rows builds for the image; 0 when it is not one.
std::size_t rw_dib_size_for(const RwImage *image);
// The inverse: the image's palette and rows read from the stream into dib (rw_dib_size_for
// bytes): header filled, palette in the DIB's blue-green-red order, rows bottom-up. 0, or -1 on
// a short read (the stream's bytes of the image are consumed as far as they go).
int rw_dib_read_rows(const RwImage *image, KFILE *stream, unsigned char *dib, std::size_t size);

// The BMP file of the DIB: file header, then the DIB from its header on. 0, or 1 on a failed write.
int rw_dib_write_bmp(const RwDibView *view, std::FILE *file);

// The grey level 0-255 of display pixel (x, y): (30 red + 59 green + 11 blue) / 100.
int rw_dib_grey(const RwDibView *view, int x, int y);
// Every pixel's grey as "%02x", rows in display order, a new-line before values 0, 32, 64 ...
// counted over the whole image. 0, or 1 on a failed write.
int rw_dib_write_grey_hex(const RwDibView *view, std::FILE *stream);

// The bitmap as the report writer's own rows: with a palette (up to 8 bits) the indexes as
// stored and the palette red, green, blue, 0; deeper pictures as 24-bit red, green, blue. New
// blocks (sm_fmalloc) into *palette and *rows, the numbers into image (not its flags or
// pointers). 0, or -1 when memory runs out (nothing is then allocated).
int rw_dib_to_rows(const RwDibView *view, RwImage *image, unsigned char **palette, unsigned char **rows);

// The writer's own picture (rows top first, red-green-blue or palette indexes) as a packed DIB
// a printer can stretch: 0, or -1 for no picture or numbers that do not describe its rows.
int rw_dib_from_image(const RwImage *image, std::vector<unsigned char> *dib);

// Fonts ---------------------------------------------------------------------------------------------

constexpr int kRwCharsetDefault = 1;
// The character set of a Windows code page (1251 -> 204 ...); 1 for a code page without one.
int rw_codepage_charset(int code_page);

// A printer font as the cache keys it: the logical font's fields.
struct RwFontKey {
    char face[32];
    int height; // device units, negative: the character height
    int weight; // 700 bold, 0 any
    int italic;
    int underline;
    int charset;
    int quality;
};
// The key of a text piece: size in twips of a point, style bits, device pixels per twip.
RwFontKey rw_font_key(const char *face, int size_twips, std::uint32_t style, double pixels_per_twip_y);

// What the cache needs of the device: make and delete fonts, and whether a face has a font of a
// character set.
struct RwFontSystem {
    std::uintptr_t (*create)(void *context, const RwFontKey *key);
    void (*destroy)(void *context, std::uintptr_t font);
    bool (*face_has_charset)(void *context, const char *face, int charset);
    void *context;
    int code_page;
};
struct RwFontNode {
    RwFontKey key;
    std::uintptr_t font;
    RwFontNode *next;
};
// Newest first; one per open device.
struct RwFontCache {
    RwFontNode *first = nullptr;
};
// The font of the piece: a cached one of the same face (any face when none is given), height,
// weight, italic and underline, else a new one in the face's character set for the code page,
// at the head of the list. 0 when no font could be made.
std::uintptr_t rw_font_cache_get(RwFontCache *cache, const RwFontSystem *system, const char *face, int size_twips,
                                 std::uint32_t style, double pixels_per_twip_y);
// Deletes every font and node.
void rw_font_cache_free(RwFontCache *cache, const RwFontSystem *system);
