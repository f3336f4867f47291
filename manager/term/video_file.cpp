// The video file (binary record file of kind 8): the 82 display capabilities of a character
// terminal, and the values derived from them (display size, attribute words, defaults).
//
// Record 1 holds the capability block, record 2 a table of 16-bit offsets into it (0: absent).
// The file is outside input: a capability runs from its offset to the next higher offset of
// the table (or the block's end) and keeps that length; an offset outside the block, or a
// count larger than its record, refuses the whole file. Nothing is applied until the file has
// been read and checked whole, so a bad file leaves the video set-up as it was.
#include <algorithm>
#include <cstring>
#include <vector>

#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/term/term_attrs.h"
#include "manager/term/term_charset.h"
#include "manager/term/video_key_setup.h"
#include "manager/term/video_strings.h"
#include "vnt/pi_io.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_os.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_startup.h"

namespace {

constexpr int kRecordBlock = 1;
constexpr int kRecordOffsets = 2;
// Far more than any terminal's capabilities; a larger block is not a video file.
constexpr long kBlockLimit = 1L << 20;

char *loaded_block = nullptr; // the block the video strings point into

struct ParsedVideo {
    std::vector<char> block;
    int offset[PI_VCAP_COUNT] = {};
    int length[PI_VCAP_COUNT] = {};
};

int major_version(const BinFileHeader &header) { return (header.version >> 8) & 0xff; }

// Reads the body of a record into `body`; false when it does not fit the limit or the file.
bool read_body(KFILE *file, const BinRecordHeader &record, long limit, std::vector<char> &body)
{
    long header_size = record.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
    long length = record.length - header_size;
    if (length < 0 || length > limit)
        return false;
    body.assign(static_cast<size_t>(length), 0);
    return length == 0 || kw_read(file, body.data(), length) == length;
}

int parse(KFILE *file, ParsedVideo &video)
{
    if (kw_seek(file, 0, SEEK_SET) != 0)
        return SM_INIT_FORMAT;
    BinFileHeader header;
    if (kw_bin_read_file_header(file, &header) != 0 || header.kind != KW_KIND_VIDEO)
        return SM_INIT_FORMAT;
    if (major_version(header) < 5 || major_version(header) > 7)
        return SM_INIT_VERSION;
    BinRecordHeader record;
    if (kw_bin_read_header(file, &record) != 0 || kw_error(file) || record.type != kRecordBlock ||
        !read_body(file, record, kBlockLimit, video.block))
        return SM_INIT_FORMAT;
    std::vector<char> table;
    if (kw_bin_read_header(file, &record) != 0 || kw_error(file) || record.type != kRecordOffsets ||
        !read_body(file, record, kBlockLimit, table))
        return SM_INIT_FORMAT;
    long count = record.count;
    if (2 * count > static_cast<long>(table.size()))
        return SM_INIT_FORMAT; // a count larger than its record
    const long block_size = static_cast<long>(video.block.size());
    std::vector<int> starts;
    for (long i = 0; i < count && i < PI_VCAP_COUNT; i++) {
        int offset = (static_cast<unsigned char>(table[2 * i]) << 8) |
                     static_cast<unsigned char>(table[2 * i + 1]);
        if (offset != 0 && offset >= block_size)
            return SM_INIT_FORMAT; // an offset outside the block
        video.offset[i] = offset;
        if (offset != 0)
            starts.push_back(offset);
    }
    std::sort(starts.begin(), starts.end());
    for (int i = 0; i < PI_VCAP_COUNT; i++) {
        int offset = video.offset[i];
        if (offset == 0)
            continue;
        auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        long end = next == starts.end() ? block_size : *next;
        // The writer ends every capability with a NUL, which is not part of it.
        if (end > offset && video.block[static_cast<size_t>(end - 1)] == '\0')
            end--;
        video.length[i] = static_cast<int>(end - offset);
    }
    return 0;
}

void set_default(int n, const char *bytes, int length)
{
    sm_video_string_set_bytes(n, bytes, length);
}

} // namespace

int sm_video_usable_lines(int device_lines)
{
    int lines = device_lines;
    int adjust = sm_video_byte(PI_VCAP_STATUS_ADJUST, 2);
    if (sm_video_string_length(PI_VCAP_STATUS_ADJUST) && (adjust & 0x2)) {
        lines--;
        if (!(adjust & 0x1))
            lines--;
    }
    // Without a status line of its own the terminal gives its last line to the status line.
    if (sm_video_string_length(PI_VCAP_STATUS_LINE) == 0)
        lines--;
    return lines < 1 ? 1 : lines;
}

namespace {

// Derived values of a video file just applied.
void derive()
{
    static const char kEmphasisKeep[] = "\x20\x68";
    static const char kEmphasisSet[] = "\x10\x80";
    static const char kEmphasisKeep2[] = "\xef\xee";
    static const char kEmphasisSet2[] = "\x00\x84";
    if (!sm_video_string_length(74) && !sm_video_string_length(75)) {
        set_default(74, kEmphasisKeep, 2);
        set_default(75, kEmphasisSet, 2);
    }
    if (!sm_video_string_length(78) && !sm_video_string_length(79)) {
        set_default(78, kEmphasisKeep2, 2);
        set_default(79, kEmphasisSet2, 2);
    }
    if (!sm_video_string_length(80))
        set_default(80, "v", 1);
    if (!sm_video_string_length(81))
        set_default(81, "<>-#^v|#", 8);
    if (!sm_video_string_length(67))
        set_default(67, "X", 1);
    if (!sm_video_string_length(68))
        set_default(68, " ", 1);
    int length54 = sm_video_string_length(54);
    if (length54 && length54 == sm_video_string_length(PI_VCAP_CURSOR_OFF) &&
        std::memcmp(sm_video_string(54), sm_video_string(PI_VCAP_CURSOR_OFF),
                    static_cast<size_t>(length54)) == 0)
        sm_video_string_set_bytes(54, nullptr, 0);

    int lines = sm_video_usable_lines(sm_video_byte(PI_VCAP_LINES, 0));
    bool status_outside = sm_video_string_length(PI_VCAP_STATUS_LINE) > 0;
    int columns = sm_video_byte(PI_VCAP_COLUMNS, 0);
    if (columns < 1)
        columns = 1;
    sm_display_set_size(lines, columns);
    sm_display_set_max_size(lines, columns);
    if (sm_option(SMSGPOS, SM_OPTION_QUERY) == 0 || status_outside)
        sm_option(SMSGPOS, lines + 1);
}

int apply(ParsedVideo &video)
{
    auto *block = static_cast<char *>(sm_fmalloc(video.block.size() + 1));
    if (!block)
        return SM_INIT_MEMORY;
    if (!video.block.empty())
        std::memcpy(block, video.block.data(), video.block.size());
    block[video.block.size()] = '\0';
    sm_video_strings_reset();
    sm_ffree(loaded_block);
    loaded_block = block;
    for (int i = 0; i < PI_VCAP_COUNT; i++)
        if (video.offset[i] != 0)
            sm_video_string_set_bytes(i, block + video.offset[i], video.length[i]);
    derive();
    sm_video_mark_set_up();
    if (sm_keyopt_init() != 0)
        return SM_INIT_MEMORY;
    sm_term_attr_init();
    sm_term_charset_init();
    return 0;
}

int read_video(KFILE *file)
{
    ParsedVideo video;
    int status;
    try {
        status = parse(file, video);
    } catch (...) {
        status = SM_INIT_MEMORY;
    }
    return status == 0 ? apply(video) : status;
}

} // namespace

extern "C" {

int sm_vinit_file(KFILE *file) { return file ? read_video(file) : SM_INIT_NO_FILE; }

int sm_n_vinit(const char *name)
{
    KFILE *file = name && *name ? kw_open_by_kind(name, KW_KIND_VIDEO, 0) : nullptr;
    if (!file)
        return SM_INIT_NO_FILE;
    int status = read_video(file);
    kw_close(file, 0);
    return status;
}

int sm_vinit(const void *image, long size)
{
    if (!image || size <= 0)
        return SM_INIT_FORMAT;
    KFILE *file = kw_mem_open_buffer(image, size);
    if (!file)
        return SM_INIT_MEMORY;
    int status = read_video(file);
    kw_close(file, 0);
    return status;
}

} // extern "C"

void sm_video_file_forget()
{
    sm_video_strings_reset();
    sm_ffree(loaded_block);
    loaded_block = nullptr;
    // The attribute words came from the file: a display without one shows every attribute.
    sm_term_attr_set_words(0, 0);
}
