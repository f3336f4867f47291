// Opening a format-6 library and reading its directory (module kwlib6).
//
// Format 6 is only read. The directory is read once, when the library opens, and never again:
// nothing in this runtime writes such a file. Every value taken from the file is checked before
// it is used, and any that does not fit is damage (error 4) that fails the open, never a stopped
// program or a member that reads outside its place:
// - every record lies inside the file and is at least as long as its header;
// - the records of the indexed layout come in their order and form; its index, kind table and
//   name pool hold what the index's item count promises, and every name ends inside the pool;
// - a member's size is never negative (a 5.x size with its top bit set, or a 6.01 size whose
//   high part does not make up for a negative low part, is damage) and its content lies inside
//   the data area;
// - a member name is not empty, holds no NUL and is not longer than KLIB_NAME_MAX;
// - in the directory layout every member entry is followed by its content record.
// When two members carry the same name, the first one in the file wins.
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/library/lib6_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_date.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib6"

namespace lib6 {

namespace {

// Record types
constexpr int REC_NAME_POOL = 10;
constexpr int REC_INDEX = 11;
constexpr int REC_DATA = 20;
constexpr int REC_KINDS = 30;
constexpr int REC_ENTRY = 40;
constexpr int REC_CONTENT = 41;
constexpr int REC_CM = 42;

constexpr long INDEX_ENTRY = 8;
constexpr long KINDS_ENTRY = 4;
constexpr long ENTRY_FIXED = 50; // directory entry before the member name
constexpr int UNDETERMINED = -1;

unsigned long get16(const unsigned char *p) { return (static_cast<unsigned long>(p[0]) << 8) | p[1]; }
unsigned long get32(const unsigned char *p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// Subtypes 1 and 2 of records 40 and 42 mark space that holds no member.
bool is_space(int subtype) { return subtype == 1 || subtype == 2; }

struct Record {
    long start = 0;
    bool short_form = true;
    int type = 0;
    int subtype = 0;
    unsigned count = 0;
    long length = 0;
    long header = 0;
    long payload() const { return start + header; }
    long payload_length() const { return length - header; }
    long end() const { return start + length; }
};

bool damaged(Lib6 *l)
{
    LIB_FAIL(l, KLIB_ERR_FORMAT);
    return false;
}

// The record header at a position. A header that is not there in full, a length shorter than
// the header itself, or a record running past the end of the file is damage.
bool read_record(Lib6 *l, long at, Record &record)
{
    record = Record{};
    record.start = at;
    unsigned char bytes[KW_LONG_HEADER];
    if (at < 0 || KW_SHORT_HEADER > l->file_size - at)
        return damaged(l);
    if (read_at(l, at, bytes, KW_SHORT_HEADER) != 0)
        return false;
    record.type = bytes[0];
    record.subtype = bytes[1];
    record.count = static_cast<unsigned>(get16(bytes + 4));
    const long short_length = static_cast<long>(get16(bytes + 2));
    if (short_length != 0) {
        record.length = short_length;
        record.header = KW_SHORT_HEADER;
    } else {
        if (KW_LONG_HEADER > l->file_size - at ||
            read_at(l, at + KW_SHORT_HEADER, bytes + KW_SHORT_HEADER, KW_SHORT_HEADER) != 0)
            return l->error.code ? false : damaged(l);
        record.short_form = false;
        record.header = KW_LONG_HEADER;
        const unsigned long length = get32(bytes + 6);
        if (length > static_cast<unsigned long>(LONG_MAX))
            return damaged(l);
        record.length = static_cast<long>(length);
    }
    if (record.length < record.header || record.length > l->file_size - at)
        return damaged(l);
    return true;
}

// The next record of the indexed layout: it must be of this type and form.
bool expect(Lib6 *l, long at, int type, bool short_form, Record &record)
{
    if (!read_record(l, at, record))
        return false;
    if (record.type != type || record.short_form != short_form)
        return damaged(l);
    return true;
}

bool read_payload(Lib6 *l, const Record &record, std::vector<unsigned char> &bytes)
{
    try {
        bytes.assign(static_cast<size_t>(record.payload_length()), 0);
    } catch (const std::bad_alloc &) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return false;
    }
    return bytes.empty() || read_at(l, record.payload(), bytes.data(), record.payload_length()) == 0;
}

// A stamp's time from its 16-byte date text; the current time when the text is no date.
long stamp_time(const unsigned char *field)
{
    char text[17];
    std::memcpy(text, field, 16);
    text[16] = '\0';
    for (const char *format : {"n%4y%0m%0d %0h%0M%0s", "n%2y/%0m/%0d@ %0h:%0M"}) {
        if (sm_date_parse(format, text) != 0 || sm_date_validate() != 0 || sm_time_validate() != 0)
            continue;
        const SmDateTime &value = *sm_date_state();
        std::tm broken{};
        broken.tm_year = value.year;
        broken.tm_mon = value.mon;
        broken.tm_mday = value.mday;
        broken.tm_hour = value.hour == SM_DATE_UNSET ? 0 : value.hour;
        broken.tm_min = value.min == SM_DATE_UNSET ? 0 : value.min;
        broken.tm_sec = value.sec == SM_DATE_UNSET ? 0 : value.sec;
        broken.tm_isdst = -1;
        const std::time_t time = std::mktime(&broken);
        if (time != static_cast<std::time_t>(-1))
            return static_cast<long>(time);
    }
    return lib_now();
}

// A stamp from a 9-byte NUL-padded user name (the 9th byte is ignored) and a date text.
void read_stamp(LibOwnerStamp *stamp, const unsigned char *name_field, const unsigned char *date_field)
{
    char name[9];
    std::memcpy(name, name_field, 8);
    name[8] = '\0';
    kw_lib_owner_set(stamp, name, name[0] ? stamp_time(date_field) : 0);
}

bool fits_int(long value) { return value >= 0 && value <= INT_MAX; }

// Makes a member record; null with error 4 for a name the library cannot hold, 5 without memory.
LibMember *new_member(Lib6 *l, const unsigned char *name, long name_length, int kind, long size, long entry_at,
                      long content_at)
{
    if (name_length <= 0 || name_length > KLIB_NAME_MAX || std::memchr(name, '\0', static_cast<size_t>(name_length)) ||
        !fits_int(entry_at) || !fits_int(content_at)) {
        damaged(l);
        return nullptr;
    }
    auto *member = static_cast<LibMember *>(sm_zalloc(sizeof(LibMember)));
    char *copy = member ? sm_strndup(reinterpret_cast<const char *>(name), static_cast<size_t>(name_length) + 1) : nullptr;
    if (!copy) {
        sm_ffree(member);
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return nullptr;
    }
    member->kind = kind;
    member->name = copy;
    member->size = size;
    member->flags = LM_FULL_NAME;
    member->info_slot = static_cast<int>(entry_at);
    member->unit_slot = static_cast<int>(content_at);
    member->name_length = static_cast<int>(name_length);
    member->replacement_slot = 0xFFFF; // no replacement is ever written
    return member;
}

// Adds a member unless one of its name (exact comparison) came first; the record is freed when
// it is dropped or cannot be added.
bool add_member(Lib6 *l, LibMember *member, std::unordered_set<std::string> &names)
{
    try {
        if (!names.insert(member->name).second) {
            kw_lib_member_free(member);
            return true;
        }
    } catch (const std::bad_alloc &) {
        kw_lib_member_free(member);
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return false;
    }
    if (sm_vec_insert_ptr(l->members, member, l->members->size) != 0) {
        kw_lib_member_free(member);
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return false;
    }
    if (member->reserved.name[0])
        l->reserved_count++;
    return true;
}

LibMember *member_at(Lib6 *l, unsigned int index) { return static_cast<LibMember **>(l->members->data)[index]; }

// Members of undetermined kind take the kind of the file header their content starts with.
bool resolve_kinds(Lib6 *l)
{
    for (unsigned int i = 0; i < l->members->size; i++) {
        LibMember *member = member_at(l, i);
        if (member->kind != UNDETERMINED)
            continue;
        unsigned char first[LIB_KIND_PROBE] = {};
        const long n = member->size < LIB_KIND_PROBE ? member->size : LIB_KIND_PROBE;
        if (n > 0 && read_at(l, member->unit_slot, first, n) != 0)
            return false;
        member->kind = lib_content_kind(first, n);
    }
    return true;
}

int load_indexed(Lib6 *l, bool with_kinds)
{
    Record pool, index, data, kinds, end;
    long at = l->header_end;
    if (!expect(l, at, REC_NAME_POOL, true, pool) || !expect(l, pool.end(), REC_INDEX, true, index) ||
        !expect(l, index.end(), REC_DATA, false, data))
        return -1;
    at = data.end();
    if (with_kinds) {
        if (!expect(l, at, REC_KINDS, true, kinds))
            return -1;
        at = kinds.end();
    }
    if (!expect(l, at, KW_REC_END, true, end))
        return -1;

    const long count = index.count;
    if (count * INDEX_ENTRY > index.payload_length() || (with_kinds && count * KINDS_ENTRY > kinds.payload_length())) {
        damaged(l);
        return -1;
    }
    std::vector<unsigned char> names, entries, kind_entries;
    if (!read_payload(l, pool, names) || !read_payload(l, index, entries) ||
        (with_kinds && !read_payload(l, kinds, kind_entries)))
        return -1;

    l->counters[CONTENT] = data.payload_length();
    l->counters[DIRECTORY] = pool.payload_length() + index.payload_length() + (with_kinds ? kinds.payload_length() : 0);
    l->counters[OVERHEAD] = l->header_end + pool.header + index.header + data.header + (with_kinds ? kinds.header : 0) +
                            end.length;

    std::unordered_set<std::string> seen;
    const unsigned long data_length = static_cast<unsigned long>(data.payload_length());
    for (long i = 0; i < count; i++) {
        const unsigned char *entry = entries.data() + i * INDEX_ENTRY;
        const unsigned long name_offset = get16(entry);
        const unsigned long data_offset = get32(entry + 2);
        const unsigned long size_field = get16(entry + 6);
        if (name_offset >= names.size()) {
            damaged(l);
            return -1;
        }
        const unsigned char *name = names.data() + name_offset;
        const void *name_end = std::memchr(name, '\0', names.size() - name_offset);
        if (!name_end) {
            damaged(l);
            return -1;
        }
        // The size is a signed 16-bit value. Without record 30 nothing can add to it, so a
        // top bit set can only mean damage; with it, the high part must make up for the sign.
        long size = static_cast<long>(static_cast<short>(static_cast<unsigned short>(size_field)));
        int kind = UNDETERMINED;
        if (with_kinds) {
            const unsigned char *kind_entry = kind_entries.data() + i * KINDS_ENTRY;
            const unsigned long kind_field = get16(kind_entry);
            size += 65536L * static_cast<long>(get16(kind_entry + 2));
            if (kind_field != 0xFFFF) {
                if (kind_field > 255) {
                    damaged(l);
                    return -1;
                }
                kind = static_cast<int>(kind_field);
            }
        }
        if (size < 0 || data_offset > data_length || static_cast<unsigned long>(size) > data_length - data_offset) {
            damaged(l);
            return -1;
        }
        const long name_length = static_cast<const unsigned char *>(name_end) - name;
        LibMember *member = new_member(l, name, name_length, kind, size, index.payload() + i * INDEX_ENTRY,
                                       data.payload() + static_cast<long>(data_offset));
        if (!member || !add_member(l, member, seen))
            return -1;
    }
    if (!resolve_kinds(l))
        return -1;
    l->end_position = end.start;
    return 0;
}

// One member of the directory layout: its entry (record 40) and the content record after it.
bool load_entry(Lib6 *l, const Record &entry, Record &content, std::unordered_set<std::string> &seen)
{
    if (entry.payload_length() <= ENTRY_FIXED)
        return damaged(l); // no room for a name
    std::vector<unsigned char> payload;
    if (!read_payload(l, entry, payload) || !read_record(l, entry.end(), content))
        return false;
    if (content.type != REC_CONTENT || content.short_form)
        return damaged(l);
    l->counters[OVERHEAD] += entry.length + content.header;
    l->counters[CONTENT] += content.payload_length();
    LibMember *member = new_member(l, payload.data() + ENTRY_FIXED, entry.payload_length() - ENTRY_FIXED, content.subtype,
                                   content.payload_length(), entry.start, content.payload());
    if (!member)
        return false;
    read_stamp(&member->reserved, payload.data(), payload.data() + 9);
    read_stamp(&member->updated, payload.data() + 25, payload.data() + 34);
    return add_member(l, member, seen);
}

int load_directory(Lib6 *l)
{
    std::unordered_set<std::string> seen;
    l->counters[OVERHEAD] = l->header_end;
    // Every record is at least as long as its header, so the walk always moves forward.
    for (long at = l->header_end;;) {
        Record record;
        if (!read_record(l, at, record))
            return -1;
        switch (record.type) {
        case REC_ENTRY: {
            if (!record.short_form) {
                damaged(l);
                return -1;
            }
            Record content;
            if (is_space(record.subtype)) {
                if (!read_record(l, record.end(), content))
                    return -1;
                if (content.type != REC_CONTENT || content.short_form) {
                    damaged(l);
                    return -1;
                }
                l->counters[NO_MEMBER] += record.length + content.length;
            } else if (!load_entry(l, record, content, seen)) {
                return -1;
            }
            at = content.end();
            continue;
        }
        case REC_CM:
            if (is_space(record.subtype)) {
                l->counters[NO_MEMBER] += record.length;
            } else {
                l->cm_position = record.start; // the last one counts
                l->cm_text_at = record.payload();
                l->cm_text_length = record.payload_length();
                l->counters[OVERHEAD] += record.header;
                l->counters[CONTENT] += record.payload_length();
            }
            at = record.end();
            continue;
        case KW_REC_END:
            l->counters[OVERHEAD] += record.length;
            l->end_position = record.start;
            return 0;
        default:
            damaged(l);
            return -1;
        }
    }
}

} // namespace

int read_at(Lib6 *l, long position, void *bytes, long n)
{
    if (kw_seek(l->file, position, SEEK_SET) != position) {
        LIB_FAIL_FILE(l);
        return -1;
    }
    const long got = kw_read(l->file, bytes, n);
    if (got == n)
        return 0;
    if (kw_error(l->file))
        LIB_FAIL_FILE(l);
    else
        LIB_FAIL(l, KLIB_ERR_FORMAT); // the file ends early
    return -1;
}

int load(Lib6 *l)
{
    for (long &counter : l->counters)
        counter = 0;
    l->cm_position = l->cm_text_at = l->cm_text_length = l->end_position = 0;
    l->file_size = kw_size(l->file);
    if (l->file_size < 0) {
        LIB_FAIL_FILE(l);
        return -1;
    }
    if (l->header_end > l->file_size) {
        damaged(l);
        return -1;
    }
    const int major = l->version >> 8;
    int answer;
    if (major == 5)
        answer = load_indexed(l, false);
    else if (l->version == LIB6_VERSION_INDEXED_30)
        answer = load_indexed(l, true);
    else
        answer = load_directory(l);
    if (answer == 0)
        sm_vec_sort(l->members, kw_lib_member_order);
    return answer;
}

void free_library(KLIB *library)
{
    Lib6 *l = as6(library);
    kw_lib_unregister(library);
    if (l->members) {
        for (unsigned int i = 0; i < l->members->size; i++)
            kw_lib_member_free(member_at(l, i));
        sm_vec_free(l->members);
        l->members = nullptr;
    }
    l->magic = 0;
    delete l;
}

} // namespace lib6

using namespace lib6;

namespace {

// Whether the library's file could be written: it was opened for writing, or it is a disk file
// that this process may open for writing. Only then is the read-only open worth a warning.
bool could_be_written(KFILE *file, int mode)
{
    if (mode & KF_WRITE)
        return true;
    char path[KW_NAME_MAX + 1];
    if (kw_class(file) != KW_CLASS_DISK || !kw_name(file, 0, path) || !*path || std::strcmp(path, "*STDIO-FILE*") == 0)
        return false;
    FILE *probe = sm_fopen(path, SM_FM_RPB); // opening for update neither creates nor changes
    if (!probe)
        return false;
    sm_fclose(probe);
    return true;
}

} // namespace

extern "C" void kw_lib6_install(void) { kw_lib_format_install(KLIB_FORMAT6, kw_lib6_open); }

extern "C" KLIB *kw_lib6_open(KFILE *file, LibError *error)
{
    LibError local;
    if (!error)
        error = &local;
    auto record = [error](int code, int detail) {
        error->code = code;
        error->detail = detail;
        error->location = LIB_MODULE;
        error->line = 0;
        kw_lib_err_break();
    };
    auto fail = [&record](int code, int detail) -> KLIB * {
        record(code, detail);
        return nullptr;
    };
    if (!file || file->magic != KFILE_MAGIC)
        return fail(KLIB_ERR_FILE, KW_EINVAL);

    // Never written: a file opened for writing or locking is reopened for reading alone.
    const int mode = lib_file_mode(file);
    if (mode & (KF_WRITE | KF_LOCK)) {
        if (could_be_written(file, mode))
            record(KLIB_ERR_OLDVERSION, 1); // a warning: the library still opens
        if (kw_reopen(file, 0) != 0)
            return fail(KLIB_ERR_FILE, kw_error(file) ? kw_error(file) : KW_EIO);
    }

    unsigned char head[12] = {};
    const long got = kw_seek(file, 0, SEEK_SET) == 0 ? kw_read(file, head, sizeof head) : -1;
    if (got < 0 || kw_error(file))
        return fail(KLIB_ERR_FILE, kw_error(file) ? kw_error(file) : KW_EIO);
    const long header_end = static_cast<long>((head[2] << 8) | head[3]);
    if (got < 10 || head[0] != 'K' || (head[1] != 'W' && head[1] != 'D') || header_end < 10 ||
        head[8] != KW_KIND_LIBRARY)
        return fail(KLIB_ERR_NOTLIB, 0);
    const int version = (head[6] << 8) | head[7];
    const int major = version >> 8;
    if (version == LIB6_VERSION_REFUSED || major < 5 || major > 7)
        return fail(KLIB_ERR_VERSION, version);

    auto *l = new (std::nothrow) Lib6();
    if (!l)
        return fail(KLIB_ERR_MEMORY, ENOMEM);
    if (kw_lib_init(l, &ops, KLIB_FORMAT6, file) != 0) {
        delete l;
        return fail(KLIB_ERR_MEMORY, ENOMEM);
    }
    l->file_mode = 0; // reopened for reading alone, whatever the opener asked for
    l->version = version;
    l->header_end = header_end;
    if (load(l) != 0) {
        *error = l->error;
        free_library(l); // the file stays the caller's
        return nullptr;
    }
    return l;
}
