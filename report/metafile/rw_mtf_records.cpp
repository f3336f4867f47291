// The metafile's records as the "rwmetafile" driver writes them. Every record is built whole in
// memory and then written, so that its length is known before it goes out and a payload can be
// kept within the 32,767 bytes a reader takes as a positive length: a longer text is cut, web
// entries that no longer fit are dropped, and the user is warned once a file. A picture's pixels
// are written once per file under its name; later uses of the name point back at them.
#include "report/metafile/rw_metafile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "report/device/rw_device_status.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

// Each writing function here assembles a payload in a string with le16 and le32, least significant
// byte first, and hands it to put_record, which sends a four-byte head and then the payload.
// Pixels and copied file bytes follow their record outside its counted length, so their size does
// not meet the 16-bit limit. The writer carries state between calls: the failed flag, which
// put_record clears and which stops further output once set, the sorted picture table, and
// next_word. rw_mtf_write_page sets next_word and rw_mtf_patch_next uses it, so a page has to be
// written before it can be patched.
constexpr unsigned kGuiWriteBitmap = 5;
constexpr int kFontNameMax = 255;
constexpr int kFileBlock = 4096;


// Keeps only the low 16 bits, so a value that may be larger has to go through fit16 or be bounded
// first. 300 is 0x012C and goes out as 2C 01.
void le16(std::string &out, long value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void le32(std::string &out, long value)
{
    // The unsigned conversion makes the shifts well defined for negative values and drops what
    // lies above 32 bits where long is wider.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((bits >> (8 * i)) & 0xff);
}

// The value a 16-bit field can carry.
long fit16(long value) { return std::clamp(value, -32768L, 32767L); }

int put(RwmWriter *writer, const void *bytes, long length)
{
    // A failure is sticky: later calls write nothing and return the same flag, so a run of puts
    // needs checking only at its end. A length of zero counts as success, which is how an empty
    // record ends up as a head alone.
    if (writer->failed || length <= 0)
        return writer->failed;
    if (kw_write(writer->stream, bytes, length) != length)
        writer->failed = 1;
    return writer->failed;
}

int put(RwmWriter *writer, const std::string &bytes) { return put(writer, bytes.data(), static_cast<long>(bytes.size())); }

// Writes {type, length, payload}; the payload was kept within its bound by the caller.
int put_record(RwmWriter *writer, int type, const std::string &payload)
{
    // Each record starts with a clear flag, so an earlier failure does not block this one. Data
    // that follows the record shares the flag set here.
    writer->failed = 0;
    std::string head;
    le16(head, type);
    le16(head, static_cast<long>(payload.size()));
    // The result can be ignored, because after a failed head the next put does nothing and returns
    // the failure.
    put(writer, head);
    return put(writer, payload);
}

void warn_cut(RwmWriter *writer)
{
    if (writer->cut_warned)
        return;
    writer->cut_warned = 1;
    rw_error(RW_WARN_TRUNCATING);
}

// Appends 28 bytes: four for the position, eight for the four 16-bit fields and sixteen for the
// box. The 16-bit fields are clamped rather than wrapped, so 40000 is stored as 32767 and not as a
// negative number.
void item_header(std::string &out, const RwItem *item, int position)
{
    le32(out, position);
    le16(out, fit16(item->column_unit));
    le16(out, fit16(item->line_unit));
    le16(out, fit16(item->offset));
    le16(out, fit16(item->alignment));
    le32(out, item->x);
    le32(out, item->y);
    le32(out, item->width);
    le32(out, item->height);
}

// A name or text cut to what the record has room for.
std::string bounded(RwmWriter *writer, const char *text, long length, long room)
{
    if (!text || length <= 0)
        return std::string();
    if (length > room) {
        warn_cut(writer);
        // A room below zero gives an empty text instead of a huge unsigned length.
        length = std::max(room, 0L);
    }
    return std::string(text, static_cast<std::size_t>(length));
}

long text_length(const char *text) { return text ? static_cast<long>(std::strlen(text)) : 0; }

int text_record(RwmWriter *writer, const RwItem *item, int position)
{
    const auto *content = static_cast<const RwTextContent *>(item->content);
    // The font is cut first because the text may use only what the font leaves over.
    const std::string font = bounded(writer, content->font, text_length(content->font), kFontNameMax);
    // The 10 bytes are the two length words, four bytes of style and two of size. Adding a field
    // to this record means raising that number.
    const long room = kRwmPayloadMax - kRwmItemHeader - 10 - static_cast<long>(font.size());
    // The length comes from the item and not from a terminator; a negative one counts as an empty
    // text.
    const std::string text = bounded(writer, content->text, std::max(item->length, 0), room);
    std::string payload;
    item_header(payload, item, position);
    le16(payload, static_cast<long>(text.size()));
    payload += text;
    le16(payload, static_cast<long>(font.size()));
    payload += font;
    le32(payload, static_cast<long>(content->style));
    le16(payload, fit16(content->size));
    return put_record(writer, RWM_TEXT, payload);
}

int line_record(RwmWriter *writer, const RwItem *item, int position)
{
    const auto *content = static_cast<const RwLineContent *>(item->content);
    std::string payload;
    item_header(payload, item, position);
    le16(payload, fit16(content->kind));
    le16(payload, fit16(content->second));
    return put_record(writer, RWM_LINE, payload);
}

// Whether the picture's numbers fit the data block's 16-bit fields and describe its bytes.
bool writable(const RwImage *image)
{
    if (!image || image->width <= 0 || image->rows <= 0 || image->width > 32767 || image->rows > 32767 ||
        image->bytes_per_row > 32767 || image->palette_entries < 0 || image->palette_entries > 256)
        return false;
    if (image->bits_per_pixel != 1 && image->bits_per_pixel != 4 && image->bits_per_pixel != 8 &&
        image->bits_per_pixel != 24)
        return false;
    // A platform picture is written by the GUI hook, so its pixels and palette are not looked at
    // here; without a hook it cannot be written.
    if (image->flags & RW_IMAGE_PLATFORM)
        return rw_mw_gui_hook != nullptr;
    // A row must hold its bits rounded up to whole bytes: 10 pixels at 1 bit need (10 + 7) / 8 = 2
    // bytes, and 5 pixels at 24 bits need 127 / 8 = 15. Longer, padded rows pass.
    return image->pixels && image->bytes_per_row >= (static_cast<long>(image->width) * image->bits_per_pixel + 7) / 8 &&
           (image->palette_entries == 0 || image->palette);
}

// The data block of a picture. One that cannot be written (none, or numbers the block cannot
// hold) is a block of zero dimensions, which every reader takes as no picture.
int data_block(RwmWriter *writer, RwImageContent *content)
{
    const RwImage *image = content->image;
    const bool whole = writable(image);
    std::string block;
    le16(block, whole ? image->bytes_per_row : 0);
    le16(block, whole ? image->width : 0);
    le16(block, whole ? image->rows : 0);
    le16(block, whole ? image->palette_entries : 0);
    le16(block, whole ? image->bits_per_pixel : 0);
    // The ten-byte block head goes out in either case, so the offset in the image record always
    // has a block head to point at; a picture that is not writable ends there without an error.
    if (put(writer, block) || !whole)
        return writer->failed;
    if (image->flags & RW_IMAGE_PLATFORM) {
        // The hook gets the same stream and continues right after the block head. Any result other
        // than 0 counts as a failed write.
        RwImageStream record{writer->stream, content};
        if (rw_mw_gui_hook(kGuiWriteBitmap, 0, &record) != 0)
            writer->failed = 1;
        return writer->failed;
    }
    std::string palette;
    for (int i = 0; i < image->palette_entries; i++) {
        // Palette entries are four bytes apart in memory. Three are copied and the fourth is
        // written as zero, whatever it held.
        palette.append(reinterpret_cast<const char *>(image->palette + static_cast<long>(i) * 4), 3);
        palette += '\0';
    }
    put(writer, palette);
    return put(writer, image->pixels, static_cast<long>(image->rows) * image->bytes_per_row);
}

int image_record(RwmWriter *writer, const RwItem *item, int position)
{
    auto *content = static_cast<RwImageContent *>(item->content);
    const std::string name =
        bounded(writer, content->name, text_length(content->name), kRwmPayloadMax - kRwmItemHeader - 6);
    std::string payload;
    item_header(payload, item, position);
    le16(payload, static_cast<long>(name.size()));
    payload += name;
    // The position must be read before the record goes out, since the offset of the block is
    // worked out from it.
    const long start = kw_seek(writer->stream, 0, SEEK_CUR);
    // A new name's block follows the record at once, where its offset points.
    const long block = start + 4 + static_cast<long>(payload.size()) + 4;
    // The four bytes added last in block are for this offset field, which is not in the payload
    // yet. With start 1000 and the name "logo" the payload is 28 + 2 + 4 = 34 bytes, so the block
    // is at 1000 + 4 + 34 + 4 = 1042, just where the record ends.
    const long known = rw_mtf_image_offset(writer, name.c_str());
    le32(payload, known >= 0 ? known : block);
    if (start < 0 || put_record(writer, RWM_IMAGE, payload))
        return 1;
    if (known >= 0)
        return 0;
    // The result is not needed: if memory ran out, a later use of the name finds no entry and
    // writes its own block.
    rw_mtf_image_remember(writer, name.c_str(), block);
    return data_block(writer, content);
}

int file_record(RwmWriter *writer, const RwItem *item, int position)
{
    auto *content = static_cast<RwFileContent *>(item->content);
    const std::string name =
        bounded(writer, content->name, text_length(content->name), kRwmPayloadMax - kRwmItemHeader - 6);
    std::string payload;
    item_header(payload, item, position);
    le16(payload, static_cast<long>(name.size()));
    payload += name;
    const long count_at = kw_seek(writer->stream, 0, SEEK_CUR) + 4 + static_cast<long>(payload.size());
    // Holds the place of the byte count, which is known only after the copy; count_at is the file
    // position of these four bytes.
    le32(payload, 0);
    if (put_record(writer, RWM_FILE, payload))
        return 1;
    // The count goes in once the bytes are there; a file that cannot be read leaves 0.
    std::FILE *from = content->name ? sm_fopen(content->name, SM_FM_RB) : nullptr;
    if (!from)
        return 0;
    long copied = 0;
    char bytes[kFileBlock];
    // A 10,000-byte file comes in as 4096, 4096 and 1808 bytes. The failed flag is tested before
    // each read, so the copy stops at the first write that fails.
    for (std::size_t got; !writer->failed && (got = std::fread(bytes, 1, sizeof bytes, from)) > 0;) {
        put(writer, bytes, static_cast<long>(got));
        copied += static_cast<long>(got);
    }
    sm_fclose(from);
    std::remove(content->name);
    if (writer->failed || copied == 0)
        return writer->failed;
    std::string count;
    le32(count, copied);
    // The end is remembered so that the stream can return there after the count is filled in;
    // otherwise the next record would overwrite the copied bytes.
    const long end = kw_seek(writer->stream, 0, SEEK_CUR);
    if (kw_seek(writer->stream, count_at, SEEK_SET) != count_at || put(writer, count) ||
        kw_seek(writer->stream, end, SEEK_SET) != end)
        writer->failed = 1;
    return writer->failed;
}

} // namespace

// A binary search that relies on rw_mtf_image_remember keeping the entries in strcmp order. An
// unknown name gives -1, which no real offset can be.
long rw_mtf_image_offset(const RwmWriter *writer, const char *name)
{
    const RwmImageEntry *begin = writer->images;
    const RwmImageEntry *end = begin + writer->image_count;
    const RwmImageEntry *found = std::lower_bound(
        begin, end, name, [](const RwmImageEntry &entry, const char *key) { return std::strcmp(entry.name, key) < 0; });
    return found != end && std::strcmp(found->name, name) == 0 ? found->offset : -1;
}

int rw_mtf_image_remember(RwmWriter *writer, const char *name, long offset)
{
    if (writer->image_count == writer->image_capacity) {
        // Capacity goes 1, 2, 4, 8 and so on. The old array is released only after its entries
        // have moved, so running out of memory leaves the table as it was.
        const int capacity = writer->image_capacity ? writer->image_capacity * 2 : 1;
        auto *grown = static_cast<RwmImageEntry *>(rw_alloc(static_cast<long>(capacity) * sizeof(RwmImageEntry)));
        if (!grown)
            return -1;
        if (writer->image_count)
            std::memcpy(grown, writer->images, static_cast<std::size_t>(writer->image_count) * sizeof(RwmImageEntry));
        sm_ffree(writer->images);
        writer->images = grown;
        writer->image_capacity = capacity;
    }
    // The table owns this copy of the name, and it is freed together with the writer.
    char *copy = rw_strndup(name, -1);
    if (!copy)
        return -1;
    RwmImageEntry *begin = writer->images;
    RwmImageEntry *end = begin + writer->image_count;
    // This is the place that keeps the order the search needs. The growth step above ensures room
    // for the one entry the move shifts up.
    RwmImageEntry *at = std::lower_bound(
        begin, end, name, [](const RwmImageEntry &entry, const char *key) { return std::strcmp(entry.name, key) < 0; });
    std::memmove(at + 1, at, static_cast<std::size_t>(end - at) * sizeof(RwmImageEntry));
    *at = RwmImageEntry{copy, offset};
    writer->image_count++;
    return 0;
}

int rw_mtf_write_header(RwmWriter *writer, const char *title)
{
    if (!title || !*title)
        title = "Untitled";
    // One byte is held back for the terminator, which counts as part of the payload.
    std::string payload = bounded(writer, title, text_length(title), kRwmPayloadMax - 1);
    payload += '\0';
    return put_record(writer, RWM_HEADER, payload);
}

int rw_mtf_write_page(RwmWriter *writer, const RwLayout *layout)
{
    std::string payload;
    // The link to the next page comes first in the payload, so it lies just behind the four-byte
    // head, at start + 4. It stays 0 until rw_mtf_patch_next fills it in.
    le32(payload, 0);
    le16(payload, layout->unit_flags);
    le16(payload, layout->orientation);
    le32(payload, layout->paper_width);
    le32(payload, layout->paper_height);
    le32(payload, layout->left);
    le32(payload, layout->right);
    le32(payload, layout->top);
    le32(payload, layout->bottom);
    le16(payload, fit16(layout->column_width));
    le16(payload, fit16(layout->line_height));
    const long start = kw_seek(writer->stream, 0, SEEK_CUR);
    if (start < 0 || put_record(writer, RWM_PAGE, payload))
        return 1;
    writer->next_word = start + 4;
    return 0;
}

int rw_mtf_write_empty(RwmWriter *writer, int type) { return put_record(writer, type, std::string()); }

// The flags are tried in this order and the first match decides the record. An item without
// content, or with none of these flags, writes nothing and still succeeds.
int rw_mtf_write_item(RwmWriter *writer, const RwItem *item, int position)
{
    if (!item->content)
        return 0;
    if (item->flags & RW_ITEM_LINE)
        return line_record(writer, item, position);
    if (item->flags & RW_ITEM_TEXT)
        return text_record(writer, item, position);
    if (item->flags & RW_ITEM_IMAGE)
        return image_record(writer, item, position);
    if (item->flags & RW_ITEM_FILE)
        return file_record(writer, item, position);
    return 0;
}

int rw_mtf_write_webdata(RwmWriter *writer, const RwWebData *webdata)
{
    if (!webdata || (!webdata->plain && !webdata->keyed))
        return 0;
    // The entries go to a memory stream first, because their total length must be known, and
    // perhaps reduced, before the record head is written.
    KFILE *memory = kw_mem_new();
    if (!memory)
        return 1;
    const long written = rw_webdata_write(memory, webdata);
    std::string entries(static_cast<std::size_t>(std::max(written, 0L)), '\0');
    kw_seek(memory, 0, SEEK_SET);
    if (written > 0)
        kw_read(memory, entries.data(), written);
    kw_close(memory, 0);
    // Whole entries only, as many as the payload holds.
    std::size_t kept = 0;
    while (kept + 4 <= entries.size()) {
        // Bytes 2 and 3 of an entry hold its data length, low byte first, after which the data
        // follows. Entries with 10 and 20 bytes of data move kept from 0 to 14 and then to 38. The
        // first entry that does not fit ends the loop, even if a shorter one comes later.
        const std::size_t length = static_cast<unsigned char>(entries[kept + 2]) |
                                   (static_cast<std::size_t>(static_cast<unsigned char>(entries[kept + 3])) << 8);
        if (kept + 4 + length > static_cast<std::size_t>(kRwmPayloadMax))
            break;
        kept += 4 + length;
    }
    if (kept < entries.size()) {
        warn_cut(writer);
        entries.resize(kept);
    }
    return put_record(writer, RWM_WEBDATA, entries);
}

int rw_mtf_patch_next(RwmWriter *writer)
{
    // Zero means that no page has been written; a real position is at least 4, as it lies behind a
    // record head.
    if (!writer->next_word)
        return 0;
    writer->failed = 0;
    // The current end of the file becomes the link, so this has to run after everything belonging
    // to the page is written and before the next page starts. The stream is then put back at the
    // end for further records.
    const long end = kw_seek(writer->stream, 0, SEEK_END);
    std::string next;
    le32(next, end);
    if (end < 0 || kw_seek(writer->stream, writer->next_word, SEEK_SET) != writer->next_word || put(writer, next) ||
        kw_seek(writer->stream, end, SEEK_SET) != end)
        writer->failed = 1;
    return writer->failed;
}
