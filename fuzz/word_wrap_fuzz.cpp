// Word wrap of the text control: the input is a text width, a text and a run of edits (place,
// removed count, inserted characters). After every edit the incrementally kept line table must
// equal a full rebuild, every line must have characters (but a last line after a final newline
// or of an empty text) and no line may be wider than the control's characters per line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/text/wc_wrap.h"

namespace {

struct Text {
    std::string chars;
};

int32_t read_text(void* context, int32_t offset, char* buffer, int32_t max)
{
    const std::string& s = static_cast<Text*>(context)->chars;
    if (offset < 0 || offset >= int32_t(s.size()))
        return 0;
    const int32_t n = std::min<int32_t>(max, int32_t(s.size()) - offset);
    s.copy(buffer, size_t(n), size_t(offset));
    return n;
}

// Proportional enough to matter: blanks narrow, capitals wide, tabs to stops.
int32_t measure(void*, const char* text, int32_t count, int32_t tab_width)
{
    int32_t x = 0;
    for (int32_t i = 0; i < count; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t' && tab_width > 0)
            x = (x / tab_width + 1) * tab_width;
        else
            x += c == ' ' ? 3 : (c >= 'A' && c <= 'Z') ? 9 : 6;
    }
    return x;
}

WcMltext* make(Text& text, int32_t columns, int32_t wwtab)
{
    WcMltextCreate create{};
    create.read = read_text;
    create.context = &text;
    create.chars_per_line = 1;
    create.options = WC_MLOPT_WORDWRAP;
    WcMltextHost host{};
    host.measure = measure;
    WcMltext* m = wc_mltext_create(&create, &host, WC_MLF_MULTILINE, wwtab);
    const WcMltextFont font{10, 9, 0, 3, 6};
    if (m && wc_mltext_layout(m, WcRect{0, 0, 4 + columns * 6, 44}, &font) != 0) {
        wc_mltext_free(m);
        return nullptr;
    }
    return m;
}

void check(const WcMltext* m, const WcMltext* fresh, const std::string& text)
{
    if (!m->table || !fresh->table || m->last_line != fresh->last_line)
        std::abort();
    for (int32_t l = 0; l <= m->last_line + 1; l++)
        if (m->table[l] != fresh->table[l])
            std::abort();
    if (m->table[0] != 0 || m->table[m->last_line + 1] != int32_t(text.size()))
        std::abort();
    for (int32_t l = 0; l <= m->last_line; l++) {
        const int32_t length = m->table[l + 1] - m->table[l];
        if (length > m->chars_per_line)
            std::abort();
        if (length == 0 && !(l == m->last_line && (text.empty() || text.back() == '\n')))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int32_t columns = 1 + data[0] % 24;
    const int32_t wwtab = data[1] % 4;
    const size_t text_length = std::min<size_t>(data[2], size - 3);
    Text text{std::string(reinterpret_cast<const char*>(data + 3), text_length)};
    size_t at = 3 + text_length;
    WcMltext* m = make(text, columns, wwtab);
    if (!m)
        return 0;
    while (at + 3 <= size) {
        const int32_t length = int32_t(text.chars.size());
        const int32_t start = length ? data[at] % (length + 1) : 0;
        const int32_t removed = std::min<int32_t>(length - start, data[at + 1] % 8);
        const size_t inserted_length = std::min<size_t>(data[at + 2] % 8, size - at - 3);
        const std::string inserted(reinterpret_cast<const char*>(data + at + 3), inserted_length);
        at += 3 + inserted_length;
        wc_mltext_set_sel(m, start, start + removed);
        text.chars.replace(size_t(start), size_t(removed), inserted);
        wc_mltext_replace_sel(m, inserted.data(), int32_t(inserted.size()));
        Text copy{text.chars};
        WcMltext* fresh = make(copy, columns, wwtab);
        if (!fresh)
            break;
        check(m, fresh, text.chars);
        wc_mltext_free(fresh);
    }
    wc_mltext_free(m);
    return 0;
}
