// The key file (binary record file of kind 7): named key sets of raw-sequence translations and
// key-top labels.
//
// Records: 11 a translation table (count n, n entries of a 16-bit key and six sequence bytes),
// 12 key-top labels (count n, n pairs of a 16-bit key and a 16-bit offset, then the block of
// label texts), 13 the name of the next set. The file is outside input: counts larger than
// their record and label offsets outside their block refuse the whole file, a label runs at
// most to the end of its block, and the sets are built aside and put in place only when the
// file has been read whole, so a bad file leaves the keys as they were.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "manager/term/keysets.h"
#include "manager/term/video_key_setup.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_os.h"
#include "vnt/sm_startup.h"

namespace {

constexpr int kRecordTranslations = 11;
constexpr int kRecordLabels = 12;
constexpr int kRecordSetName = 13;
constexpr int kEntryBytes = 8;
constexpr int kPairBytes = 4;
constexpr long kBodyLimit = 1L << 20;
constexpr size_t kNameMax = 255;

struct ParsedEntry {
    char sequence[6];
    int key;
    std::string label;
    bool labelled = false;
};

struct ParsedSet {
    std::string name;
    bool named = false;
    bool used = false;
    std::vector<ParsedEntry> entries;
};

int get16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

int parse(KFILE *file, std::vector<ParsedSet> &sets)
{
    if (kw_seek(file, 0, SEEK_SET) != 0)
        return SM_INIT_FORMAT;
    BinFileHeader header;
    if (kw_bin_read_file_header(file, &header) != 0 || header.kind != KW_KIND_KEYS)
        return SM_INIT_FORMAT;
    int major = (header.version >> 8) & 0xff;
    if (major < 5 || major > 7)
        return SM_INIT_VERSION;
    sets.emplace_back();
    for (;;) {
        BinRecordHeader record;
        if (kw_bin_read_header(file, &record) != 0 || kw_error(file))
            return SM_INIT_FORMAT;
        if (record.type == KW_REC_END)
            return 0;
        long header_size = record.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
        long length = record.length - header_size;
        if (length < 0 || length > kBodyLimit)
            return SM_INIT_FORMAT;
        if (record.type == kRecordTranslations || record.type == kRecordLabels ||
            record.type == kRecordSetName) {
            std::vector<unsigned char> body(static_cast<size_t>(length));
            if (length > 0 && kw_read(file, body.data(), length) != length)
                return SM_INIT_FORMAT;
            long count = record.count;
            ParsedSet &set = sets.back();
            if (record.type == kRecordTranslations) {
                if (count * kEntryBytes > length)
                    return SM_INIT_FORMAT;
                for (long i = 0; i < count; i++) {
                    const unsigned char *p = body.data() + i * kEntryBytes;
                    ParsedEntry entry{};
                    entry.key = get16(p);
                    std::memcpy(entry.sequence, p + 2, sizeof entry.sequence);
                    set.entries.push_back(entry);
                }
                set.used = true;
            } else if (record.type == kRecordLabels) {
                if (count * kPairBytes > length)
                    return SM_INIT_FORMAT;
                const unsigned char *block = body.data() + count * kPairBytes;
                long block_size = length - count * kPairBytes;
                for (long i = 0; i < count; i++) {
                    int key = get16(body.data() + i * kPairBytes);
                    long offset = get16(body.data() + i * kPairBytes + 2);
                    if (offset >= block_size)
                        return SM_INIT_FORMAT;
                    const void *nul = std::memchr(block + offset, '\0',
                                                  static_cast<size_t>(block_size - offset));
                    long end = nul ? static_cast<const unsigned char *>(nul) - block : block_size;
                    for (ParsedEntry &entry : set.entries) {
                        if (entry.key != key)
                            continue;
                        if (!entry.labelled) {
                            entry.label.assign(reinterpret_cast<const char *>(block + offset),
                                               static_cast<size_t>(end - offset));
                            entry.labelled = true;
                        }
                        break;
                    }
                }
                set.used = true;
            } else {
                if (set.used)
                    sets.emplace_back();
                ParsedSet &named = sets.back();
                size_t size = std::min(static_cast<size_t>(length), kNameMax);
                // An empty record has no bytes to search (an empty vector's data() may be null).
                const void *nul = size ? std::memchr(body.data(), '\0', size) : nullptr;
                if (nul)
                    size = static_cast<size_t>(static_cast<const unsigned char *>(nul) - body.data());
                if (size)
                    named.name.assign(reinterpret_cast<const char *>(body.data()), size);
                named.named = true;
            }
        }
        if (kw_seek(file, record.start + record.length, SEEK_SET) != record.start + record.length)
            return SM_INIT_FORMAT;
    }
}

// Puts the parsed sets in place of those read before, newest first.
int apply(const std::vector<ParsedSet> &sets)
{
    sm_keyset_free_owned();
    // The list is built newest first: push the sets in file order, each at the head. Sets of
    // other layers (built in, not from a file) were kept and stay behind them.
    for (const ParsedSet &parsed : sets) {
        KeySet *set = sm_keyset_push(parsed.named ? parsed.name.c_str() : nullptr);
        if (!set)
            return SM_INIT_MEMORY;
        for (const ParsedEntry &entry : parsed.entries) {
            char sequence[7] = {};
            std::memcpy(sequence, entry.sequence, 6);
            if (sm_keyset_add(set, sequence, entry.key,
                              entry.labelled ? entry.label.c_str() : nullptr) != 0)
                return SM_INIT_MEMORY;
            // Keep the file's bytes as they are, NULs inside included.
            std::memcpy(set->entries[set->count - 1].sequence, entry.sequence, 6);
        }
        sm_keyset_sort(set);
    }
    return 0;
}

int read_keys(KFILE *file)
{
    std::vector<ParsedSet> sets;
    try {
        if (int status = parse(file, sets))
            return status;
    } catch (...) {
        return SM_INIT_MEMORY;
    }
    return apply(sets);
}

} // namespace

extern "C" {

int sm_keyinit_file(KFILE *file) { return file ? read_keys(file) : SM_INIT_NO_FILE; }

int sm_n_keyinit(const char *name)
{
    KFILE *file = name && *name ? kw_open_by_kind(name, KW_KIND_KEYS, 0) : nullptr;
    if (!file)
        return SM_INIT_NO_FILE;
    int status = read_keys(file);
    kw_close(file, 0);
    return status;
}

int sm_keyinit(const void *image, long size)
{
    if (!image || size <= 0)
        return SM_INIT_FORMAT;
    KFILE *file = kw_mem_open_buffer(image, size);
    if (!file)
        return SM_INIT_MEMORY;
    int status = read_keys(file);
    kw_close(file, 0);
    return status;
}

} // extern "C"
