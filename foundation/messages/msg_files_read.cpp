// Reading message files (file kind 5): finding a class's record and reading it whole (loaded
// form) or one text at a time (classes kept on disk).
//
// A class record is {count n, n big-endian 16-bit offsets, text area}; offset i locates text i
// in the text area and the text runs to offset i+1 (the last one to the end of the record).
// Everything read from the file is checked against its record before use: the offsets must
// fit the record, rise from one text to the next and stay inside the text area, and every
// non-empty text must end with a NUL inside its own span. A record that breaks any of these is
// damaged and reading fails with -5; nothing is read past the record.
#include <cstring>
#include <vector>

#include "foundation/messages/msg_files.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kNoRecord = -3;
constexpr int kNotMessageFile = -4;
constexpr int kReadError = -5;
constexpr int kNoMemory = -6;
constexpr int kBadVersion = -7;

bool read_exact(KFILE *file, void *buffer, long n)
{
    return n == 0 || kw_read(file, buffer, n) == n;
}

unsigned get16(const unsigned char *bytes) { return (bytes[0] << 8) | bytes[1]; }

long header_size(const BinRecordHeader &header)
{
    return header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
}

// The span [start, end) of text i inside a text area of `area` bytes, or false when the offsets
// do not describe a sound record.
bool text_span(const unsigned char *offsets, unsigned count, unsigned i, long area, long &start,
               long &end)
{
    start = get16(offsets + 2 * i);
    end = i + 1 < count ? static_cast<long>(get16(offsets + 2 * (i + 1))) : area;
    return start <= end && end <= area;
}

// The body of a class record after its header: length and count, checked.
bool body_fits(const BinRecordHeader &header, long &body, long &area)
{
    body = header.length - header_size(header);
    // The format keeps a class in one short record, so a longer one is not a message record.
    if (header.length > KW_SHORT_MAX || body < 2L * header.count)
        return false;
    area = body - 2L * header.count;
    return true;
}

// Positions the file after the header of the record with the prefix letters; 0, or the code.
int find_record(KFILE *file, const unsigned char prefix[2], BinRecordHeader &found)
{
    if (kw_seek(file, 0, SEEK_SET) != 0)
        return kNotMessageFile;
    BinFileHeader file_header;
    if (kw_bin_read_file_header(file, &file_header) != 0 || file_header.kind != KW_KIND_MESSAGES)
        return kNotMessageFile;
    int major = (file_header.version >> 8) & 0xff;
    if (major < 5 || major > 7)
        return kBadVersion;
    for (;;) {
        BinRecordHeader header;
        if (kw_bin_read_header(file, &header) != 0 || kw_error(file))
            return kReadError;
        if (header.type == KW_REC_END)
            return kNoRecord;
        if (header.type == prefix[0] && header.subtype == prefix[1]) {
            found = header;
            return 0;
        }
        if (kw_seek(file, header.start + header.length, SEEK_SET) != header.start + header.length)
            return kReadError;
    }
}

} // namespace

int msg_read_class_record(KFILE *file, MsgClass *cls)
{
    BinRecordHeader header;
    int status = find_record(file, cls->prefix, header);
    if (status != 0)
        return status;
    long body = 0;
    long area = 0;
    if (!body_fits(header, body, area))
        return kReadError;
    if (kw_size(file) >= 0 && header.start + header.length > kw_size(file))
        return kReadError;
    cls->count = header.count;
    if (cls->on_disk) {
        cls->record_start = header.start;
        return 0;
    }

    std::vector<unsigned char> offsets(2 * static_cast<size_t>(header.count));
    if (!read_exact(file, offsets.data(), static_cast<long>(offsets.size())))
        return kReadError;
    // One block holds the text area and a final NUL, so every text pointer ends inside it.
    auto *block = static_cast<char *>(sm_fmalloc(static_cast<size_t>(area) + 1));
    auto *texts = static_cast<const char **>(
        sm_zalloc((header.count ? header.count : 1) * sizeof(const char *)));
    if (!block || !texts) {
        sm_ffree(block);
        sm_ffree(texts);
        return kNoMemory;
    }
    block[area] = '\0';
    bool sound = read_exact(file, block, area);
    for (unsigned i = 0; sound && i < header.count; i++) {
        long start = 0;
        long end = 0;
        if (!text_span(offsets.data(), header.count, i, area, start, end)) {
            sound = false;
        } else if (end > start) {
            if (!std::memchr(block + start, '\0', static_cast<size_t>(end - start)))
                sound = false; // a text must end inside its own span
            else if (block[start])
                texts[i] = block + start;
        }
    }
    if (!sound) {
        sm_ffree(block);
        sm_ffree(texts);
        return kReadError;
    }
    cls->block = block;
    cls->texts = texts;
    return 0;
}

int msg_read_disk_text(KFILE *file, long record_start, unsigned index, std::string &out)
{
    kw_clear_error(file);
    if (kw_seek(file, record_start, SEEK_SET) != record_start)
        return -1;
    BinRecordHeader header;
    if (kw_bin_read_header(file, &header) != 0 || kw_error(file))
        return -1;
    long body = 0;
    long area = 0;
    if (!body_fits(header, body, area))
        return -1;
    if (index >= header.count)
        return 1;
    std::vector<unsigned char> offsets(2 * static_cast<size_t>(header.count));
    if (!read_exact(file, offsets.data(), static_cast<long>(offsets.size())))
        return -1;
    long start = 0;
    long end = 0;
    if (!text_span(offsets.data(), header.count, index, area, start, end))
        return -1;
    if (start == end)
        return 1;
    // The file stands at the start of the text area after the offsets.
    std::vector<char> text(static_cast<size_t>(end - start));
    if (kw_seek(file, start, SEEK_CUR) < 0 || !read_exact(file, text.data(), end - start))
        return -1;
    const void *terminator = std::memchr(text.data(), '\0', text.size());
    if (!terminator)
        return -1;
    out.assign(text.data(), static_cast<size_t>(static_cast<const char *>(terminator) - text.data()));
    return out.empty() ? 1 : 0;
}
