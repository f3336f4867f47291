// The text-run queue: proportional text placed in a grid made for fixed cells. A text is usually
// narrower than its cells; the space it leaves (free space) may be taken by the text beside it,
// so that a left-aligned text moves left into what its neighbour left free and a text flowing
// right waits until everything to its right is known. Regions remember, per vertical span of the
// line, how much free space the last text there left. The report viewer and the window layer's
// printer driver draw through it; character devices place text in cells and do not need it.
#include "report/geometry/rw_geometry.h"

#include "vnt/sm_memory.h"

namespace {

bool text_item(const RwItem *item) { return item && (item->flags & RW_ITEM_TEXT) && item->content; }

bool holds(const RwTextRegion &region, int point) { return region.top <= point && point <= region.top + region.height; }

} // namespace

void rw_text_queue_init(RwTextQueue *queue)
{
    queue->pending.clear();
    queue->regions.clear();
}

void rw_text_regions_set(RwTextQueue *queue, const RwRect *rect, int free_space)
{
    if (!rect) {
        queue->regions.clear();
        return;
    }
    const int top = rect->top;
    const int bottom = rect->top + rect->height;
    std::vector<RwTextRegion> kept;
    kept.reserve(queue->regions.size() + 1);
    for (const RwTextRegion &region : queue->regions) {
        const int region_bottom = region.top + region.height;
        if (!(region.top >= top && region.top <= bottom && region_bottom >= top && region_bottom <= bottom))
            kept.push_back(region);
    }
    kept.push_back(RwTextRegion{0, rect->top, free_space, rect->height});
    queue->regions.swap(kept);
}

int rw_text_regions_slack(const RwTextQueue *queue, const RwRect *rect)
{
    bool found = false;
    int smallest = 0;
    for (const RwTextRegion &region : queue->regions) {
        if (holds(region, rect->top) || holds(region, rect->top + rect->height)) {
            if (!found || region.free_space < smallest)
                smallest = region.free_space;
            found = true;
        }
    }
    return found ? smallest : 0;
}

int rw_text_queue_put(const RwItem *item, RwTextQueue *queue, int base_y, int text_width, RwTextDrawFn draw,
                      void *context)
{
    if (!item)
        return rw_text_queue_flush(queue, draw, context);
    if (!text_item(item))
        return 0;
    const auto *content = static_cast<const RwTextContent *>(item->content);
    RwRect rect;
    rw_item_rect(item, &rect);
    int x = rect.left;
    int space = (content->style & RW_STYLE_QUEUED) ? 0 : rect.width - text_width;
    switch (item->alignment) {
    case RW_ALIGN_LEFT: {
        const int slack = rw_text_regions_slack(queue, &rect);
        x -= slack;
        rw_text_regions_set(queue, &rect, slack + space);
        space = 0;
        break;
    }
    case RW_ALIGN_CENTRE:
        x += space / 2;
        rw_text_regions_set(queue, &rect, 0);
        break;
    case RW_ALIGN_FLOW_RIGHT:
    case RW_ALIGN_RIGHT:
        x += space;
        rw_text_regions_set(queue, &rect, 0);
        break;
    default:
        x += item->offset * item->column_unit;
        rw_text_regions_set(queue, &rect, space);
        space = 0;
        break;
    }
    const int y = base_y + rect.top;
    const int length = item->length > 0 ? item->length : 0;
    std::uint32_t style = content->style;
    int answer = 0;
    if (item->alignment != RW_ALIGN_FLOW_RIGHT) {
        if (!(style & RW_STYLE_HIDDEN)) {
            char *text = rw_strndup(content->text, length);
            if (text)
                answer = draw(context, x, y, text, content->font, content->size, style);
            sm_ffree(text);
        }
        // Drawn already: kept only for the space it takes.
        style |= RW_STYLE_QUEUED | RW_STYLE_HIDDEN;
    }
    RwQueuedText entry{style, content->size, content->font ? rw_strndup(content->font, -1) : nullptr,
                       rw_strndup(content->text, length), y, x, rect, space};
    queue->pending.push_back(entry);
    return answer;
}

int rw_text_queue_flush(RwTextQueue *queue, RwTextDrawFn draw, void *context)
{
    queue->regions.clear();
    int answer = 0;
    while (!queue->pending.empty()) {
        RwQueuedText entry = queue->pending.back();
        queue->pending.pop_back();
        int free_space = 0;
        if (!(entry.style & RW_STYLE_QUEUED)) {
            const int slack = rw_text_regions_slack(queue, &entry.rect);
            if (!(entry.style & RW_STYLE_HIDDEN))
                answer = draw(context, entry.x + slack, entry.y, entry.text ? entry.text : "", entry.font, entry.size,
                              entry.style);
            free_space = slack + entry.free_space;
        }
        rw_text_regions_set(queue, &entry.rect, free_space);
        sm_ffree(entry.text);
        sm_ffree(entry.font);
    }
    return answer;
}
