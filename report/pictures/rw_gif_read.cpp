// The report writer's GIF reader: the first image of a GIF 87a/89a file into a picture text
// array, through its own LZW decoder. The image's 16-bit width and height are checked against
// the picture maximum before the array is made, and the decoder's pixel stack, which a chain of
// 4096 codes plus one fills, is twice that size with every push checked: a damaged code stream
// ends the image (its remaining pixels 0) instead of writing past the stack.
#include "report/pictures/rw_pictures.h"

#include <cstdint>
#include <cstring>

#include "vnt/sm_memory.h"

namespace {

constexpr int kLzwCodes = 4096;
constexpr int kLzwStack = 2 * kLzwCodes;

// Everything a read holds. A read past the end of the file sets failed: from then on every
// byte reads as 0, the decoder answers its end, and the reading stops at its next check.
struct GifState {
    std::FILE *file;
    unsigned char map[3][256];
    int colours;
    int failed;
    // Code reader.
    unsigned char buffer[2 + 255 + 3];
    int last_byte;
    int current_bit;
    int last_bit;
    int data_done;
    // Decoder.
    int minimum_size;
    int clear_code;
    int end_code;
    int code_size;
    int size_step;
    int next_free;
    int first_code;
    int previous_code;
    int fresh;
    int ended;
    std::uint16_t prefix[kLzwCodes];
    unsigned char suffix[kLzwCodes];
    unsigned char stack[kLzwStack];
    int stack_top;
};

int gif_byte(GifState *s)
{
    const int c = s->failed ? EOF : std::getc(s->file);
    if (c == EOF) {
        s->failed = 1;
        return 0;
    }
    return c;
}

// count bytes into the buffer; 0 when the file ends first (the buffer then zeroed).
int gif_bytes(GifState *s, unsigned char *into, int count)
{
    if (count <= 0)
        return 1;
    if (s->failed || std::fread(into, 1, static_cast<std::size_t>(count), s->file) != static_cast<std::size_t>(count)) {
        s->failed = 1;
        std::memset(into, 0, static_cast<std::size_t>(count));
        return 0;
    }
    return 1;
}

void gif_skip_blocks(GifState *s)
{
    unsigned char block[255];
    for (int length = gif_byte(s); length != 0 && !s->failed; length = gif_byte(s))
        gif_bytes(s, block, length);
}

int gif_code(GifState *s)
{
    while (s->current_bit + s->code_size > s->last_bit) {
        if (s->data_done)
            return s->end_code;
        // Keep the last two bytes: a code may start in them.
        s->buffer[0] = s->buffer[s->last_byte - 2];
        s->buffer[1] = s->buffer[s->last_byte - 1];
        const int count = gif_byte(s);
        if (count == 0 || !gif_bytes(s, s->buffer + 2, count)) {
            s->data_done = 1;
            return s->end_code;
        }
        s->last_byte = 2 + count;
        s->current_bit = s->current_bit - s->last_bit + 16;
        s->last_bit = s->last_byte * 8;
    }
    const int at = s->current_bit / 8;
    const std::uint32_t bits = s->buffer[at] | (std::uint32_t(s->buffer[at + 1]) << 8) |
                               (std::uint32_t(s->buffer[at + 2]) << 16);
    const int code = static_cast<int>((bits >> (s->current_bit % 8)) & ((1u << s->code_size) - 1));
    s->current_bit += s->code_size;
    return code;
}

void gif_lzw_reset(GifState *s)
{
    s->code_size = s->minimum_size + 1;
    s->size_step = 2 * s->clear_code;
    s->next_free = s->clear_code + 2;
    s->stack_top = 0;
}

int gif_push(GifState *s, int value)
{
    if (s->stack_top >= kLzwStack)
        return 0;
    s->stack[s->stack_top++] = static_cast<unsigned char>(value);
    return 1;
}

// The decoder's end: sub-blocks left are skipped once, every later pixel is 0.
int gif_lzw_end(GifState *s)
{
    if (!s->ended && !s->data_done)
        gif_skip_blocks(s);
    s->ended = 1;
    s->data_done = 1;
    return 0;
}

int gif_lzw_pixel(GifState *s)
{
    if (s->ended)
        return 0;
    int code;
    if (s->fresh) {
        s->fresh = 0;
        code = s->clear_code;
    } else {
        if (s->stack_top > 0)
            return s->stack[--s->stack_top];
        code = gif_code(s);
    }
    if (code == s->clear_code) {
        gif_lzw_reset(s);
        do
            code = gif_code(s);
        while (code == s->clear_code);
        if (code == s->end_code)
            return gif_lzw_end(s);
        if (code > s->clear_code)
            code = 0;
        s->first_code = s->previous_code = code;
        return code;
    }
    if (code == s->end_code)
        return gif_lzw_end(s);
    int incoming = code;
    if (code >= s->next_free) {
        if (!gif_push(s, s->first_code))
            return gif_lzw_end(s);
        if (code > s->next_free)
            incoming = 0;
        code = s->previous_code;
    }
    // Every entry's prefix is an earlier code, so the chain ends; the bound guards a damaged
    // table all the same.
    for (int steps = 0; code >= s->clear_code; steps++) {
        if (steps > kLzwCodes || code >= kLzwCodes || !gif_push(s, s->suffix[code]))
            return gif_lzw_end(s);
        code = s->prefix[code];
    }
    s->first_code = code;
    if (s->next_free < kLzwCodes) {
        s->prefix[s->next_free] = static_cast<std::uint16_t>(s->previous_code);
        s->suffix[s->next_free] = static_cast<unsigned char>(s->first_code);
        s->next_free++;
        if (s->next_free >= s->size_step && s->code_size < 12) {
            s->code_size++;
            s->size_step *= 2;
        }
    }
    s->previous_code = incoming;
    return s->first_code;
}

// The image rows of sequence number i, interlaced or not.
int gif_row(int i, int interlaced, int height)
{
    if (!interlaced)
        return i;
    const int p2 = (height + 7) / 8;
    const int p3 = p2 + (height + 3) / 8;
    const int p4 = p3 + (height + 1) / 4;
    if (i < p2)
        return 8 * i;
    if (i < p3)
        return 8 * (i - p2) + 4;
    if (i < p4)
        return 4 * (i - p3) + 2;
    return 2 * (i - p4) + 1;
}

// Reads the file's first image: its picture text array, or null when the reading stopped.
char **gif_decode(GifState *s)
{
    unsigned char head[13];
    if (!gif_bytes(s, head, 6) || std::memcmp(head, "GIF", 3) != 0 || !gif_bytes(s, head, 7))
        return nullptr;
    s->colours = 0;
    if (head[4] & 0x80) {
        s->colours = 2 << (head[4] & 7);
        for (int i = 0; i < s->colours; i++)
            for (int c = 0; c < 3; c++)
                s->map[c][i] = static_cast<unsigned char>(gif_byte(s));
    }
    for (;;) {
        const int c = gif_byte(s);
        if (s->failed || c == ';')
            return nullptr;
        if (c == '!') {
            gif_byte(s); // the label
            gif_skip_blocks(s);
        } else if (c == ',') {
            break;
        }
    }
    if (!gif_bytes(s, head, 9))
        return nullptr;
    const int width = head[4] | (head[5] << 8);
    const int height = head[6] | (head[7] << 8);
    const int flags = head[8];
    const int interlaced = (flags & 0x40) != 0;
    if (flags & 0x80) {
        const int local = 2 << (flags & 7);
        for (int i = 0; i < local; i++)
            for (int c = 0; c < 3; c++)
                s->map[c][i] = static_cast<unsigned char>(gif_byte(s));
        if (local > s->colours)
            s->colours = local;
    }
    s->minimum_size = gif_byte(s);
    if (s->failed || s->minimum_size < 2 || s->minimum_size > 11)
        return nullptr;
    // Checked before the array is made: the header alone must not decide what is allocated.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kRwPictureMaxPixels)
        return nullptr;
    char **text = rw_picture_text_new(s->colours, width, height);
    if (!text)
        return nullptr;
    for (int i = 0; i < s->colours; i++)
        rw_picture_text_colour(text, i, s->map[0][i], s->map[1][i], s->map[2][i]);
    s->clear_code = 1 << s->minimum_size;
    s->end_code = s->clear_code + 1;
    gif_lzw_reset(s);
    s->fresh = 1;
    s->last_byte = 2;
    s->current_bit = s->last_bit = 16;
    const int cpp = rw_picture_text_cpp(s->colours);
    for (int i = 0; i < height && !s->failed; i++) {
        const int row = gif_row(i, interlaced, height);
        char *line = row >= 0 && row < height ? text[1 + s->colours + row] : nullptr;
        for (int x = 0; x < width; x++) {
            const int value = gif_lzw_pixel(s);
            if (line)
                rw_picture_text_pixel(line, x, value, cpp);
        }
    }
    if (s->failed) {
        rw_picture_text_free(text);
        return nullptr;
    }
    return text;
}

} // namespace

char **rw_gif_read_stream(std::FILE *stream)
{
    if (!stream)
        return nullptr;
    auto *state = static_cast<GifState *>(sm_fmalloc(sizeof(GifState)));
    if (!state)
        return nullptr;
    std::memset(state, 0, sizeof(GifState));
    state->file = stream;
    char **text = gif_decode(state);
    sm_ffree(state);
    return text;
}

char **rw_gif_read(const char *file_name)
{
    std::FILE *file = file_name ? std::fopen(file_name, "rb") : nullptr;
    if (!file)
        return nullptr;
    char **text = rw_gif_read_stream(file);
    std::fclose(file);
    return text;
}
