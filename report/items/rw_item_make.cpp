// The printable item a record of the item table becomes when the engine prints its row: a text
// with the object's font, a line piece, or a picture or chart. A continuation record of a line,
// picture or chart becomes a hidden text of one character, so that the line it covers stays in
// the output.
#include "report/items/rw_items.h"

#include <cstring>
#include <string>

#include "manager/display/font_objects.h"
#include "manager/display/sm_display_fonts.h"
#include "report/pictures/rw_pictures.h"
#include "report/props/rw_props.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rw.h"

namespace {

constexpr int kFontClass = 1;

bool hidden_widget(void *object)
{
    if (obj_kind(object) != SM_OBJ_WIDGET)
        return false;
    return (static_cast<SmWidget *>(object)->ext_mask & WIDGET_HIDDEN) != 0;
}

RwItem *new_item(const RwItemTable *table, const RwAreaItem &record, int flags)
{
    RwItem *item = rw_item_new();
    if (!item)
        return nullptr;
    item->flags = flags;
    item->x = record.x;
    item->y = record.y;
    item->width = record.width;
    item->height = record.height;
    item->column_unit = table->column_unit;
    item->line_unit = table->line_unit;
    // Items that start left of the margin are cut at it.
    if (item->x < 0) {
        item->width += item->x;
        item->x = 0;
    }
    item->column = item->x / 100;
    return item;
}

// The object's font as the content carries it: face, size in twentieths of a point, styles.
void take_font(RwTextContent *content, void *object)
{
    const int font = sm_obj_font_cached(kFontClass, object);
    if (!font)
        return;
    const char *name = nullptr;
    int size = 0, bold = 0, italic = 0, underline = 0;
    sm_font_get(font, FONT_ATTR_NAME, nullptr, &name);
    sm_font_get(font, FONT_ATTR_SIZE, &size, nullptr);
    sm_font_get(font, FONT_ATTR_BOLD, &bold, nullptr);
    sm_font_get(font, FONT_ATTR_ITALIC, &italic, nullptr);
    sm_font_get(font, FONT_ATTR_UNDERLINE, &underline, nullptr);
    if (name && *name)
        content->font = sm_strdup(name);
    content->size = size * 2;
    content->style |= static_cast<std::uint32_t>((bold & 3) | ((italic & 3) << 2) | ((underline & 3) << 4));
    sm_font_free(font);
}

RwItem *text_item(RwItemTable *table, int index, int right_limit)
{
    const RwAreaItem &record = table->items[index];
    const char *text = nullptr;
    rw_item_info(table, index, 5, &text);
    int length = rw_item_info(table, index, 3, nullptr);
    int column = record.x / 100;
    if (!text)
        text = "";
    // Never past what the object holds: a display text is as long as its length.
    length = static_cast<int>(strnlen(text, static_cast<std::size_t>(length > 0 ? length : 0)));
    if (length > right_limit - column)
        length = right_limit - column;
    if (column < 0) {
        text -= column;
        length += column;
        column = 0;
    }
    if (length <= 0)
        return nullptr;
    const int alignment = rw_item_info(table, index, PR_RW_PLACEMENT, nullptr);
    // Blanks at the end never print; an aligned text loses those in front too, and says how many.
    int start = 0, end = length;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        end--;
    if (alignment != 0)
        while (start < end && (text[start] == ' ' || text[start] == '\t'))
            start++;
    RwItem *item = new_item(table, record, RW_ITEM_TEXT);
    auto *content = static_cast<RwTextContent *>(sm_zalloc(sizeof(RwTextContent)));
    char *kept = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(end - start) + 1));
    if (!item || !content || !kept) {
        sm_ffree(kept);
        sm_ffree(content);
        rw_item_free(item);
        return nullptr;
    }
    item->content = content;
    std::memcpy(kept, text + start, static_cast<std::size_t>(end - start));
    kept[end - start] = '\0';
    rw_translate_text(kept, end - start);
    content->text = kept;
    take_font(content, record.object);
    if (record.flags & RW_AREA_CONTINUATION)
        content->style |= RW_STYLE_HIDDEN;
    item->alignment = alignment;
    item->column = column;
    item->offset = start;
    item->length = end - start;
    item->cells = item->width / 100;
    return item;
}

// A hidden text of one character standing for a further line of a taller line piece, picture
// or chart.
RwItem *placeholder_item(const RwItemTable *table, const RwAreaItem &record)
{
    RwItem *item = new_item(table, record, RW_ITEM_TEXT);
    auto *content = static_cast<RwTextContent *>(sm_zalloc(sizeof(RwTextContent)));
    char *text = static_cast<char *>(sm_zalloc(2));
    if (!item || !content || !text) {
        sm_ffree(text);
        sm_ffree(content);
        rw_item_free(item);
        return nullptr;
    }
    item->content = content;
    content->text = text;
    content->style = RW_STYLE_QUEUED | RW_STYLE_HIDDEN;
    item->length = 1;
    item->cells = item->width / 100;
    return item;
}

RwItem *line_item(const RwItemTable *table, const RwAreaItem &record)
{
    if (record.x < 0 && record.x + record.width < 0)
        return nullptr;
    RwItem *item = new_item(table, record, RW_ITEM_LINE);
    auto *content = static_cast<RwLineContent *>(sm_zalloc(sizeof(RwLineContent)));
    if (!item || !content) {
        sm_ffree(content);
        rw_item_free(item);
        return nullptr;
    }
    item->content = content;
    content->kind = record.type;
    content->second = static_cast<SmArea *>(record.object)->style; // the line style, carried with the kind
    item->cells = item->width / 100 > 0 ? item->width / 100 : 1;
    item->length = item->cells;
    return item;
}

// A picture (its content from the screen's picture cache, shared) or a chart (dumped into a
// file of its own); nothing when no content could be made.
RwItem *content_item(const RwItemTable *table, const RwAreaItem &record)
{
    void *content = rw_item_content(record.type, record.object);
    if (!content)
        return nullptr;
    RwItem *item = new_item(table, record, record.type == RW_AREA_PICTURE ? RW_ITEM_IMAGE : RW_ITEM_FILE);
    if (!item) {
        // Only a chart's dump belongs to the item; a picture stays in its cache.
        RwItem holder{};
        holder.flags = record.type == RW_AREA_PICTURE ? RW_ITEM_IMAGE : RW_ITEM_FILE;
        holder.content = content;
        rw_item_release(&holder);
        return nullptr;
    }
    item->content = content;
    item->cells = item->width / 100 > 0 ? item->width / 100 : 1;
    item->length = item->cells;
    return item;
}

} // namespace

RwItem *rw_item_make(RwItemTable *table, int index, int right_limit)
{
    if (!table || !table->items || index < 0 || index >= table->count)
        return nullptr;
    const RwAreaItem &record = table->items[index];
    if (hidden_widget(record.object) || rw_item_info(table, index, 6, nullptr))
        return nullptr;
    const bool continuation = (record.flags & RW_AREA_CONTINUATION) != 0;
    RwItem *item = nullptr;
    switch (record.type) {
    case RW_AREA_FIELD:
    case RW_AREA_LABEL: item = text_item(table, index, right_limit); break;
    case RW_AREA_PICTURE:
    case RW_AREA_CHART:
        if (record.x < 0 && record.x + record.width < 0)
            return nullptr;
        item = continuation ? placeholder_item(table, record) : content_item(table, record);
        break;
    default:
        if (record.type < RW_LINE_HORIZONTAL || record.type > RW_LINE_VERTICAL_BOTTOM)
            return nullptr;
        item = continuation ? placeholder_item(table, record) : line_item(table, record);
        break;
    }
    // A continuation stands in for space only; the object's links and markup go out once.
    if (item && !continuation)
        // A chart's columns and lines count both ends: its box runs from the middle of its first
        // cell to the middle of its last.
        item->webdata = rw_item_webdata(record.object, record.type == RW_AREA_CHART, record.width / 100 + 1,
                                        record.height / 100 + 1);
    return item;
}
