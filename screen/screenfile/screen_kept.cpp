// What a screen keeps for other modules so that its file is written back unchanged: records the
// reader does not know (extension 19), the bytes grid, tab-deck and chart boxes carry after
// their flags, and the control-string table of record 32.
//
// Record 32 is outside input like the rest of the file: every length is checked against the
// record before anything is copied, and a bad record leaves the screen's table as it was.
#include "screen/screenfile/screen_file.h"

#include "screen/objects/ext_chain.h"
#include "vnt/sm_memory.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Allocates room for head bytes of structure, length payload bytes and one spare byte, but copies
// nothing: the caller fills in length and payload. Null bytes are accepted only with length 0.
// Callers cast the result to their own record type, which needs ext to stay that type's first
// member.
ExtRecord *raw_record(int type, const unsigned char *bytes, long length, std::size_t head)
{
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    ExtRecord *record = ext_new(type, head + static_cast<std::size_t>(length) + 1);
    if (!record)
        return nullptr;
    return record;
}

} // namespace

int screen_keep_record(SmScreen *screen, const unsigned char *bytes, long length)
{
    if (!screen)
        return -1;
    auto *kept = reinterpret_cast<KeptRecord *>(
        raw_record(EXT_KEPT_RECORDS, bytes, length, offsetof(KeptRecord, bytes)));
    if (!kept)
        return -1;
    kept->length = length;
    // With length 0, bytes may be null, which memcpy must not be given.
    if (length)
        std::memcpy(kept->bytes, bytes, static_cast<std::size_t>(length));
    // Kept records go back in the order they were read: append, never push.
    ExtRecord **link = &screen->head.ext;
    // Walking the links rather than the records lets an empty chain take the same path: link then
    // still points at the chain's head.
    while (*link)
        link = &(*link)->next;
    *link = &kept->ext;
    return 0;
}

// Keeps the whole record, header included. Operations other than 0 and records shorter than a
// short header are passed over with 0; a failed read or allocation gives -1.
int screen_record_keep_hook(int operation, SmScreen *screen, KFILE *file, BinRecordHeader *header)
{
    if (operation != 0 || !screen || !file || !header || header->length < KW_SHORT_HEADER)
        return 0;
    long length = header->length;
    long size = kw_size(file);
    // A record claiming more than the file holds is refused before its length is allocated. A
    // negative size skips this test, and the short read below catches the case instead.
    if (size >= 0 && header->start + length > size)
        return -1;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    // The caller has already read the header, so go back to the record's start to keep those bytes
    // too.
    if (kw_seek(file, header->start, SEEK_SET) != header->start ||
        kw_read(file, bytes.data(), length) != length)
        return -1;
    return screen_keep_record(screen, bytes.data(), length);
}

int box_data_set(SmArea *area, const unsigned char *bytes, long length)
{
    if (!area)
        return -1;
    // The old data goes first, so a length of 0 or less just clears the box, and a failure further
    // down leaves it with no data.
    ext_detach(area, EXT_BOX_DATA, true);
    if (length <= 0)
        return 0;
    auto *data = reinterpret_cast<BoxData *>(
        raw_record(EXT_BOX_DATA, bytes, length, offsetof(BoxData, bytes)));
    if (!data)
        return -1;
    data->length = length;
    std::memcpy(data->bytes, bytes, static_cast<std::size_t>(length));
    ext_attach(area, &data->ext);
    return 0;
}

const BoxData *box_data_of(const SmArea *area)
{
    return area ? reinterpret_cast<const BoxData *>(ext_find(area->head.ext, EXT_BOX_DATA))
                : nullptr;
}

namespace {

// Longest control string and label together, terminators included.
constexpr std::size_t kControlPairMax = 254;

ControlStringTable *table_of(const SmScreen *screen)
{
    return static_cast<ControlStringTable *>(screen->ctrl_strings);
}

} // namespace

// Counts up to the first entry with key 0, which ends the table. No screen and no table both give
// 0.
int screen_ctrl_strings_count(const SmScreen *screen)
{
    const ControlStringTable *table = screen ? table_of(screen) : nullptr;
    int count = 0;
    if (table)
        while (table->entries[count].key)
            count++;
    return count;
}

void screen_ctrl_strings_free(SmScreen *screen)
{
    ControlStringTable *table = screen ? table_of(screen) : nullptr;
    if (!table)
        return;
    // A label lies in the same block as its control string, so freeing control frees both.
    for (ControlStringEntry *entry = table->entries; entry->key; entry++)
        sm_ffree(entry->control);
    sm_ffree(table->leading);
    sm_ffree(table);
    // Cleared so that a second call finds no table and returns.
    screen->ctrl_strings = nullptr;
}

// Builds a complete copy before touching the screen, so any failure returns -1 with the old table
// still in place. A null control string is stored as an empty one; labels, or any one label, may
// be null. A count of 0 installs an empty table.
int screen_ctrl_strings_set(SmScreen *screen, int count, const int *keys,
                            const char *const *controls, const char *const *labels)
{
    if (!screen || count < 0 || (count && (!keys || !controls)))
        return -1;
    std::size_t size = sizeof(ControlStringTable) + sizeof(ControlStringEntry) * static_cast<std::size_t>(count);
    auto *table = static_cast<ControlStringTable *>(sm_fmalloc(size));
    if (!table)
        return -1;
    // Zeroing gives key 0 after the last filled entry, where the count and free loops stop.
    std::memset(table, 0, size);
    int made = 0;
    bool failed = false;
    for (; made < count; made++) {
        const char *control = controls[made] ? controls[made] : "";
        const char *label = labels ? labels[made] : nullptr;
        std::size_t control_size = std::strlen(control) + 1;
        std::size_t label_size = label ? std::strlen(label) + 1 : 0;
        // Key 0 would end the table early. The pair limit fits the record's one-byte entry length,
        // which counts itself: 254 + 1 = 255.
        if (keys[made] == 0 || control_size + label_size > kControlPairMax) {
            failed = true;
            break;
        }
        // One block holds both texts: "ab" and "Go" take 3 + 3 bytes, with the label at offset 3.
        auto *text = static_cast<char *>(sm_fmalloc(control_size + label_size));
        if (!text) {
            failed = true;
            break;
        }
        std::memcpy(text, control, control_size);
        if (label)
            std::memcpy(text + control_size, label, label_size);
        ControlStringEntry &entry = table->entries[made];
        entry.key = keys[made];
        entry.control = text;
        entry.label = label ? text + control_size : nullptr;
    }
    if (failed) {
        // The entry that failed owns no text yet, so only those before made are freed.
        for (int i = 0; i < made; i++)
            sm_ffree(table->entries[i].control);
        sm_ffree(table);
        return -1;
    }
    // Freed only now, so the strings passed in may come from the old table itself.
    screen_ctrl_strings_free(screen);
    screen->ctrl_strings = table;
    return 0;
}

// Operation 5 frees the table; operation 0 reads record 32, with the file standing just after the
// header. The body is count two-byte keys, then count entries of texts in the same order.
int screen_ctrl_strings_hook(int operation, SmScreen *screen, KFILE *file,
                             BinRecordHeader *header)
{
    if (operation == 5) {
        screen_ctrl_strings_free(screen);
        return 0;
    }
    if (operation != 0 || !screen || !file || !header)
        return -1;
    long head = header->short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
    long length = header->length - head;
    long size = kw_size(file);
    if (length < 0 || (size >= 0 && header->start + header->length > size))
        return -1;
    // The extra byte keeps the buffer from being empty when the body is.
    std::vector<unsigned char> body(static_cast<std::size_t>(length) + 1);
    if (length && kw_read(file, body.data(), length) != length)
        return -1;
    int count = header->count;
    // The key loop below reads without checks of its own, so all keys must fit in the body. This
    // also bounds count before the vectors are sized by it.
    if (static_cast<long>(count) * 2 > length)
        return -1;
    std::vector<int> keys(static_cast<std::size_t>(count));
    std::vector<std::vector<char>> controls(static_cast<std::size_t>(count));
    std::vector<std::vector<char>> labels(static_cast<std::size_t>(count));
    std::vector<bool> has_label(static_cast<std::size_t>(count));
    long at = 0;
    // High byte first: bytes 1 and 2 give 256 + 2 = 258.
    for (int i = 0; i < count; i++, at += 2)
        keys[static_cast<std::size_t>(i)] = (body[static_cast<std::size_t>(at)] << 8) | body[static_cast<std::size_t>(at + 1)];
    for (int i = 0; i < count; i++) {
        if (at >= length)
            return -1;
        // The smallest entry is 2: the length byte and the zero byte of an empty control string.
        long entry_length = body[static_cast<std::size_t>(at)];
        // L counts itself: L - 1 bytes of texts follow, each ended by a zero byte.
        if (entry_length < 2 || at + entry_length > length)
            return -1;
        const char *text = reinterpret_cast<const char *>(&body[static_cast<std::size_t>(at + 1)]);
        long text_length = entry_length - 1;
        // For length 7 with "ab", 0, "Go", 0, text_length is 6, control_length 2 and rest 6 - 2 -
        // 1 = 3, the label with its zero byte.
        const void *end = std::memchr(text, 0, static_cast<std::size_t>(text_length));
        if (!end)
            return -1;
        long control_length = static_cast<const char *>(end) - text;
        controls[static_cast<std::size_t>(i)].assign(text, text + control_length + 1);
        long rest = text_length - control_length - 1;
        if (rest > 0) {
            const char *label = text + control_length + 1;
            if (!std::memchr(label, 0, static_cast<std::size_t>(rest)))
                return -1;
            labels[static_cast<std::size_t>(i)].assign(label, label + rest);
            // A lone zero byte after the control string is an empty label, not a missing one; the
            // flag keeps the two apart.
            has_label[static_cast<std::size_t>(i)] = true;
        }
        at += entry_length;
    }
    // Pointers are taken once the texts are all read. Each control vector holds at least its zero
    // byte, so data() points at a valid string.
    std::vector<const char *> control_ptrs, label_ptrs;
    for (int i = 0; i < count; i++) {
        control_ptrs.push_back(controls[static_cast<std::size_t>(i)].data());
        label_ptrs.push_back(has_label[static_cast<std::size_t>(i)] ? labels[static_cast<std::size_t>(i)].data() : nullptr);
    }
    // The texts are copied there, so these local buffers may go afterwards. A key of 0 or an
    // overlong pair is refused there, too.
    return screen_ctrl_strings_set(screen, count, keys.data(), control_ptrs.data(), label_ptrs.data());
}
