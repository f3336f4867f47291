// The split form of date/time formats, and the few recent formats kept split.
//
// A field's format is formatted and parsed again and again, so the work of expanding a format
// (its named formats %0f-%9f replaced by their messages) and cutting it into pieces is done
// once: the last eight formats are kept split, keyed by their text. A kept format that used
// named formats also keeps their texts, and is split again when a message now answers another
// text, so a changed message file, override or message hook takes effect on the next use as
// before. Everything lives in fixed module storage: nothing is allocated per call.
//
// Single thread, like the rest of the date module. A format or parse that starts while another
// walks a kept format (from inside a message hook) splits into its own spare, never into the
// format in use.
#include <cstring>

#include "foundation/util/date_internal.h"
#include "vnt/sm_messages.h"

namespace vnt_date {

namespace {

constexpr int kKept = 8;
constexpr size_t kKeyMax = SM_SCRATCH_SIZE - 1; // longer formats are split every time
constexpr size_t kNamedTextRoom = 2 * SM_SCRATCH_SIZE;

struct KeptFormat {
    bool kept;
    size_t key_length;
    char key[kKeyMax + 1];
    unsigned named_mask;  // digits of the named formats the expansion used
    unsigned short named_offset[10];
    char named_texts[kNamedTextRoom];
    SplitFormat split;
};

KeptFormat kept_formats[kKept];
int last_hit = 0;
int next_replaced = 0;

// Notes the texts of the named formats an expansion uses.
struct NamedRecorder : NamedFormatVisitor {
    explicit NamedRecorder(KeptFormat &entry) : entry(entry) {}
    void named(int digit, const char *text) override
    {
        unsigned bit = 1u << digit;
        if (entry.named_mask & bit) {
            // A message that answers another text the second time cannot be kept.
            if (std::strcmp(entry.named_texts + entry.named_offset[digit], text) != 0)
                keepable = false;
            return;
        }
        size_t length = std::strlen(text);
        if (used + length + 1 > kNamedTextRoom) {
            keepable = false;
            return;
        }
        std::memcpy(entry.named_texts + used, text, length + 1);
        entry.named_offset[digit] = static_cast<unsigned short>(used);
        entry.named_mask |= bit;
        used += length + 1;
    }
    KeptFormat &entry;
    size_t used = 0;
    bool keepable = true;
};

void cut_into_pieces(const char *expanded, SplitFormat &split)
{
    split.count = 0;
    split.last_field = -1;
    const char *position = expanded;
    int length = 0;
    for (const char *piece = next_piece(position, &length); piece && split.count < kMaxPieces;
         piece = next_piece(position, &length)) {
        if (length == 0) {
            split.pieces[split.count++] = FormatPiece{kLiteralPiece, *piece};
            continue;
        }
        int token = token_number(piece, length);
        if (token < 0)
            continue; // left in a named format's own text
        // A named-format token inside a named format's text reads no field.
        if (token < kNamed0 || token == kWeekDay)
            split.last_field = split.count;
        split.pieces[split.count++] = FormatPiece{static_cast<unsigned char>(token), 0};
    }
}

// Splits a format without keeping it.
const SplitFormat &split_spare(const char *format, SplitFormat &spare)
{
    char expanded[SM_SCRATCH_SIZE];
    expand_format(format, expanded, nullptr);
    cut_into_pieces(expanded, spare);
    return spare;
}

// Whether the named formats a kept format used still answer the texts it was split with.
bool named_texts_hold(const KeptFormat &entry)
{
    for (int digit = 0; digit < 10; digit++) {
        if (!(entry.named_mask & (1u << digit)))
            continue;
        const char *now = sm_msg_get(SM_0DEF_DTIME + digit);
        if (std::strcmp(now ? now : "", entry.named_texts + entry.named_offset[digit]) != 0)
            return false;
    }
    return true;
}

// The format's length, or limit + 1 when it is longer.
size_t length_up_to(const char *text, size_t limit)
{
    size_t length = 0;
    while (length <= limit && text[length])
        length++;
    return length;
}

const SplitFormat &split_into_kept(KeptFormat &entry, const char *format, size_t length)
{
    // The key is copied first: the format may itself sit in the scratch ring, which the
    // named formats' messages can take over.
    entry.kept = false;
    entry.key_length = length;
    std::memcpy(entry.key, format, length);
    entry.key[length] = '\0';
    entry.named_mask = 0;
    NamedRecorder recorder(entry);
    char expanded[SM_SCRATCH_SIZE];
    expand_format(entry.key, expanded, &recorder);
    cut_into_pieces(expanded, entry.split);
    entry.kept = recorder.keepable;
    return entry.split;
}

} // namespace

int split_lease_depth = 0;

const SplitFormat &split_format(const char *format, SplitFormat &spare, SplitLease &lease)
{
    if (!format)
        format = "";
    if (!lease.outermost()) {
        return split_spare(format, spare);
    }
    // A key holds at most 255 characters and its NUL, so a longer format never compares equal.
    for (int n = 0; n < kKept; n++) {
        int i = (last_hit + n) % kKept;
        KeptFormat &entry = kept_formats[i];
        if (!entry.kept || std::strcmp(entry.key, format) != 0)
            continue;
        last_hit = i;
        if (entry.named_mask == 0 || named_texts_hold(entry))
            return entry.split;
        return split_into_kept(entry, format, entry.key_length);
    }
    size_t length = length_up_to(format, kKeyMax);
    if (length > kKeyMax) {
        return split_spare(format, spare);
    }
    last_hit = next_replaced;
    next_replaced = (next_replaced + 1) % kKept;
    return split_into_kept(kept_formats[last_hit], format, length);
}

} // namespace vnt_date
