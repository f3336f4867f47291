// Reading a page metafile: records, their decoding back into items, and the page index of a
// view. A metafile may come from anywhere (a file the user opens, a damaged disk), so every
// length is checked before it is used: a negative payload length fails the record, reads inside
// a payload never pass it, the page chain must rise strictly and stay inside the file (a cycle
// or a wild offset ends the index there), and a picture's numbers must describe a picture whose
// bytes lie inside the file, else the item is played without its picture.
#include "report/metafile/rw_metafile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "report/geometry/rw_geometry.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

// Request code passed to the GUI hook when it is to load a picture's pixels from the stream
// itself.
constexpr unsigned kGuiReadBitmap = 6;
constexpr int kFilePiece = 80;
// An 8-bit pixel can index 256 colours, so a block that claims more palette entries is not taken
// as a picture.
constexpr int kMaxPalette = 256;
constexpr int kDefaultColumnWidth = 144;
constexpr int kDefaultLineHeight = 240;


// A seek of zero bytes from the current place moves nothing and answers the offset.
long position_of(KFILE *file) { return kw_seek(file, 0, SEEK_CUR); }

// Reads straight from the stream, not from a payload. A failure only ever clears ok, so a caller
// can set it once, read several numbers in a row and test it at the end. The bytes FF FF give -1.
int read16(KFILE *file, bool *ok)
{
    unsigned char bytes[2];
    if (kw_read(file, bytes, 2) != 2) {
        *ok = false;
        return 0;
    }
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

bool item_type(int type) { return type == RWM_TEXT || type == RWM_LINE || type == RWM_IMAGE || type == RWM_FILE; }

// The default stands for an embedded file, so the type must already have passed item_type.
int content_flag(int type)
{
    switch (type) {
    case RWM_TEXT: return RW_ITEM_TEXT;
    case RWM_LINE: return RW_ITEM_LINE;
    case RWM_IMAGE: return RW_ITEM_IMAGE;
    default: return RW_ITEM_FILE;
    }
}

// The picture's data block at the offset: its numbers checked before anything is allocated.
// An inline block (the stream is at the offset) is always passed over whole, so the next record
// is found; for one read elsewhere the stream goes back where it was.
RwImage *read_image(RwmReader *reader, long offset, RwImageContent *content)
{
    KFILE *file = reader->stream;
    const long here = position_of(file);
    // A new name's block starts where its record's payload ended, which is where the stream stands
    // now; any other offset points back at a block written for an earlier item.
    const bool elsewhere = offset != here;
    if (offset < 0 || offset > reader->size || (elsewhere && kw_seek(file, offset, SEEK_SET) != offset))
        return nullptr;
    bool ok = true;
    const int stride = read16(file, &ok);
    const int width = read16(file, &ok);
    const int rows = read16(file, &ok);
    const int entries = read16(file, &ok);
    const int bits = read16(file, &ok);
    const long after_numbers = position_of(file);
    // Each factor fits 16 bits, so the products and their sum stay below 2^31 and cannot overflow
    // even a 32-bit long.
    const long palette_bytes = static_cast<long>(entries) * 4;
    const long pixel_bytes = static_cast<long>(rows) * stride;
    // Tells only whether the block can be stepped over, and is kept apart from the picture test
    // below: a block with 16 bits per pixel is refused as a picture, yet its length is still good
    // for finding the next record. The sizes are compared with the bytes left, so nothing is added
    // to a file position before it is checked.
    const bool sizes_inside = ok && entries >= 0 && rows >= 0 && stride >= 0 && after_numbers >= 0 &&
                              palette_bytes + pixel_bytes <= reader->size - after_numbers;
    // Rows must be wide enough for the width at this depth, or drawing would read past a row's
    // end. Only 24-bit pixels carry their own colours; the other depths need at least one palette
    // entry.
    const bool picture = sizes_inside && width > 0 && rows > 0 && entries <= kMaxPalette &&
                         (bits == 1 || bits == 4 || bits == 8 || bits == 24) &&
                         stride >= rw_image_min_stride(width, bits) && (bits == 24 || entries > 0);
    RwImage *image = nullptr;
    if (picture)
        image = static_cast<RwImage *>(rw_alloc(sizeof(RwImage)));
    if (image) {
        *image = RwImage{stride, rows, width, entries, bits, nullptr, nullptr, 0};
        // The hook is handed the content, not the image, so the image has to hang on it before the
        // call.
        content->image = image;
        if (rw_mw_gui_hook) {
            RwImageStream record{file, content};
            rw_mw_gui_hook(kGuiReadBitmap, 0, &record);
        } else {
            image->palette = entries > 0 ? static_cast<unsigned char *>(rw_alloc(palette_bytes)) : nullptr;
            image->pixels = static_cast<unsigned char *>(rw_alloc(pixel_bytes));
            // A short read of either part drops both, so the test for pixels below also catches
            // half-read pictures, whether the hook or this branch did the loading.
            if ((entries > 0 && (!image->palette || kw_read(file, image->palette, palette_bytes) != palette_bytes)) ||
                !image->pixels || kw_read(file, image->pixels, pixel_bytes) != pixel_bytes) {
                sm_ffree(image->palette);
                sm_ffree(image->pixels);
                image->palette = image->pixels = nullptr;
            }
        }
        if (!image->pixels) {
            // A picture without pixels is no picture.
            sm_ffree(image->palette);
            sm_ffree(image);
            image = nullptr;
        }
        content->image = image;
    }
    // The end of an inline block is worked out from its numbers and not taken from where the
    // stream stands, since the hook or a failed read may have stopped anywhere. With the numbers
    // ending at 210, 16 palette entries and 10 rows of 40 bytes, the next record is at 210 + 64 +
    // 400 = 674.
    if (elsewhere)
        kw_seek(file, here, SEEK_SET);
    else if (sizes_inside)
        kw_seek(file, after_numbers + palette_bytes + pixel_bytes, SEEK_SET);
    return image;
}

// The embedded file's bytes copied into a new temporary file; its name, or null.
char *read_embedded(RwmReader *reader, long count)
{
    if (count <= 0)
        return nullptr;
    char name[1024];
    // When no temporary file can be made, the loop still runs: the bytes must be read past so that
    // the stream ends at the next record.
    std::FILE *out = sm_tmpnam_suffix(name, sizeof name, ".v") ? sm_fopen(name, SM_FM_WB) : nullptr;
    char piece[kFilePiece];
    bool ok = true;
    while (count > 0) {
        // A count of 200 is copied as 80, 80 and 40 bytes.
        const long n = count < kFilePiece ? count : kFilePiece;
        if (kw_read(reader->stream, piece, n) != n) {
            ok = false;
            break;
        }
        // A failed write is only noted, and reading goes on to the end of the embedded bytes for
        // the same reason.
        if (out && std::fwrite(piece, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
            ok = false;
        count -= n;
    }
    if (!out)
        return nullptr;
    // The close comes first in the test so that it happens in every case, and because buffered
    // bytes may fail to reach the disk only then. An incomplete file is removed.
    if (sm_fclose(out) != 0 || !ok) {
        std::remove(name);
        return nullptr;
    }
    // The file itself stays on disk for as long as the item lives; rw_mtf_free_decoded removes it.
    return rw_strndup(name, -1);
}

// The calls follow the order of the fields in the record, because each one moves the read
// position: 4 + 4 x 2 + 4 x 4 = 28 bytes. In a payload that is too short, the fields past its end
// come out as 0.
void read_item_header(RwmReader *reader, RwmItem *block, int type)
{
    block->position = rw_mtf_get32(reader);
    RwItem &item = block->item;
    item.flags = content_flag(type);
    item.column_unit = rw_mtf_get16(reader);
    item.line_unit = rw_mtf_get16(reader);
    item.offset = rw_mtf_get16(reader);
    item.alignment = rw_mtf_get16(reader);
    item.x = rw_mtf_get32(reader);
    item.y = rw_mtf_get32(reader);
    item.width = rw_mtf_get32(reader);
    item.height = rw_mtf_get32(reader);
}

void *decode_content(int type, RwmReader *reader, RwItem *item)
{
    switch (type) {
    case RWM_TEXT: {
        auto *text = static_cast<RwTextContent *>(rw_alloc(sizeof(RwTextContent)));
        if (!text)
            return nullptr;
        int copied = 0;
        // The length is an argument of the call, so it is consumed before the text is copied. A
        // claimed length of 500 with 20 bytes left yields 20 bytes, and the font, style and size
        // after it then read as none, 0 and 0.
        text->text = rw_mtf_get_string(reader, rw_mtf_get16(reader), &copied);
        item->length = copied; // the text read, whatever its record claimed
        const int font_length = rw_mtf_get16(reader);
        text->font = font_length > 0 ? rw_mtf_get_string(reader, font_length, &copied) : nullptr;
        text->style = static_cast<std::uint32_t>(rw_mtf_get32(reader));
        text->size = rw_mtf_get16(reader);
        return text;
    }
    case RWM_LINE: {
        auto *line = static_cast<RwLineContent *>(rw_alloc(sizeof(RwLineContent)));
        if (line) {
            line->kind = rw_mtf_get16(reader);
            line->second = rw_mtf_get16(reader);
        }
        return line;
    }
    case RWM_IMAGE: {
        auto *image = static_cast<RwImageContent *>(rw_alloc(sizeof(RwImageContent)));
        if (!image)
            return nullptr;
        int copied = 0;
        image->name = rw_mtf_get_string(reader, rw_mtf_get16(reader), &copied);
        // Going through the unsigned type keeps an offset of 2 GiB or more positive where long is
        // wider than 32 bits.
        const long offset = static_cast<long>(static_cast<std::uint32_t>(rw_mtf_get32(reader)));
        // The result is not needed here, as read_image hangs the picture on the content. A refused
        // picture leaves the item with its name and place.
        read_image(reader, offset, image);
        return image;
    }
    default: {
        auto *file = static_cast<RwFileContent *>(rw_alloc(sizeof(RwFileContent)));
        if (!file)
            return nullptr;
        int copied = 0;
        // The stored name is read only to reach the count behind it; the item gets the name of the
        // temporary copy instead.
        char *stored = rw_mtf_get_string(reader, rw_mtf_get16(reader), &copied);
        sm_ffree(stored);
        // This is a signed number, and for zero or less read_embedded makes no file and leaves the
        // name null.
        file->count = rw_mtf_get32(reader);
        file->name = read_embedded(reader, file->count);
        return file;
    }
    }
}

// A page's cells as the viewer takes them (144 x 240 when not positive), and its lengths within
// what a page of 16-bit counts of those cells holds: a damaged record can ask no driver to fill
// billions of lines.
void keep_page_sane(RwLayout *layout)
{
    // The cells are settled first because every limit below is a multiple of them: with 144 x 240
    // a page spans at most 4,718,448 across and 7,864,080 down.
    if (layout->column_width <= 0)
        layout->column_width = kDefaultColumnWidth;
    if (layout->line_height <= 0)
        layout->line_height = kDefaultLineHeight;
    // The paper's sizes are those of the unturned sheet, so with orientation 1 its width runs down
    // the page and takes the other limit. The margins already belong to the turned page and are
    // not swapped.
    const bool turned = layout->orientation == 1;
    const long across = static_cast<long>(kMaxCells) * layout->column_width;
    const long down = static_cast<long>(kMaxCells) * layout->line_height;
    auto keep = [](std::int32_t *length, long most) { *length = static_cast<std::int32_t>(std::clamp<long>(*length, 0, most)); };
    keep(&layout->paper_width, turned ? down : across);
    keep(&layout->paper_height, turned ? across : down);
    keep(&layout->left, across);
    keep(&layout->right, across);
    keep(&layout->top, down);
    keep(&layout->bottom, down);
}

// The web data of a type-9 record that follows, or null (the stream then stays where it was).
RwWebData *following_webdata(RwmReader *reader)
{
    KFILE *file = reader->stream;
    const long here = position_of(file);
    bool ok = true;
    // Only the type is peeked at. At the end of the file this read fails, which is normal after a
    // last record, so the error is cleared to keep it from being taken for damage.
    const int type = read16(file, &ok);
    if (!ok || type != RWM_WEBDATA) {
        kw_clear_error(file);
        kw_seek(file, here, SEEK_SET);
        return nullptr;
    }
    // Back to the record's start, since rw_mtf_read_record reads the type again along with the
    // length.
    kw_seek(file, here, SEEK_SET);
    // A reader of its own keeps the caller's payload intact; rw_mtf_scan still takes the next
    // page's offset from it after the page is decoded.
    RwmReader record{file, reader->size, 0, 0, nullptr, 0, 0};
    RwWebData *webdata = nullptr;
    if (rw_mtf_read_record(&record) == RWM_WEBDATA) {
        // The web data parser works on a stream, so the payload is wrapped as one. It is closed
        // before the record is cleared, because the clear frees the buffer beneath it.
        KFILE *source = kw_mem_open_buffer(record.payload, record.length);
        if (source) {
            webdata = rw_webdata_read(source);
            kw_close(source, 0);
        }
    }
    rw_mtf_reader_clear(&record);
    return webdata;
}

// Relies on count covering only the entries that were filled in. The view is left as an empty
// index, so rw_mtf_close_view can call this again after a failed scan.
void free_page_index(RwmView *view)
{
    for (int i = 0; i < view->count; i++)
        rw_webdata_free(view->pages[i].layout.webdata);
    sm_ffree(view->pages);
    view->pages = nullptr;
    view->count = 0;
    view->current = 0;
}

// Reads the record at an offset; its type (0 when none could be read).
int record_at(RwmReader *reader, long offset)
{
    // Cleared before the seek, so that a failed seek cannot leave the previous page's payload to
    // be read as this one's.
    rw_mtf_reader_clear(reader);
    if (kw_seek(reader->stream, offset, SEEK_SET) != offset)
        return 0;
    return rw_mtf_read_record(reader);
}

// The next page of the chain after the page record just read, or 0 at its end: the offset must
// rise strictly and leave room for a page record inside the file.
long next_page(RwmReader *reader, long offset)
{
    // The offset is the payload's first number; starting over makes this work after a decode has
    // used up the payload.
    reader->at = 0;
    const long next = static_cast<long>(static_cast<std::uint32_t>(rw_mtf_get32(reader)));
    // The 40 bytes are a record's type and length plus the page payload: in a file of 1,000 bytes,
    // 960 is the last offset accepted. The strict rise is also what guarantees that the walks in
    // rw_mtf_scan end.
    if (next <= offset || next > reader->size - (4 + kRwmPageSize))
        return 0;
    return next;
}

} // namespace

// The error is deliberately not reset: it outlasts the clear that starts each rw_mtf_read_record,
// so a loop can test it once after its last record.
void rw_mtf_reader_clear(RwmReader *reader)
{
    sm_ffree(reader->payload);
    reader->payload = nullptr;
    reader->type = 0;
    reader->length = 0;
    reader->at = 0;
}

int rw_mtf_read_record(RwmReader *reader)
{
    rw_mtf_reader_clear(reader);
    bool ok = true;
    const int type = read16(reader->stream, &ok);
    const int length = read16(reader->stream, &ok);
    // A file that ends here, even in the middle of the four bytes, counts as the end of the
    // records and does not set the reader's error.
    if (!ok)
        return 0;
    if (length < 0) {
        reader->error = 1;
        return 0;
    }
    if (length > 0) {
        reader->payload = static_cast<unsigned char *>(sm_fmalloc(static_cast<std::size_t>(length)));
        if (!reader->payload)
            return 0;
        if (kw_read(reader->stream, reader->payload, length) != length) {
            rw_mtf_reader_clear(reader);
            reader->error = 1;
            return 0;
        }
    }
    // The mask undoes the sign extension, so a type of FF FF becomes 65535 and not -1. A stored
    // type of 0 cannot be told from the end and stops the callers' loops.
    reader->type = type & 0xffff;
    reader->length = length;
    return reader->type;
}

int rw_mtf_get16(RwmReader *reader)
{
    if (!reader->payload || reader->at + 2 > reader->length) {
        // A number that does not fit uses up what is left. After a 32-bit read with 3 bytes
        // remaining, a 16-bit read also gives 0 and does not pick up part of the wrong field.
        reader->at = reader->length;
        return 0;
    }
    const unsigned char *p = reader->payload + reader->at;
    reader->at += 2;
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

std::int32_t rw_mtf_get32(RwmReader *reader)
{
    if (!reader->payload || reader->at + 4 > reader->length) {
        reader->at = reader->length;
        return 0;
    }
    const unsigned char *p = reader->payload + reader->at;
    reader->at += 4;
    // Each byte is widened to unsigned before its shift, since shifting a set top bit into a
    // signed int's sign would not be portable.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// The caller frees the text. A negative or zero length gives an empty string, so null means only
// that memory ran out.
char *rw_mtf_get_string(RwmReader *reader, int n, int *copied)
{
    const int left = reader->length - reader->at;
    const int take = n < 0 ? 0 : (n < left ? n : left);
    char *text = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(take) + 1));
    if (copied)
        *copied = 0;
    if (!text)
        return nullptr;
    // The payload is null for an empty record, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (take > 0)
        std::memcpy(text, reader->payload + reader->at, static_cast<std::size_t>(take));
    text[take] = '\0';
    reader->at += take;
    if (copied)
        *copied = take;
    return text;
}

void *rw_mtf_decode(int type, RwmReader *reader)
{
    reader->at = 0;
    if (type == RWM_PAGE) {
        auto *page = static_cast<RwmPage *>(rw_alloc(sizeof(RwmPage)));
        if (!page)
            return nullptr;
        page->offset = static_cast<long>(static_cast<std::uint32_t>(rw_mtf_get32(reader)));
        RwLayout &layout = page->layout;
        // The low 12 bits are kept, which also removes the sign extension: 0x8001 reads as a
        // negative number and becomes 1.
        layout.unit_flags = rw_mtf_get16(reader) & 0xfff;
        layout.orientation = rw_mtf_get16(reader);
        layout.paper_width = rw_mtf_get32(reader);
        layout.paper_height = rw_mtf_get32(reader);
        layout.left = rw_mtf_get32(reader);
        layout.right = rw_mtf_get32(reader);
        layout.top = rw_mtf_get32(reader);
        layout.bottom = rw_mtf_get32(reader);
        layout.column_width = rw_mtf_get16(reader);
        layout.line_height = rw_mtf_get16(reader);
        keep_page_sane(&layout);
        layout.webdata = following_webdata(reader);
        return page;
    }
    // Records without a decoded form, such as an end of line, give null; the players still pass
    // their type to the callback.
    if (!item_type(type))
        return nullptr;
    auto *block = static_cast<RwmItem *>(rw_alloc(sizeof(RwmItem)));
    if (!block)
        return nullptr;
    read_item_header(reader, block, type);
    // The content must come before the web data: decoding an image or a file also moves the stream
    // past the bytes that follow its record, and the web data record lies behind those.
    block->item.content = decode_content(type, reader, &block->item);
    block->item.webdata = following_webdata(reader);
    return block;
}

// The type must be the one the block was decoded with, as it alone tells a page from an item.
void rw_mtf_free_decoded(int type, void *block)
{
    if (!block)
        return;
    if (type == RWM_PAGE) {
        rw_webdata_free(static_cast<RwmPage *>(block)->layout.webdata);
        sm_ffree(block);
        return;
    }
    auto *item = static_cast<RwmItem *>(block);
    if (type == RWM_FILE && item->item.content) {
        // The temporary file made for the embedded bytes goes with the item.
        if (const char *name = static_cast<RwFileContent *>(item->item.content)->name)
            std::remove(name);
    }
    rw_item_release(&item->item);
    sm_ffree(block);
}

// Takes over the file in every case: when memory runs out or the scan fails, it is closed here and
// the caller must not use it again.
RwmView *rw_mtf_open_view_file(KFILE *file, const char *name)
{
    if (!file)
        return nullptr;
    auto *view = static_cast<RwmView *>(rw_alloc(sizeof(RwmView)));
    if (!view) {
        kw_close(file, 0);
        return nullptr;
    }
    // The name is kept for rw_mtf_rescan and is cut to 255 characters.
    std::snprintf(view->name, sizeof view->name, "%s", name ? name : "");
    view->stream = file;
    if (rw_mtf_scan(view) != 0) {
        rw_mtf_close_view(view);
        return nullptr;
    }
    return view;
}

RwmView *rw_mtf_open_view(const char *name)
{
    if (!name || !*name)
        return nullptr;
    return rw_mtf_open_view_file(kw_disk_open(name, 0), name);
}

int rw_mtf_scan(RwmView *view)
{
    // The old index and title go first, so the same function serves a new view and one being
    // indexed again.
    free_page_index(view);
    sm_ffree(view->title);
    view->title = nullptr;
    KFILE *file = view->stream;
    kw_clear_error(file);
    view->size = kw_size(file);
    unsigned char magic[4];
    if (view->size < 4 || kw_seek(file, 0, SEEK_SET) != 0 || kw_read(file, magic, 4) != 4 ||
        std::memcmp(magic, kRwmMagic, 4) != 0)
        return -1;
    RwmReader reader{file, view->size, 0, 0, nullptr, 0, 0};
    // Noted before the record is read, as reading moves past it. Without a header the first page
    // is at 4; with a header of 10 payload bytes it is at 4 + 4 + 10 = 18.
    long first = position_of(file);
    int type = rw_mtf_read_record(&reader);
    if (type == RWM_HEADER) {
        view->title = rw_mtf_get_string(&reader, reader.length, nullptr);
        first = position_of(file);
        type = rw_mtf_read_record(&reader);
    }
    // First walk: count the pages of the chain.
    int count = 0;
    // A file with no page yet gives a count of 0, which is no error: the view opens with an empty
    // index and can be scanned again later.
    for (long at = first; at > 0 && type == RWM_PAGE && reader.length >= kRwmPageSize;) {
        count++;
        at = next_page(&reader, at);
        type = at > 0 ? record_at(&reader, at) : 0;
    }
    rw_mtf_reader_clear(&reader);
    if (count > 0) {
        view->pages = static_cast<RwmPage *>(rw_alloc(static_cast<long>(count) * sizeof(RwmPage)));
        if (!view->pages)
            return -1;
    }
    // Second walk: each page's own offset and layout.
    long at = first;
    for (int i = 0; i < count; i++) {
        // Every early return sets count to the number of filled entries before freeing, so the
        // unfilled rest of the array is not touched.
        if (record_at(&reader, at) != RWM_PAGE || reader.length < kRwmPageSize) {
            rw_mtf_reader_clear(&reader);
            view->count = i;
            free_page_index(view);
            return -1;
        }
        auto *page = static_cast<RwmPage *>(rw_mtf_decode(RWM_PAGE, &reader));
        if (!page) {
            rw_mtf_reader_clear(&reader);
            view->count = i;
            free_page_index(view);
            return -1;
        }
        // The decoded offset is the next page's, so the page's own comes from the walk.
        view->pages[i].offset = at;
        view->pages[i].layout = page->layout;
        // The layout copied above took its web data pointer along, so only the block is freed;
        // rw_mtf_free_decoded would free the web data the index now owns.
        sm_ffree(page);
        view->count = i + 1;
        at = next_page(&reader, at);
    }
    rw_mtf_reader_clear(&reader);
    view->current = count > 0 ? 1 : 0;
    // Leaves the stream at the page that is current, ready for rw_mtf_play_on.
    if (count > 0)
        kw_seek(file, view->pages[0].offset, SEEK_SET);
    return 0;
}

// On success the view is back at page 1, or 0 without pages. On failure the view still belongs to
// the caller, with an empty index and perhaps no stream.
int rw_mtf_rescan(RwmView *view)
{
    if (!view)
        return -1;
    if (view->stream)
        kw_close(view->stream, 0);
    view->stream = kw_disk_open(view->name, 0);
    if (!view->stream) {
        free_page_index(view);
        return -1;
    }
    return rw_mtf_scan(view);
}

void rw_mtf_close_view(RwmView *view)
{
    if (!view)
        return;
    if (view->stream)
        kw_close(view->stream, 0);
    free_page_index(view);
    sm_ffree(view->title);
    sm_ffree(view);
}

int rw_mtf_goto_page(RwmView *view, int mode, int n)
{
    if (!view || !view->stream)
        return -1;
    int target;
    switch (mode) {
    // With 10 pages, n = 0 is the last page and n = 3 is page 7.
    case 1: target = view->count - n; break;
    case 2: target = view->current + n; break;
    default: target = n; break;
    }
    // Asking for the current page does not move the stream, so it may still stand in the middle of
    // that page.
    if (target >= 1 && target <= view->count && target != view->current) {
        kw_clear_error(view->stream);
        kw_seek(view->stream, view->pages[target - 1].offset, SEEK_SET);
        view->current = target;
    }
    return kw_error(view->stream);
}

int rw_mtf_page_info(const RwmView *view, int item)
{
    if (!view || view->count <= 0 || view->current < 1)
        return 0;
    const RwLayout &layout = view->pages[view->current - 1].layout;
    switch (item) {
    case 0: return view->count;
    case 1: return view->current;
    case 2: return layout.orientation;
    case 3: return rw_layout_page_width(&layout);
    case 4: return rw_layout_page_height(&layout);
    case 5: return layout.left;
    case 6: return layout.top;
    case 7: return layout.column_width > 0 ? layout.column_width : 144;
    case 8: return layout.line_height > 0 ? layout.line_height : 240;
    default: return 0;
    }
}

const void *rw_mtf_page_data(const RwmView *view, int what)
{
    if (!view)
        return nullptr;
    // Both pointers lead into the view's own memory and hold only until the next scan, rescan or
    // close.
    if (what == 100)
        return view->count > 0 && view->current >= 1 ? &view->pages[view->current - 1].layout : nullptr;
    if (what == 101)
        return view->title;
    return nullptr;
}
