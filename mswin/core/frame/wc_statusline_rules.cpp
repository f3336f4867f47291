// The status line's ini defaults, Flags words, pane widths and pane edges.
#include "mswin/core/frame/wc_statusline_rules.h"

#include <cctype>
#include <cstring>
#include <string>

// Supplies the status line's default colour text, flag bits, indicator texts and pane geometry as
// plain computations without shared state. Pane widths from wc_statusline_pane_width can be passed
// on to wc_statusline_pane_edges, which places panes from both ends towards the first message
// pane. That pane takes whatever space is left between the two groups.
extern "C" const char *wc_statusline_default_back(int32_t has_palette)
{
    return has_palette ? "192/192/192" : "128/128/128";
}

extern "C" uint32_t wc_statusline_parse_flags(const char *text, int32_t has_palette)
{
    // This bit starts out set, also for a null text, and the word STATUSBARCOLORS clears it.
    uint32_t flags = WC_SL_FLAG_BARCOLORS;
    if (!text)
        return flags;
    const char *p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        std::string word;
        // Only blanks and tabs end a word, so "ETCHEDIN,PURECOLORS" is one unknown word and is
        // ignored. Trailing blanks yield an empty word, which matches nothing.
        while (*p && *p != ' ' && *p != '\t')
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
        if (word == "STATUSBARCOLORS")
            flags &= ~WC_SL_FLAG_BARCOLORS;
        else if (word == "PURECOLORS" && !has_palette)
            flags |= WC_SL_FLAG_PURECOLORS;
        else if (word == "ETCHEDIN")
            flags |= WC_SL_FLAG_ETCHEDIN;
    }
    return flags;
}

extern "C" const char *wc_statusline_indicator_text(int32_t kind)
{
    switch (kind) {
    case WC_SL_KIND_OVR: return "OVR";
    case WC_SL_KIND_CAP: return "CAP";
    case WC_SL_KIND_NUM: return "NUM";
    case WC_SL_KIND_SCR: return "SCR";
    default: return nullptr;
    }
}

extern "C" int32_t wc_statusline_lock_pane(uint32_t virtual_key, int32_t toggled, const char **text)
{
    int32_t kind;
    switch (virtual_key) {
    case 0x14: kind = WC_SL_KIND_CAP; break;
    case 0x90: kind = WC_SL_KIND_NUM; break;
    case 0x91: kind = WC_SL_KIND_SCR; break;
    // *text stays untouched for other keys.
    default: return -1;
    }
    if (text)
        *text = toggled ? wc_statusline_indicator_text(kind) : "";
    return kind;
}

extern "C" int32_t wc_statusline_pane_width(int32_t kind, int32_t chars, int32_t text_width,
                                            int32_t ave_char, int32_t max_char)
{
    // Relies on the indicator kinds being numbered without a foreign kind between OVR and SCR.
    if (kind >= WC_SL_KIND_OVR && kind <= WC_SL_KIND_SCR)
        return text_width + 6;
    // The average is cut to whole pixels before multiplying: 20 characters with widths 7 and 14
    // give 20 * 10 + 6 = 206.
    return chars * ((ave_char + max_char) / 2) + 6;
}

extern "C" void wc_statusline_pane_edges(const WcStatusPaneRow *row, const int32_t *kinds,
                                         const int32_t *widths, int32_t count, int32_t *edges)
{
    if (!row || count <= 0)
        return;
    const bool grip = row->grip_width > 0;
    const int32_t last_kind = kinds[count - 1];
    int32_t right = row->right;
    if (grip && last_kind != WC_SL_KIND_MESSAGE && last_kind != WC_SL_KIND_GRIP)
        right -= row->grip_width;

    int32_t x = row->left;
    int32_t i = 0;
    for (; i < count && kinds[i] != WC_SL_KIND_MESSAGE; ++i) {
        int32_t edge = x + widths[i] - 1;
        if (edge > right)
            edge = right;
        edges[i] = edge;
        // Edges are inclusive: a pane of width 30 at x 0 ends at 29, and with gap 2 the next
        // starts at 32.
        x = edge + row->gap + 1;
    }
    const int32_t first_message = i;

    int32_t cursor = right;
    // Without a message pane first_message equals count and this loop does not run.
    for (int32_t j = count - 1; j >= first_message; --j) {
        int32_t edge = cursor;
        if (edge < x)
            edge = x == 0 ? 0 : x - 1 - row->gap; // clamped: never over the left panes
        edges[j] = edge;
        int32_t width = widths[j];
        // A closing grip pane also covers the grip, so the panes before it move left by that
        // width.
        if (j == count - 1 && grip && kinds[j] == WC_SL_KIND_GRIP)
            width += row->grip_width;
        cursor -= width + row->gap;
    }
}
