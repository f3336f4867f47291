// The binary record container (module kwbin): the file header record, typed records with short
// (6-byte) or long (12-byte) big-endian headers, and the end record.
//
// Writing: a record's header is written first with provisional length and count, its body
// follows, and kw_bin_end_record goes back to write the final header. A record that received
// nothing is not rewritten: the position stays at its start so that whatever follows (often the
// end record) overwrites it. A crash while writing leaves a provisional header behind; the file
// then has no end record and readers stop with an error.
//
// Reading: readers walk the records by header and seek over those they do not know, to start +
// length. A length shorter than its own header would make that walk stand still or go
// backwards, so such a header marks the file object with error 5 and every later read fails.
#include "vnt/sm_binfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "vnt/rw_hooks.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_splitter.h"

namespace {

KwServerHook server_hooks[2];

long position_of(KFILE *file) { return kw_seek(file, 0, SEEK_CUR); }

unsigned get16(const unsigned char *bytes) { return (bytes[0] << 8) | bytes[1]; }

void put16(unsigned char *bytes, unsigned value)
{
    bytes[0] = static_cast<unsigned char>(value >> 8);
    bytes[1] = static_cast<unsigned char>(value);
}

bool counts_as_screen(int kind)
{
    switch (kind) {
    case KW_KIND_REPORT:
        return sm_rw_get_ctrl_hook() != nullptr;
    case KW_KIND_SERVER_SCREEN:
        return server_hooks[0] || server_hooks[1];
    case KW_KIND_FRAMESET:
        return sm_splitter_get_hook() != nullptr;
    default:
        return false;
    }
}

} // namespace

extern "C" int kw_bin_read_header(KFILE *file, BinRecordHeader *header)
{
    *header = BinRecordHeader{};
    header->start = position_of(file);
    unsigned char bytes[KW_LONG_HEADER];
    if (header->start < 0 || kw_read(file, bytes, KW_SHORT_HEADER) != KW_SHORT_HEADER)
        return -1;
    header->type = bytes[0];
    header->subtype = bytes[1];
    if (bytes[0] == 'K' && (bytes[1] == 'W' || bytes[1] == 'D')) {
        header->type = KW_REC_FILE_HEADER;
        header->subtype = bytes[1] == 'D' ? 1 : 0;
    }
    header->length = get16(bytes + 2);
    header->count = static_cast<unsigned short>(get16(bytes + 4));
    if (header->length != 0) {
        header->short_form = 1;
        if (header->length < KW_SHORT_HEADER)
            kw_set_error(file, KW_EIO);
        return 0;
    }
    if (kw_read(file, bytes + KW_SHORT_HEADER, KW_SHORT_HEADER) != KW_SHORT_HEADER)
        return -1;
    header->length = static_cast<long>((static_cast<unsigned long>(bytes[6]) << 24) | (bytes[7] << 16) |
                                       (bytes[8] << 8) | bytes[9]);
    if (header->length <= KW_LONG_HEADER)
        kw_set_error(file, KW_EIO);
    return 0;
}

extern "C" int kw_bin_write_header(KFILE *file, const BinRecordHeader *header)
{
    unsigned char bytes[KW_LONG_HEADER] = {};
    if (header->type == KW_REC_FILE_HEADER) {
        bytes[0] = 'K';
        bytes[1] = 'W';
    } else {
        bytes[0] = static_cast<unsigned char>(header->type);
        bytes[1] = static_cast<unsigned char>(header->subtype);
    }
    put16(bytes + 4, header->count);
    long size = KW_SHORT_HEADER;
    if (header->short_form) {
        if (header->length > KW_SHORT_MAX || header->length < 0)
            return -1;
        put16(bytes + 2, static_cast<unsigned>(header->length));
    } else {
        auto length = static_cast<unsigned long>(header->length);
        bytes[6] = static_cast<unsigned char>(length >> 24);
        bytes[7] = static_cast<unsigned char>(length >> 16);
        bytes[8] = static_cast<unsigned char>(length >> 8);
        bytes[9] = static_cast<unsigned char>(length);
        size = KW_LONG_HEADER;
    }
    return kw_write(file, bytes, size) == size ? 0 : -1;
}

extern "C" int kw_bin_read_file_header(KFILE *file, BinFileHeader *header)
{
    *header = BinFileHeader{};
    BinRecordHeader record;
    if (kw_bin_read_header(file, &record) != 0 || record.type != KW_REC_FILE_HEADER ||
        record.length > 256 || kw_error(file))
        return -1;
    const long header_size = record.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
    long body = record.length - header_size;
    if (body > 6)
        body = 6;
    unsigned char bytes[6] = {};
    if (body < 0 || (body > 0 && kw_read(file, bytes, body) != body))
        return -1;
    if (kw_seek(file, record.start + record.length, SEEK_SET) < 0)
        return -1;
    header->version = static_cast<int>(get16(bytes));
    header->kind = bytes[2];
    header->kind_flags = record.subtype == 1 ? 2 : bytes[3];
    if (body > 4)
        header->format = static_cast<int>(get16(bytes + 4));
    return 0;
}

extern "C" int kw_bin_write_file_header(KFILE *file, const BinFileHeader *header)
{
    BinRecordHeader record{};
    record.short_form = 1;
    record.type = KW_REC_FILE_HEADER;
    record.length = KW_LONG_HEADER;
    if (kw_bin_write_header(file, &record) != 0)
        return -1;
    unsigned char bytes[6];
    put16(bytes, static_cast<unsigned>(header->version));
    bytes[2] = header->kind;
    bytes[3] = header->kind_flags;
    put16(bytes + 4, static_cast<unsigned>(header->format));
    return kw_write(file, bytes, 6) == 6 ? 0 : -1;
}

extern "C" int kw_bin_begin_record(KFILE *file, BinRecordHeader *header)
{
    header->start = position_of(file);
    if (header->start < 0)
        return -1;
    return kw_bin_write_header(file, header);
}

extern "C" void kw_bin_count_item(KFILE *, BinRecordHeader *header) { header->count++; }

extern "C" int kw_bin_check_size(KFILE *file, BinRecordHeader *header, long n)
{
    if (!header->short_form)
        return 0;
    long so_far = position_of(file) - header->start;
    if (so_far + n <= KW_SHORT_MAX)
        return 0;
    kw_bin_end_record(file, header);
    header->length = 0;
    header->count = 0;
    kw_bin_begin_record(file, header);
    return 1;
}

extern "C" int kw_bin_end_record(KFILE *file, BinRecordHeader *header)
{
    long end = position_of(file);
    if (end < 0)
        return -1;
    long length = end - header->start;
    if (kw_seek(file, header->start, SEEK_SET) != header->start)
        return -1;
    if (length == (header->short_form ? KW_SHORT_HEADER : KW_LONG_HEADER))
        return 0; // empty: whatever follows overwrites it
    header->length = length;
    if (kw_bin_write_header(file, header) != 0)
        return -1;
    return kw_seek(file, header->start + length, SEEK_SET) == header->start + length ? 0 : -1;
}

extern "C" int kw_bin_write_end(KFILE *file, long position)
{
    if (position != -1 && kw_seek(file, position, SEEK_SET) != position)
        return -1;
    BinRecordHeader end{};
    end.short_form = 1;
    end.type = KW_REC_END;
    end.length = KW_SHORT_HEADER;
    return kw_bin_write_header(file, &end);
}

extern "C" const char *kw_bin_kind_ext(int kind)
{
    switch (kind) {
    case KW_KIND_SCREEN: {
        const char *extension = sm_os_setting(SM_OS_FEXTENSION);
        return extension && *extension ? extension : "scr";
    }
    case KW_KIND_LIBRARY:
        return "lib";
    case KW_KIND_KSL:
        return "ksl";
    case KW_KIND_MENU:
        return "mnu";
    case KW_KIND_REPORT:
        return "rpt";
    case KW_KIND_SERVER_SCREEN:
        return "svr";
    case KW_KIND_TEXT:
        return "asc";
    default:
        return "bin";
    }
}

extern "C" char *kw_bin_tmp_name(char *buffer, size_t size, int kind)
{
    // The extension is part of the name the file is created under, so the name handed back is
    // exactly the file that exists (with the extension convention of the options).
    std::string suffix;
    if (sm_option(F_EXTOPT, SM_OPTION_QUERY) == 0) {
        char *name = fname_make("", nullptr, kw_bin_kind_ext(kind), FN_ADD_EXT);
        suffix = name ? name : "";
        sm_ffree(name);
    }
    return sm_tmpnam_suffix(buffer, size, suffix.c_str());
}

extern "C" int kw_bin_kind_ok(int kind, int wanted)
{
    if (kind == wanted || wanted == KW_KIND_ANY)
        return 1;
    if (wanted == KW_KIND_SCREEN)
        return counts_as_screen(kind) ? 1 : 0;
    if (wanted == KW_KIND_MEMBER) {
        if (kind == KW_KIND_SCREEN || kind == KW_KIND_KSL || kind == KW_KIND_MENU)
            return 0;
        if (kind == KW_KIND_REPORT || kind == KW_KIND_SERVER_SCREEN || kind == KW_KIND_FRAMESET)
            return counts_as_screen(kind) ? 0 : 1;
        return 1;
    }
    return 0;
}

extern "C" long kw_bin_image_length(const void *image, long limit)
{
    const auto *bytes = static_cast<const unsigned char *>(image);
    long at = 0;
    for (bool first = true;; first = false) {
        if (at + KW_LONG_HEADER > limit)
            return limit;
        const unsigned char *header = bytes + at;
        long length = static_cast<long>(get16(header + 2));
        if (length == 0)
            length = static_cast<long>((static_cast<unsigned long>(header[6]) << 24) |
                                       (header[7] << 16) | (header[8] << 8) | header[9]);
        if (length < KW_SHORT_HEADER)
            return at + KW_SHORT_HEADER; // damaged: the reader reports it
        if (!first && header[0] == KW_REC_END)
            return at + length;
        if (length > limit - at)
            return limit;
        at += length;
    }
}

extern "C" KwServerHook kw_bin_server_hook(int slot, KwServerHook hook)
{
    if (slot < 0 || slot > 1)
        return nullptr;
    KwServerHook previous = server_hooks[slot];
    server_hooks[slot] = hook;
    return previous;
}
