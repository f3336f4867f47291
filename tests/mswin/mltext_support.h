// A test owner of the text control's model: the field's text (word wrap) or its lines, a
// fixed-width measurer (7 pixels a character, tabs to the control's stops) and a host that
// records what the model asks of its window.
#pragma once

#include <string>
#include <vector>

#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/text/wc_wrap.h"

namespace mltext_test {

constexpr int kCharWidth = 7;
constexpr int kLineHeight = 10;

struct Owner {
    std::string text;               // word wrap: the field's text
    std::vector<std::string> lines; // otherwise: one string a line
    std::vector<int> fetched;       // lines asked for, in order
    std::vector<WcRect> invalidated;
    int whole_invalidations = 0;
    std::vector<int> scrolled;      // dy of each scroll
    std::vector<int> notes;
    int caret_moves = 0;
    int filter_shift = 0;           // columns the position filter moves a point right
    int reads = 0;                  // pieces of the text read
};

inline int32_t measure(void*, const char* text, int32_t count, int32_t tab_width)
{
    int32_t x = 0;
    for (int32_t i = 0; i < count; i++) {
        if (text[i] == '\t' && tab_width > 0)
            x = (x / tab_width + 1) * tab_width;
        else
            x += kCharWidth;
    }
    return x;
}

inline int32_t fetch(void* context, int32_t line, char* buffer, int32_t width)
{
    auto* owner = static_cast<Owner*>(context);
    owner->fetched.push_back(line);
    if (line < 0 || line >= int32_t(owner->lines.size()))
        return 0;
    const std::string& s = owner->lines[size_t(line)];
    const int32_t n = std::min<int32_t>(width, int32_t(s.size()));
    std::copy(s.begin(), s.begin() + n, buffer);
    return n;
}

inline int32_t read(void* context, int32_t offset, char* buffer, int32_t max)
{
    auto* owner = static_cast<Owner*>(context);
    owner->reads++;
    if (offset < 0 || offset >= int32_t(owner->text.size()))
        return 0;
    const int32_t n = std::min<int32_t>(max, int32_t(owner->text.size()) - offset);
    std::copy(owner->text.begin() + offset, owner->text.begin() + offset + n, buffer);
    return n;
}

inline void filter(void* context, int32_t*, int32_t* column)
{
    *column += static_cast<Owner*>(context)->filter_shift;
}

inline void invalidate(void* context, const WcRect* rect)
{
    auto* owner = static_cast<Owner*>(context);
    if (rect)
        owner->invalidated.push_back(*rect);
    else
        owner->whole_invalidations++;
}

inline void scroll(void* context, int32_t dy, const WcRect*) { static_cast<Owner*>(context)->scrolled.push_back(dy); }
inline void notify(void* context, int32_t code) { static_cast<Owner*>(context)->notes.push_back(code); }
inline void caret(void* context, int32_t, int32_t) { static_cast<Owner*>(context)->caret_moves++; }

// A control of `columns` characters and `rows` lines; word wrap with wrap set.
inline WcMltext* make(Owner& owner, int columns, int rows, bool wrap, bool multiline = true, int wwtab = 0)
{
    WcMltextCreate create{};
    create.initial_last_line = std::max<int>(0, int(owner.lines.size()) - 1);
    create.fetch = fetch;
    create.filter = filter;
    create.read = read;
    create.context = &owner;
    create.chars_per_line = columns;
    create.options = (1 << WC_MLOPT_VBAR_SHIFT) | (wrap ? WC_MLOPT_WORDWRAP : 0);
    WcMltextHost host{};
    host.context = &owner;
    host.measure = measure;
    host.invalidate = invalidate;
    host.scroll = scroll;
    host.notify = notify;
    host.caret = caret;
    WcMltext* m = wc_mltext_create(&create, &host, multiline ? WC_MLF_MULTILINE : 0, wwtab);
    if (!m)
        return nullptr;
    const WcMltextFont font{kLineHeight, kCharWidth, 0, kCharWidth, kCharWidth};
    const WcRect client{0, 0, 4 + columns * kCharWidth, 4 + rows * kLineHeight};
    if (wc_mltext_layout(m, client, &font) != 0) {
        wc_mltext_free(m);
        return nullptr;
    }
    return m;
}

inline std::vector<int32_t> starts(const WcMltext* m)
{
    if (!m->table)
        return {};
    return std::vector<int32_t>(m->table, m->table + m->last_line + 2);
}

inline std::string buffer_line(const WcMltext* m, int row)
{
    return std::string(m->buffer + row * m->chars_per_line, size_t(m->chars_per_line));
}

} // namespace mltext_test
