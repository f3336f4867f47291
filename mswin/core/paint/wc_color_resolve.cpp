// Colour texts into colour values (system colour names, triples, inherited backgrounds) and the
// brush pairs of the widgets.
#include "mswin/core/paint/wc_color_resolve.h"

#include <cstring>

#include "mswin/core/paint/wc_color.h"

namespace {

// Graphics objects nest inside grids a few levels deep; a longer chain is a loop in the records.
constexpr int kMaxNesting = 64;

// Goes from name to index to colour; an unknown name or a source without sys_color leaves *color
// unwritten.
bool resolve_system(const WcColorSource *source, const char *text, WcColorRef *color)
{
    const int32_t index = wc_sys_color_index(text);
    if (index < 0 || !source->sys_color)
        return false;
    *color = source->sys_color(source->context, index);
    return true;
}

// With triple_color supplied, the call takes a palette reference, so resolving a triple has a side
// effect; without it the parsed RGB value is used as it is.
bool resolve_triple(const WcColorSource *source, const char *text, int32_t shade, WcColorRef *color)
{
    WcColorRef rgb = 0;
    if (!wc_color_parse_triple(text, &rgb))
        return false;
    *color = source->triple_color
                 ? source->triple_color(source->context, WC_GET_R(rgb), WC_GET_G(rgb), WC_GET_B(rgb), shade)
                 : rgb;
    return true;
}

// What inherit points to depends on the flags: with WC_COLOR_BG_FORM it is the form record itself,
// otherwise a graphics record whose chain is walked outwards until one has a background. The form
// flag wins when both are set.
bool resolve_inherited(const WcColorSource *source, uint32_t flags, void *inherit, WcColorRef *color)
{
    void *form = nullptr;
    if (flags & WC_COLOR_BG_FORM) {
        form = inherit;
    } else {
        int depth = 0;
        for (void *graph = inherit; graph && depth < kMaxNesting; depth++) {
            if (source->graph_background && source->graph_background(source->context, graph, color))
                return true;
            graph = source->graph_outer ? source->graph_outer(source->context, graph) : nullptr;
        }
        // The form is asked of the innermost record, not of the last one the walk reached.
        form = source->graph_form ? source->graph_form(source->context, inherit) : nullptr;
    }
    if (form && source->form_background && source->form_background(source->context, form, color))
        return true;
    if (!source->sys_color)
        return false;
    *color = source->sys_color(source->context, WC_COLOR_WINDOW);
    return true;
}

WcLogBrush solid(WcColorRef color)
{
    WcLogBrush brush;
    std::memset(&brush, 0, sizeof brush); // compared bytewise by the cache
    brush.style = WC_BS_SOLID;
    brush.color = color;
    return brush;
}

} // namespace

int32_t wc_color_resolve(const WcColorSource *source, const char *text, uint32_t flags,
                         void *inherit, int32_t shade, int32_t foreground, WcColorRef *color)
{
    if (!source || !color)
        return 0;
    // Tested before the text, since an inherited background needs none. With a null inherit these
    // flags are passed over and the text decides.
    if (!foreground && inherit && (flags & (WC_COLOR_BG_FORM | WC_COLOR_BG_GRAPH)))
        return resolve_inherited(source, flags, inherit, color) ? 1 : 0;
    if (!text || !*text)
        return 0;
    const bool system = foreground ? (flags & WC_COLOR_FG_SYSTEM) : (flags & WC_COLOR_BG_SYSTEM);
    // There is no second try: a text flagged as a system colour but not found by name is not read
    // as a triple.
    if (system)
        return resolve_system(source, text, color) ? 1 : 0;
    return resolve_triple(source, text, shade, color) ? 1 : 0;
}

// Overwrites both handles without releasing them, so a pair that still holds brushes has to go
// through wc_color_brush_pair_release first. With the palette in use both items describe the same
// colour and share one cached brush, which then counts two references.
void wc_color_brush_pair_create(const WcColorSource *source, WcColorRef color, WcBrushPair *pair,
                                int32_t shade)
{
    if (!source || !pair)
        return;
    pair->exact = solid(color);
    pair->exact_brush = mw_gdi_get_brush(&pair->exact);
    WcColorRef shown = color;
    if (source->palette_in_use) {
        if (source->palette_ref)
            source->palette_ref(source->context, color, shade);
    } else if (source->nearest_color) {
        shown = source->nearest_color(source->context, color);
    }
    pair->display = solid(shown);
    pair->display_brush = mw_gdi_get_brush(&pair->display);
}

void wc_color_brush_pair_release(const WcColorSource *source, int32_t shade, WcBrushPair *pair)
{
    if (!pair)
        return;
    struct Item {
        WcLogBrush *brush;
        uintptr_t *handle;
    } items[] = {{&pair->exact, &pair->exact_brush}, {&pair->display, &pair->display_brush}};
    for (const Item &item : items) {
        // A zero handle marks an item as empty or already given back, so releasing a pair twice
        // does nothing the second time.
        if (!*item.handle)
            continue;
        // The stored description is the cache key, so it must be unchanged since the brush was
        // obtained.
        mw_gdi_release_brush(item.brush);
        if (source && source->palette_release)
            source->palette_release(source->context, item.brush->color, shade);
        *item.handle = 0;
    }
}

int32_t wc_color_brush_pair_for_spec(const WcColorSource *source, const char *text, int32_t shade,
                                     uint32_t flags, int32_t foreground, WcBrushPair *pair,
                                     void *inherit)
{
    WcColorRef color = 0;
    if (!pair || !wc_color_resolve(source, text, flags, inherit, shade, foreground, &color))
        return 0;
    wc_color_brush_pair_create(source, color, pair, shade);
    return 1;
}
