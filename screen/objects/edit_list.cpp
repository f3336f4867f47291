// Edit lists: the packed keyed records of extension 259 (format in edit_list.h).
//
// Safety: every run that enters a list is checked to be well formed (each record inside the
// run, a terminator at its end) or built here, so the walkers below never leave a run. A
// change builds the whole new list first and only then links it and frees the old ones: on
// any failure the object keeps the list it had.
#include "screen/objects/edit_list.h"

#include "screen/rules/script_slots.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_memory.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An object without an edit list reads as this run, so walkers can dereference what edit_list_data
// returns without a null test and stop at once.
const unsigned char kEmptyRun[1] = {0};

// Offset into a record's data from which its value is text to colon-expand; -1 none.
int expansion_offset(int key)
{
    // The offset counts from the end of the record's head. For key 14 the head is 2 bytes and the
    // offset 10, so convert treats the text as starting at byte 12 and copies the 12 bytes before
    // it unchanged.
    switch (key) {
    case 2:
    case 3:
    case 18:
    case 25:
    case 36:
    case 88: return 0;
    case 14: return 10;
    case 83:
    case 84:
    case 85:
    case 86: return 1;
    case 87: return 2;
    default: return -1;
    }
}

bool matches(const unsigned char *record, int key, int subkey)
{
    // A negative subkey matches every record of the key. For keys without a subkey the argument is
    // ignored, because byte 2 is then already data.
    if (record[1] != key)
        return false;
    return subkey < 0 || !edit_key_has_subkey(key) || record[2] == subkey;
}

// Bytes of a well-formed run up to and including its terminator, or -1 when a record does not
// fit inside length bytes or the terminator is missing.
long run_check(const unsigned char *run, long length)
{
    long pos = 0;
    while (pos < length) {
        unsigned record = run[pos];
        if (record == 0)
            return pos + 1;
        // The smallest record is its length and key bytes, plus the subkey byte where the key has
        // one; this keeps later reads of record[2] inside the record. The position test covers a
        // length byte that is the last byte available.
        unsigned least = edit_key_has_subkey(pos + 1 < length ? run[pos + 1] : 0) ? 3 : 2;
        // The comparison includes equality because a terminator must still follow. A 5-byte record
        // in a 5-byte run is refused; in a 6-byte run it passes, and a zero at offset 5 gives the
        // result 6.
        if (record < least || static_cast<long>(record) >= length - pos)
            return -1;
        pos += record;
    }
    return -1;
}

// Length of the leading records of a run that pass keep().
template <typename Keep> long leading_length(const unsigned char *run, Keep keep)
{
    // Counting stops at the first record that keep() refuses, so a matching record behind a
    // foreign one is not taken. The terminator is not counted, and the run must have one.
    long length = 0;
    if (!run)
        return 0;
    while (run[length] && keep(run + length))
        length += run[length];
    return length;
}

// Links a new list made of bytes (terminator added here) and frees the older ones.
int install(void *object, const unsigned char *bytes, std::size_t length)
{
    std::size_t size = offsetof(EditListExt, run) + length + 1;
    auto *list = reinterpret_cast<EditListExt *>(ext_new(EXT_EDITS, size));
    if (!list)
        return EDIT_NO_MEMORY;
    // The bytes may come from an empty vector, whose data pointer can be null. The result is then
    // a linked list holding only its terminator.
    if (length)
        std::memcpy(list->run, bytes, length);
    list->run[length] = 0;
    // The old lists go only after the copy above, so bytes may point into the list being replaced.
    // Pointers obtained earlier from edit_list_data or a raw find are invalid from here on.
    edit_list_free_all(&obj_chain(object));
    ext_push(&obj_chain(object), &list->ext);
    return EDIT_OK;
}

// The converted record, or the stored one when nothing expands.
const unsigned char *convert(const unsigned char *record)
{
    if (!record)
        return nullptr;
    int key = record[1];
    int offset = expansion_offset(key);
    int head = edit_head_length(key);
    int prefix = head + offset;
    // The offset is tested for keys that never expand; a prefix reaching the record's end means
    // there is no text to expand.
    if (offset < 0 || prefix >= record[0])
        return record;
    const char *text = reinterpret_cast<const char *>(record + prefix);
    // The length is bounded by the record because the stored text may lack its terminator.
    std::string value(text, strnlen(text, static_cast<std::size_t>(record[0] - prefix)));
    if (value.find(':') == std::string::npos)
        return record;
    SmScreen *screen = sm_cur_screen;
    char *expanded = nullptr;
    // Without a current screen, field 0 is passed. A failed expansion falls back to the stored
    // record, so callers still get the unexpanded value.
    if (script_colon_expand(&expanded, value.c_str(), screen ? screen->current_field : 0, 0, -1, 0) ||
        !expanded)
        return record;
    auto *buffer = reinterpret_cast<unsigned char *>(sm_scratch_buf());
    std::memcpy(buffer, record, static_cast<std::size_t>(prefix));
    // The total must fit the one-byte record length. With a prefix of 2 there is room for 252
    // characters, and 2 + 252 + 1 for the terminator gives 255; a longer expansion is cut off.
    std::size_t room = static_cast<std::size_t>(254 - prefix);
    std::size_t length = strnlen(expanded, room);
    std::memcpy(buffer + prefix, expanded, length);
    buffer[prefix + length] = 0;
    buffer[0] = static_cast<unsigned char>(prefix + length + 1);
    sm_ffree(expanded);
    return buffer;
}

const unsigned char *run_find_nth(const unsigned char *run, int key, int subkey, int n)
{
    int seen = 0;
    // Only matching records are counted, from 1, so an n below 1 finds nothing here; edit_find_nth
    // raises such values to 1 first.
    for (const unsigned char *p = run; p && *p; p += *p)
        if (matches(p, key, subkey) && ++seen == n)
            return p;
    return nullptr;
}

// A subkey byte is skipped only for the keys that have one, so no data byte is ever lost.
const unsigned char *data_of(const unsigned char *record, int *length)
{
    // The length covers all bytes after the head, including a text's terminator. A record {5, 66,
    // 1, 'A', 0} has a 3-byte head and a data length of 2.
    int head = edit_head_length(record[1]);
    if (length)
        *length = record[0] - head;
    return record + head;
}

bool group_key(int key, int a, int b, int c)
{
    // A negative b or c marks an unused place in the group.
    return key == a || (b >= 0 && key == b) || (c >= 0 && key == c);
}

// Keeps every record outside the group {a, b, c} in order, then appends the leading records
// of first that carry a group key (only key a for the script text), then those of second.
int rewrite_group(void *object, const unsigned char *first, const unsigned char *second, int a,
                  int b, int c)
{
    // The group is not kept in its old position: its new records go to the end of the list. When
    // neither run supplies a record, the group is simply deleted. Collecting into a vector first
    // lets the incoming runs point into the object's own list.
    std::vector<unsigned char> bytes;
    for (const unsigned char *p = edit_list_data(obj_chain(object)); *p; p += *p)
        if (!group_key(p[1], a, b, c))
            bytes.insert(bytes.end(), p, p + *p);
    // For key 40 the old records of the companion keys are dropped above, but only records of key
    // 40 are accepted from the new runs.
    bool script = a == 40;
    auto in_group = [&](const unsigned char *p) {
        return script ? p[1] == 40 : group_key(p[1], a, b, c);
    };
    long first_length = leading_length(first, in_group);
    bytes.insert(bytes.end(), first, first + first_length);
    long second_length = leading_length(second, in_group);
    if (second_length)
        bytes.insert(bytes.end(), second, second + second_length);
    return install(object, bytes.data(), bytes.size());
}

} // namespace

// Matching, head lengths and the run check all depend on this set, so changing it changes how
// records already stored are read.
bool edit_key_has_subkey(int key) { return key == 60 || key == 62 || key == 66 || key == 116; }

int edit_head_length(int key) { return edit_key_has_subkey(key) ? 3 : 2; }

const unsigned char *edit_list_data(ExtRecord *chain)
{
    // The result points into the list itself and stays valid only until the object's edits are
    // next changed.
    auto *list = reinterpret_cast<EditListExt *>(ext_find(chain, EXT_EDITS));
    return list ? list->run : kEmptyRun;
}

long edit_run_length(const unsigned char *run)
{
    // A null run counts as an empty one, which is just a terminator. Lengths are followed without
    // a bound here; edit_run_length_within is the checked form and gives -1 for null.
    if (!run)
        return 1;
    long length = 0;
    while (run[length])
        length += run[length];
    return length + 1;
}

long edit_run_length_within(const unsigned char *run, long limit)
{
    return run ? run_check(run, limit) : -1;
}

const unsigned char *edit_run_find_raw(const unsigned char *run, int key, int subkey)
{
    return run_find_nth(run, key, subkey, 1);
}

const unsigned char *edit_find_raw(ExtRecord *chain, int key)
{
    return edit_run_find_raw(edit_list_data(chain), key, -1);
}

const char *edit_text_raw(ExtRecord *chain, int key)
{
    const unsigned char *record = edit_find_raw(chain, key);
    if (!record)
        return nullptr;
    const unsigned char *data = data_of(record, nullptr);
    // A stored text carries its terminator; a damaged one without it is not a text.
    if (!std::memchr(data, 0, static_cast<std::size_t>(record + record[0] - data)))
        return nullptr;
    return reinterpret_cast<const char *>(data);
}

const unsigned char *edit_find(ExtRecord *chain, int key)
{
    // The result is either the stored record or an expanded copy in the scratch buffer, so it
    // should be used before that buffer is written again.
    return convert(edit_find_raw(chain, key));
}

const unsigned char *edit_list_find(const unsigned char *run, int key)
{
    return convert(edit_run_find_raw(run, key, -1));
}

const unsigned char *edit_find_nth(ExtRecord *chain, int key, int subkey, int n, int *length)
{
    const unsigned char *record = run_find_nth(edit_list_data(chain), key, subkey, n < 1 ? 1 : n);
    if (!record)
        return nullptr;
    // The length is taken after conversion, so it describes the expanded data rather than the
    // stored data.
    return data_of(convert(record), length);
}

const unsigned char *edit_find_sub(ExtRecord *chain, int key, int subkey, int *length)
{
    return edit_find_nth(chain, key, subkey, 1, length);
}

const unsigned char *edit_find_any_sub(ExtRecord *chain, int key, int *length)
{
    return edit_find_nth(chain, key, -1, 1, length);
}

int edit_count(ExtRecord *chain, int key, int subkey)
{
    int count = 0;
    for (const unsigned char *p = edit_list_data(chain); *p; p += *p)
        if (matches(p, key, subkey))
            count++;
    return count;
}

int edit_count_nonblank(ExtRecord *chain, int key, int subkey)
{
    // The result is the position of the last matching record with something other than blanks and
    // zeros, not a count of such records. For "A", " ", "B", "" it is 3, since the blank one in
    // between still counts.
    int seen = 0, last = 0;
    for (const unsigned char *p = edit_list_data(chain); *p; p += *p) {
        if (!matches(p, key, subkey))
            continue;
        seen++;
        int length;
        const unsigned char *data = data_of(p, &length);
        for (int i = 0; i < length; i++)
            if (data[i] != ' ' && data[i] != 0) {
                last = seen;
                break;
            }
    }
    return last;
}

int edit_write(void *object, int key, int subkey, int n, const unsigned char *records,
               long length)
{
    if (!object)
        return EDIT_NO_MEMORY;
    // No records means deletion: the matches are dropped and nothing takes their place.
    if (!records || length < 0)
        length = 0;
    const unsigned char *old = edit_list_data(obj_chain(object));
    std::vector<unsigned char> bytes;
    bool placed = false, replaced = false;
    long after_same_sub = -1, after_same_key = -1;
    int seen = 0;
    for (const unsigned char *p = old; *p; p += *p) {
        if (matches(p, key, subkey)) {
            ++seen;
            // An n of 0 or less replaces every match, with the new records placed once, where the
            // first match stood; the other matches vanish. A positive n touches only that one.
            if (n <= 0 || seen == n) {
                replaced = true;
                if (!placed) {
                    bytes.insert(bytes.end(), records, records + length);
                    placed = true;
                }
                continue;
            }
        }
        bytes.insert(bytes.end(), p, p + *p);
        if (matches(p, key, subkey))
            after_same_sub = static_cast<long>(bytes.size());
        if (p[1] == key)
            after_same_key = static_cast<long>(bytes.size());
    }
    if (!replaced) {
        if (!length)
            return EDIT_OK; // nothing to delete, nothing to add
        // With no match to replace, or n beyond the last one, new records join their kin: after
        // the last of the same key and subkey, else after the last of the key, else at the end.
        // Adding 60/3 to 60/1, 60/2, 9 puts it before the 9.
        long at = after_same_sub >= 0   ? after_same_sub
                  : after_same_key >= 0 ? after_same_key
                                        : static_cast<long>(bytes.size());
        bytes.insert(bytes.begin() + at, records, records + length);
    }
    return install(object, bytes.data(), bytes.size());
}

int edit_put(void *object, int key, int subkey, int n, const void *data, int length)
{
    if (!data)
        return edit_write(object, key, subkey, n, nullptr, 0);
    // A length of 0 or less means data is a terminated string, stored with its terminator: "ABC"
    // under key 9 becomes {6, 9, 'A', 'B', 'C', 0}.
    if (length <= 0)
        length = static_cast<int>(std::strlen(static_cast<const char *>(data))) + 1;
    int head = edit_head_length(key);
    if (head + length > EDIT_RECORD_MAX)
        return EDIT_TOO_LONG;
    unsigned char record[EDIT_RECORD_MAX];
    record[0] = static_cast<unsigned char>(head + length);
    record[1] = static_cast<unsigned char>(key);
    // A negative subkey matches any subkey but is stored as 0, so edit_set on key 60 replaces all
    // records of that key by a single one with subkey 0.
    if (head == 3)
        record[2] = static_cast<unsigned char>(subkey < 0 ? 0 : subkey);
    std::memcpy(record + head, data, static_cast<std::size_t>(length));
    return edit_write(object, key, subkey, n, record, record[0]);
}

int edit_set(void *object, int key, const void *data, int length)
{
    return edit_put(object, key, -1, 0, data, length);
}

int edit_set_sub(void *object, int key, int subkey, const void *data, int length)
{
    return edit_put(object, key, subkey, 0, data, length);
}

int edit_set_nth(void *object, int key, int n, const void *data, int length)
{
    return edit_put(object, key, -1, n, data, length);
}

int edit_set_str(void *object, int key, const char *text)
{
    return edit_put(object, key, -1, 0, text, 0);
}

int edit_set_run(void *object, int key, int subkey, const unsigned char *records)
{
    // Only the leading matching records are used; if the first does not match, the length is 0 and
    // the existing records are deleted.
    long length = leading_length(records, [&](const unsigned char *p) { return matches(p, key, subkey); });
    return edit_write(object, key, subkey, 0, records, length);
}

int edit_list_rewrite(void *object, int key, const unsigned char *run, int companion,
                      const unsigned char *second)
{
    if (!object)
        return EDIT_NO_MEMORY;
    return rewrite_group(object, run, second, key, companion, -1);
}

int edit_set_paired(void *object, int key, const unsigned char *records)
{
    if (!object)
        return EDIT_NO_MEMORY;
    // Naming either key of a pair replaces both. Setting key 3 with a run holding only a key 2
    // record removes all records of 2 and 3 and adds that one.
    switch (key) {
    case 2:
    case 3: return rewrite_group(object, records, nullptr, 2, 3, -1);
    case 9:
    case 23: return rewrite_group(object, records, nullptr, 9, 23, -1);
    case 20:
    case 24: return rewrite_group(object, records, nullptr, 20, 24, -1);
    case 40: return rewrite_group(object, records, nullptr, 40, 53, 54);
    case 45:
    case 46: return rewrite_group(object, records, nullptr, 45, 46, -1);
    default: return rewrite_group(object, records, nullptr, key, -1, -1);
    }
}

int edit_list_attach(void *object, const unsigned char *run, long length)
{
    if (!object)
        return EDIT_NO_MEMORY;
    if (!run) {
        edit_list_free_all(&obj_chain(object));
        return EDIT_OK;
    }
    // Without a length the run must be terminated, as it is measured by walking it.
    if (length <= 0)
        length = edit_run_length(run);
    long used = run_check(run, length);
    // An ill-formed run is reported with the same code as a null object, and the present list
    // stays in place.
    if (used < 0)
        return EDIT_NO_MEMORY;
    if (used <= 1) {
        edit_list_free_all(&obj_chain(object));
        return EDIT_OK;
    }
    // The run's own terminator is left out because install adds one; bytes behind it are ignored.
    return install(object, run, static_cast<std::size_t>(used - 1));
}

void edit_list_free_all(ExtRecord **chain)
{
    // The chain may hold more than one edit list, so unlinking repeats until none is found.
    while (ext_find(*chain, EXT_EDITS))
        ext_unlink(chain, EXT_EDITS, true);
}

long edit_list_read(void *object, KFILE *file, long stored_length, long limit)
{
    constexpr long kChunk = 65536;
    constexpr long long kGiveUp = 4294901760LL;
    if (!object || !file || stored_length < 0 || stored_length > limit)
        return -1;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stored_length));
    if (stored_length && kw_read(file, bytes.data(), stored_length) != stored_length)
        return -1;
    long used;
    // The stored length keeps only the low 16 bits: a list whose records run past it lost
    // whole multiples of 64 KB. Read them back, but never past the enclosing record.
    while ((used = run_check(bytes.data(), static_cast<long>(bytes.size()))) < 0) {
        // A list of 65546 bytes is stored as length 10: the first 10 bytes fail the check, and one
        // more chunk brings the total to 65546. A stored length of 0 also fails the check and so
        // reads on.
        long long total = static_cast<long long>(bytes.size()) + kChunk;
        if (total >= kGiveUp)
            return -4;
        if (total > limit)
            return -1;
        std::size_t before = bytes.size();
        bytes.resize(before + kChunk);
        if (kw_read(file, bytes.data() + before, kChunk) != kChunk)
            return -1;
    }
    int result = used <= 1 ? (edit_list_free_all(&obj_chain(object)), EDIT_OK)
                           : install(object, bytes.data(), static_cast<std::size_t>(used - 1));
    // The result is the number of bytes taken from the file, which can exceed the part of the run
    // actually kept.
    return result == EDIT_OK ? static_cast<long>(bytes.size()) : -1;
}
