// Properties of splitter frames (kind 17) and panes (kind 18), and the splitter properties of
// screens (frameset, splitter, pane).
//
// The property classes only forward to the splitter hook: the splitter module owns the frames
// and answers with pr_splitter_prop_get and pr_splitter_prop_set. Without a splitter module
// every such property answers PR_E_PROP.
//
// Changing a frame's rows or columns builds the new pane table completely before anything of
// the old one is given up, so a failure leaves the old layout in place.
#include "property/handlers/pr_splitter.h"

#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_splitter.h"

#include <cstring>

namespace {

// Row heights and column widths are edit entries of the frame, one item per row or column. The
// form name is an entry of the pane.
constexpr int kRowHeightKey = 117;
constexpr int kColWidthKey = 118;
constexpr int kPaneFormKey = 116;
// The limit applies to rows and columns separately, so a frame can reach 16 * 16 = 256 panes.
constexpr int kMaxPanes = 16;

int answer_int(PropRequest *request, int value)
{
    request->type = PR_TYPE_INT;
    request->ival = value;
    return 0;
}

// The cast relies on the record stored under EXT_SPLIT_ATTACH being the start of a
// SplitAttachment. A screen without that record gives null.
SplitAttachment *attachment(void *screen)
{
    return reinterpret_cast<SplitAttachment *>(ext_find(obj_chain(screen), EXT_SPLIT_ATTACH));
}

// The pane that shows a screen, or holds a nested frame; null when none.
SplitPane *holding_pane(int kind, void *object)
{
    if (kind == SM_OBJ_SCREEN) {
        // A screen knows its pane only through this attachment, so code that moves panes in memory
        // must update it, as change_layout does.
        SplitAttachment *attached = attachment(object);
        return attached ? attached->pane : nullptr;
    }
    if (kind == SM_OBJ_SPLIT_FRAME)
        return static_cast<SplitFrame *>(object)->parent_pane;
    return nullptr;
}

// A pane answers its own frame, while a screen or a frame answers the one around it. The outermost
// frame therefore gives null, not itself.
SplitFrame *holding_frame(int kind, void *object)
{
    if (kind == SM_OBJ_SPLIT_PANE)
        return static_cast<SplitPane *>(object)->frame;
    SplitPane *pane = holding_pane(kind, object);
    return pane ? pane->frame : nullptr;
}

// Frames and panes carry their owner in the object head. A screen goes by way of the pane that
// shows it, so one shown in no pane has no frameset here.
SmScreen *frameset_of(int kind, void *object)
{
    if (kind == SM_OBJ_SPLIT_FRAME || kind == SM_OBJ_SPLIT_PANE)
        return obj_head(object)->owner;
    SplitFrame *frame = holding_frame(kind, object);
    return frame ? frame->head.owner : nullptr;
}

// Finds a pane's position from its address, which works because all panes of a frame lie in one
// array. Callers take a negative result as the error code.
int pane_index(SplitPane *pane)
{
    SplitFrame *frame = pane->frame;
    if (!frame || !frame->panes || frame->rows <= 0 || frame->cols <= 0)
        return PR_E_OBJECT;
    long index = pane - frame->panes;
    // A frame of 2 rows and 3 columns accepts the indexes 0 to 5.
    if (index < 0 || index >= static_cast<long>(frame->rows) * frame->cols)
        return PR_E_OBJECT;
    return static_cast<int>(index);
}

int get_multi_size(PropRequest *r)
{
    auto *frame = static_cast<SplitFrame *>(r->object);
    int count = r->prop == PR_SPLITTER_ROW_HEIGHT ? frame->rows : frame->cols;
    if (r->item < 1 || r->item > count)
        return PR_E_PROP_ITEM;
    // The hook is called before the entry is looked up, so sizes the splitter module stores during
    // the call are the ones answered.
    if (SmSplitterHook hook = sm_splitter_get_hook())
        hook(SPLIT_HOOK_SIZES_UPDATE, 0, frame);
    int key = r->prop == PR_SPLITTER_ROW_HEIGHT ? kRowHeightKey : kColWidthKey;
    int length = 0;
    const unsigned char *data = edit_find_nth(obj_chain(frame), key, -1, r->item, &length);
    char *text = sm_scratch_buf();
    int n = 0;
    // Copying stops at the entry's length, at a zero byte or one short of the buffer's end, which
    // leaves room for the terminator. A missing entry ends as an empty string.
    while (data && n < length && n < SM_SCRATCH_SIZE - 1 && data[n])
        n++;
    if (n)
        std::memcpy(text, data, static_cast<std::size_t>(n));
    text[n] = '\0';
    r->type = PR_TYPE_STR;
    r->sval = text;
    return 0;
}

int set_multi_size(PropRequest *r)
{
    auto *frame = static_cast<SplitFrame *>(r->object);
    int count = r->prop == PR_SPLITTER_ROW_HEIGHT ? frame->rows : frame->cols;
    if (r->item < 1 || r->item > count)
        return PR_E_PROP_ITEM;
    int key = r->prop == PR_SPLITTER_ROW_HEIGHT ? kRowHeightKey : kColWidthKey;
    const char *text = r->sval ? r->sval : "";
    // An empty text is passed as null, so the item then holds no size text of its own.
    if (edit_put(frame, key, -1, r->item, *text ? text : nullptr, 0) < 0)
        return PR_E_MALLOC;
    // The module is told after the store, so it finds the new text in the frame. Without a module
    // the text is simply kept.
    if (SmSplitterHook hook = sm_splitter_get_hook())
        hook(SPLIT_HOOK_SIZES_STORED, 0, frame);
    return 0;
}

void free_pane_edits(SplitPane *pane) { ext_free_chain(&pane->head.ext); }

// Moves each pane to the same row and column of a new table, drops those that no longer fit and
// names the added ones. The SplitFrame itself stays at its address, so the panes' pointers to it
// remain valid.
int change_layout(PropRequest *r)
{
    auto *frame = static_cast<SplitFrame *>(r->object);
    bool rows = r->prop == PR_SPLITTER_ROWS;
    int other = rows ? frame->cols : frame->rows;
    // The lower limit is 2 when the other direction has just one, so a layout change cannot leave
    // a frame with a single pane: with 1 row, columns may be 2 to 16.
    if (int error = pr_range_check(r, other == 1 ? 2 : 1, kMaxPanes))
        return error;
    int new_rows = rows ? r->ival : frame->rows;
    int new_cols = rows ? frame->cols : r->ival;
    std::size_t count = static_cast<std::size_t>(new_rows) * static_cast<std::size_t>(new_cols);
    // Both tables are obtained before the hook is called or the old panes are touched, so running
    // out of memory changes nothing.
    auto *panes = static_cast<SplitPane *>(sm_fmalloc(count * sizeof(SplitPane)));
    auto *starts = static_cast<SplitPane **>(
        sm_fmalloc(static_cast<std::size_t>(new_rows) * sizeof(SplitPane *)));
    if (!panes || !starts) {
        sm_ffree(panes);
        sm_ffree(starts);
        return PR_E_MALLOC;
    }
    std::memset(panes, 0, count * sizeof(SplitPane));
    // New panes begin without edits or content, with the frame's owner and a pointer back to the
    // frame.
    for (std::size_t i = 0; i < count; i++)
        panes[i] = SplitPane{{SM_OBJ_SPLIT_PANE, nullptr, frame->head.owner}, frame, nullptr};
    // Panes are stored row by row; with 3 columns, starts[1] is panes + 3.
    for (int row = 0; row < new_rows; row++)
        starts[row] = panes + static_cast<std::size_t>(row) * static_cast<std::size_t>(new_cols);
    // The copy keeps the old size and table pointers for the loops below and for the frees at the
    // end, after the frame's own fields have been replaced.
    SplitFrame before = *frame;
    SmSplitterHook hook = sm_splitter_get_hook();
    if (hook)
        hook(SPLIT_HOOK_LAYOUT_CHANGING, 0, &before);
    for (int row = 0; row < before.rows && before.panes; row++)
        for (int col = 0; col < before.cols; col++) {
            SplitPane *old = &before.panes[row * before.cols + col];
            obj_release_attachments(old);
            // Position decides, not index: going from 2 x 2 to 2 x 3, the pane at row 1, column 0
            // moves from index 2 to index 3.
            if (row < new_rows && col < new_cols) {
                SplitPane *moved = &starts[row][col];
                moved->head.ext = old->head.ext;
                moved->content = old->content;
                // The edit chain now belongs to the new pane. Clearing the old pointer keeps a
                // single owner.
                old->head.ext = nullptr;
                // Content points back at its pane by address, so a nested frame and a shown screen
                // must both be redirected, or they would refer to the old table once it is freed.
                if (moved->content && obj_kind(moved->content) == SM_OBJ_SPLIT_FRAME)
                    static_cast<SplitFrame *>(moved->content)->parent_pane = moved;
                if (moved->content && obj_kind(moved->content) == SM_OBJ_SCREEN)
                    if (SplitAttachment *attached = attachment(moved->content))
                        attached->pane = moved;
            } else {
                // A pane outside the new size has nowhere to hand its edits, so its chain is freed
                // here.
                free_pane_edits(old);
            }
        }
    for (int row = 0; row < new_rows; row++)
        for (int col = 0; col < new_cols; col++) {
            // Kept panes brought their name along in the edit chain. Growing from 2 x 2 to 2 x 3,
            // only the panes at (0,2) and (1,2) get a fresh one.
            bool kept = row < before.rows && col < before.cols && before.panes;
            if (kept)
                continue;
            const char *name = screen_unique_name(frame->head.owner, "pane");
            if (name)
                edit_set_str(&starts[row][col], 1, name);
        }
    // The old tables can go now because chains, contents and back pointers have all been moved off
    // them.
    sm_ffree(before.panes);
    sm_ffree(before.row_starts);
    // Size and tables are switched together before the final hook call, since lookups multiply by
    // cols and would go astray if the two disagreed.
    frame->rows = new_rows;
    frame->cols = new_cols;
    frame->panes = panes;
    frame->row_starts = starts;
    if (hook)
        hook(SPLIT_HOOK_LAYOUT_DONE, 0, frame);
    return 0;
}

// The name is copied to the scratch buffer, and a pane without a form answers an empty string
// rather than an error.
int get_pane_form(PropRequest *r)
{
    int length = 0;
    const unsigned char *data = edit_find_sub(obj_chain(r->object), kPaneFormKey, 0, &length);
    char *text = sm_scratch_buf();
    int n = 0;
    while (data && n < length && n < SM_SCRATCH_SIZE - 1 && data[n])
        n++;
    if (n)
        std::memcpy(text, data, static_cast<std::size_t>(n));
    text[n] = '\0';
    r->type = PR_TYPE_STR;
    r->sval = text;
    return 0;
}

int set_pane_form(PropRequest *r)
{
    auto *pane = static_cast<SplitPane *>(r->object);
    // A pane that holds a nested frame cannot show a form, so the set is refused.
    if (pane->content && obj_kind(pane->content) == SM_OBJ_SPLIT_FRAME)
        return PR_E_NO_SET;
    const char *text = r->sval ? r->sval : "";
    // The longest accepted name has 251 characters, as 251 + 4 is still below 256.
    if (std::strlen(text) + 4 >= 256)
        return PR_E_RANGE;
    if (edit_put(pane, kPaneFormKey, 0, 0, *text ? text : nullptr, 0) < 0)
        return PR_E_MALLOC;
    SmSplitterHook hook = sm_splitter_get_hook();
    // The name is already stored when the hook runs, so the module can read it from the pane. A
    // missing module or a nonzero answer gives PR_E_ERROR.
    return hook && hook(SPLIT_HOOK_PANE_FORM, 0, pane) == 0 ? 0 : PR_E_ERROR;
}

} // namespace

// Row and column count from 0, and anything outside the frame gives null. With 3 columns, row 1
// and column 2 lead to index 5, the same layout that change_layout builds.
SplitPane *split_frame_pane(SplitFrame *frame, int row, int col)
{
    if (!frame || !frame->panes || row < 0 || col < 0 || row >= frame->rows || col >= frame->cols)
        return nullptr;
    return &frame->panes[row * frame->cols + col];
}

// Each property is tied to the kinds that have it, and the kind is tested before the object is
// cast, so a wrong combination ends in PR_E_PROP.
int pr_splitter_prop_get(PropRequest *r)
{
    int kind = r->kind;
    bool frame_kind = kind == SM_OBJ_SPLIT_FRAME;
    bool pane_kind = kind == SM_OBJ_SPLIT_PANE;
    switch (r->prop) {
    case PR_SPLITTER_ROWS:
        return frame_kind ? answer_int(r, static_cast<SplitFrame *>(r->object)->rows) : PR_E_PROP;
    case PR_SPLITTER_COLS:
        return frame_kind ? answer_int(r, static_cast<SplitFrame *>(r->object)->cols) : PR_E_PROP;
    case PR_SPLITTER_ROW_HEIGHT:
    case PR_SPLITTER_COL_WIDTH: return frame_kind ? get_multi_size(r) : PR_E_PROP;
    case PR_PANE_FORM: return pane_kind ? get_pane_form(r) : PR_E_PROP;
    case PR_NAME: return frame_kind || pane_kind ? pr_name_get(r) : PR_E_PROP;
    case PR_ID: return frame_kind || pane_kind ? pr_id_get(r) : PR_E_PROP;
    case PR_WIDGET_TYPE: return frame_kind || pane_kind ? pr_widget_type_get(r) : PR_E_PROP;
    case PR_MEMBER:
        if (frame_kind) {
            auto *frame = static_cast<SplitFrame *>(r->object);
            // The column count is tested first because the item is divided by it below.
            if (frame->cols <= 0 || r->item < 1)
                return PR_E_PROP_ITEM;
            // Items count from 1, row by row: item 5 with 3 columns is row 1, column 1. An item
            // past the last pane yields null and so PR_E_PROP_ITEM.
            SplitPane *pane =
                split_frame_pane(frame, (r->item - 1) / frame->cols, (r->item - 1) % frame->cols);
            return pane ? pr_set_obj_result(r, SM_OBJ_SPLIT_PANE, pane) : PR_E_PROP_ITEM;
        }
        if (pane_kind) {
            // An empty pane has no content: its member is the object id 0.
            void *content = static_cast<SplitPane *>(r->object)->content;
            return pr_set_obj_result(r, content ? obj_kind(content) : SM_OBJ_SCREEN, content);
        }
        return PR_E_PROP;
    case PR_FRAMESET: {
        SmScreen *screen = frameset_of(kind, r->object);
        return screen ? pr_set_obj_result(r, SM_OBJ_SCREEN, screen) : PR_E_PROP;
    }
    case PR_SPLITTER: {
        SplitFrame *frame = holding_frame(kind, r->object);
        return frame ? pr_set_obj_result(r, SM_OBJ_SPLIT_FRAME, frame) : PR_E_PROP;
    }
    case PR_PANE: {
        // This property names the pane around an object; asked of a pane itself it answers
        // PR_E_PROP.
        SplitPane *pane = pane_kind ? nullptr : holding_pane(kind, r->object);
        return pane ? pr_set_obj_result(r, SM_OBJ_SPLIT_PANE, pane) : PR_E_PROP;
    }
    case PR_PANE_ROW:
    case PR_PANE_COL:
    case PR_PANE_INDEX: {
        if (!pane_kind)
            return PR_E_PROP;
        auto *pane = static_cast<SplitPane *>(r->object);
        int index = pane_index(pane);
        if (index < 0)
            return index;
        int cols = pane->frame->cols;
        // Answers count from 1, while the index counts from 0: index 4 with 3 columns gives row 2,
        // column 2 and pane index 5.
        int value = r->prop == PR_PANE_ROW   ? index / cols + 1
                    : r->prop == PR_PANE_COL ? index % cols + 1
                                             : index + 1;
        return answer_int(r, value);
    }
    default: return PR_E_PROP;
    }
}

int pr_splitter_prop_set(PropRequest *r)
{
    int kind = r->kind;
    switch (r->prop) {
    case PR_SPLITTER_ROWS:
    case PR_SPLITTER_COLS:
        if (kind != SM_OBJ_SPLIT_FRAME)
            return PR_E_PROP;
        // The layout can be changed by interactive requests only; any other set is refused before
        // the value is examined.
        if (!(r->flags & PR_REQ_INTERACTIVE))
            return PR_E_NO_SET;
        return change_layout(r);
    case PR_SPLITTER_ROW_HEIGHT:
    case PR_SPLITTER_COL_WIDTH:
        return kind == SM_OBJ_SPLIT_FRAME ? set_multi_size(r) : PR_E_PROP;
    case PR_PANE_FORM: return kind == SM_OBJ_SPLIT_PANE ? set_pane_form(r) : PR_E_PROP;
    case PR_NAME:
        if (kind != SM_OBJ_SPLIT_FRAME && kind != SM_OBJ_SPLIT_PANE)
            return PR_E_PROP;
        // The owner is passed along with the object because a frame or pane is named within its
        // screen.
        return pr_name_set(r, obj_head(r->object)->owner, r->object);
    // These are known but read-only, so they answer PR_E_NO_SET, unlike an unknown property, which
    // gets PR_E_PROP. The kind is not tested here.
    case PR_ID:
    case PR_WIDGET_TYPE:
    case PR_MEMBER:
    case PR_FRAMESET:
    case PR_SPLITTER:
    case PR_PANE:
    case PR_PANE_ROW:
    case PR_PANE_COL:
    case PR_PANE_INDEX: return PR_E_NO_SET;
    default: return PR_E_PROP;
    }
}

// The request itself is handed over, so the module writes the answer straight into it and its
// status is returned unchanged. The hook is fetched on each call, so one installed later takes
// effect at once.
int pr_splitter_forward_get(PropRequest *request)
{
    SmSplitterHook hook = sm_splitter_get_hook();
    return hook ? hook(SPLIT_HOOK_PROP_GET, 0, request) : PR_E_PROP;
}

int pr_splitter_forward_set(PropRequest *request)
{
    SmSplitterHook hook = sm_splitter_get_hook();
    return hook ? hook(SPLIT_HOOK_PROP_SET, 0, request) : PR_E_PROP;
}

namespace {

// The macro has neither a trailing comma nor the closing zero row, so the table that uses it must
// add both.
#define MEMO_ROWS                                                                                  \
    {PR_MEMO1, 27, 0, nullptr, nullptr}, {PR_MEMO2, 28, 0, nullptr, nullptr},                      \
        {PR_MEMO3, 29, 0, nullptr, nullptr}, {PR_MEMO4, 30, 0, nullptr, nullptr},                  \
        {PR_MEMO5, 31, 0, nullptr, nullptr}, {PR_MEMO6, 32, 0, nullptr, nullptr},                  \
        {PR_MEMO7, 33, 0, nullptr, nullptr}, {PR_MEMO8, 34, 0, nullptr, nullptr},                  \
        {PR_MEMO9, 35, 0, nullptr, nullptr}, {PR_COMMENTS, 58, 0, nullptr, nullptr}

// Frames and panes share this table. Its texts are read and written without the splitter hook.
const PropDescriptor memo_rows[] = {
    MEMO_ROWS,
    {0, 0, 0, nullptr, nullptr},
};

// The rows name the properties of a frame but carry no handlers. The switches in
// pr_splitter_prop_get and pr_splitter_prop_set do the work, so a new row needs a case there as
// well.
const PropDescriptor frame_props[] = {
    {PR_SPLITTER_ROWS, 0, 0, nullptr, nullptr},   {PR_SPLITTER_COLS, 0, 0, nullptr, nullptr},
    {PR_SPLITTER_ROW_HEIGHT, 0, 0, nullptr, nullptr},
    {PR_SPLITTER_COL_WIDTH, 0, 0, nullptr, nullptr},
    {PR_NAME, 0, 0, nullptr, nullptr},            {PR_ID, 0, 0, nullptr, nullptr},
    {PR_WIDGET_TYPE, 0, 0, nullptr, nullptr},     {PR_MEMBER, 0, 0, nullptr, nullptr},
    {PR_FRAMESET, 0, 0, nullptr, nullptr},        {PR_SPLITTER, 0, 0, nullptr, nullptr},
    {PR_PANE, 0, 0, nullptr, nullptr},            {0, 0, 0, nullptr, nullptr},
};

// PR_PANE is left out on purpose of kind: the getter has no answer to it for a pane. The row,
// column and index properties appear only here.
const PropDescriptor pane_props[] = {
    {PR_PANE_FORM, 0, 0, nullptr, nullptr},  {PR_NAME, 0, 0, nullptr, nullptr},
    {PR_ID, 0, 0, nullptr, nullptr},         {PR_WIDGET_TYPE, 0, 0, nullptr, nullptr},
    {PR_MEMBER, 0, 0, nullptr, nullptr},     {PR_FRAMESET, 0, 0, nullptr, nullptr},
    {PR_SPLITTER, 0, 0, nullptr, nullptr},   {PR_PANE_ROW, 0, 0, nullptr, nullptr},
    {PR_PANE_COL, 0, 0, nullptr, nullptr},   {PR_PANE_INDEX, 0, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

} // namespace

// The two rows take different paths: memos go directly to the edit list and work without a
// splitter module, while frame properties pass through its hook.
extern const PropClassRow pr_split_frame_rows[] = {
    {SM_OBJ_SPLIT_FRAME, memo_rows, 8, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_SPLIT_FRAME, frame_props, 4, pr_splitter_forward_get, pr_splitter_forward_set},
};

// Panes follow the same split as frames, with pane_props in place of frame_props.
extern const PropClassRow pr_split_pane_rows[] = {
    {SM_OBJ_SPLIT_PANE, memo_rows, 8, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_SPLIT_PANE, pane_props, 4, pr_splitter_forward_get, pr_splitter_forward_set},
};
