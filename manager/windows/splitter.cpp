// Splitters and their panes (see splitter.h).
//
// Splitter records come from outside files: a record that names a grid of no panes, a pane
// outside its frame, or edits that run past the record is refused without touching the screen.
#include "manager/windows/splitter.h"

#include <cstring>
#include <string>
#include <vector>

#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "manager/windows/window_setup.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_splitter.h"

namespace {

// Record subtypes under record type 41. A frame record (2) has its row and column count in its
// first two bytes, a pane record (1) its zero-based row and column; edits follow in both.
constexpr int kSubtypePane = 1;
constexpr int kSubtypeFrame = 2;
// A pane names its content in edit 116, and the subkey tells how to take the name: 0 is a form to
// open as a window, 17 a frame in the same screen's list.
constexpr int kContentEdit = 116;
constexpr int kContentForm = 0;
constexpr int kContentFrame = 17;
// Sent through the hook while the frame is still whole, just before it leaves its list and its
// memory is released.
constexpr int kFreed = 209;
constexpr int kMemoryMessage = 32769;
// Bounds both the recursion into nested frames and the walk outwards through pane links, so links
// that form a ring cannot loop forever.
constexpr int kMaxDepth = 64;

// Goes through the installed hook instead of calling this module directly, so a layer chained in
// front sees the request too. Without a hook the answer is 0.
int send(int code, long argument, void *data)
{
    SmSplitterHook hook = sm_splitter_get_hook();
    return hook ? hook(code, argument, data) : 0;
}

// A form shown in a pane carries this extension, which points back to the pane. Null means the
// screen was never linked to one; a record whose pane is null counts as unlinked as well.
SplitAttachment *pane_link(SmScreen *screen)
{
    return screen ? reinterpret_cast<SplitAttachment *>(ext_find(screen->head.ext, EXT_SPLIT_ATTACH)) : nullptr;
}

int pane_count(const SplitFrame *frame) { return frame->rows * frame->cols; }

// A window counts as stacked when its position is no greater than the window count. Callers test
// this before selecting or closing a window that may already be gone.
bool on_stack(const SmScreen *window) { return window && window_position(window) <= sm_wcount(); }

// Makes an unlinked frame whose panes are all empty. The panes lie in one block, row after row,
// and row_starts points into it: with 2 rows of 3, row 1 starts at pane 3. Rows and columns must
// not be 0; the caller owns the result until it is put in a list.
SplitFrame *frame_new(SmScreen *screen, int rows, int cols)
{
    auto *frame = static_cast<SplitFrame *>(sm_fmalloc(sizeof(SplitFrame)));
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    auto *panes = static_cast<SplitPane *>(sm_fmalloc(count * sizeof(SplitPane)));
    auto *starts = static_cast<SplitPane **>(sm_fmalloc(static_cast<std::size_t>(rows) * sizeof(SplitPane *)));
    // The three blocks are checked together, so when one allocation fails the others are given
    // back and nothing is left half made.
    if (!frame || !panes || !starts) {
        sm_ffree(frame);
        sm_ffree(panes);
        sm_ffree(starts);
        return nullptr;
    }
    std::memset(frame, 0, sizeof(SplitFrame));
    frame->head = SmObjHead{SM_OBJ_SPLIT_FRAME, nullptr, screen};
    frame->rows = rows;
    frame->cols = cols;
    frame->panes = panes;
    frame->row_starts = starts;
    for (std::size_t i = 0; i < count; i++)
        panes[i] = SplitPane{{SM_OBJ_SPLIT_PANE, nullptr, screen}, frame, nullptr};
    for (int row = 0; row < rows; row++)
        starts[row] = panes + static_cast<std::size_t>(row) * static_cast<std::size_t>(cols);
    return frame;
}

// Frees the frame's own edits and its three blocks, but not the panes' extension chains. A caller
// whose panes hold chains must free or move them first, and must take the frame out of its list.
void frame_release(SplitFrame *frame)
{
    ext_free_chain(&frame->head.ext);
    sm_ffree(frame->panes);
    sm_ffree(frame->row_starts);
    sm_ffree(frame);
}

// Reads a record's body whole; the file's error code, or -5, on a short read.
int read_body(KFILE *file, const BinRecordHeader *header, std::vector<unsigned char> &body)
{
    const long head = header->short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
    const long length = header->length - head;
    // Both record kinds start with two place bytes, so a shorter body is refused and callers may
    // read body[0] and body[1] unchecked.
    if (length < 2)
        return -1;
    // The record's end is compared with the file size before the buffer is sized, so a false
    // length in the file does not cause a huge allocation. A negative size skips this test, and
    // the read itself then has to detect a short record.
    const long size = kw_size(file);
    if (size >= 0 && header->start + header->length > size)
        return kw_error(file) ? kw_error(file) : -5;
    body.resize(static_cast<std::size_t>(length));
    if (kw_read(file, body.data(), length) != length)
        return kw_error(file) ? kw_error(file) : -5;
    return 0;
}

// Attaches the body's edits after its two leading bytes; -1 when they do not form a whole run.
int attach_edits(void *object, const std::vector<unsigned char> &body)
{
    const long length = static_cast<long>(body.size()) - 2;
    if (length <= 0)
        return 0;
    const long run = edit_run_length_within(body.data() + 2, length);
    if (run < 0)
        return -1;
    // A run of at most one byte holds no edit worth attaching, so the object keeps an empty chain
    // and the record still counts as good.
    if (run <= 1)
        return 0;
    return edit_list_attach(object, body.data() + 2, run) == 0 ? 0 : -5;
}

// Builds the frame completely before linking it, so a bad record or a lack of memory leaves the
// screen's frames as they were. Each count is one byte, which limits a frame to 255 x 255 = 65025
// panes.
int read_frame(SmScreen *screen, KFILE *file, const BinRecordHeader *header)
{
    std::vector<unsigned char> body;
    if (int error = read_body(file, header, body))
        return error;
    const int rows = body[0], cols = body[1];
    if (rows == 0 || cols == 0)
        return -1; // a frame of no panes: nothing could ever fill it
    SplitFrame *frame = frame_new(screen, rows, cols);
    if (!frame)
        return -5;
    if (int error = attach_edits(frame, body)) {
        frame_release(frame);
        return error;
    }
    SplitList *list = sm_splitter_list(screen, true);
    if (!list) {
        frame_release(frame);
        return -5;
    }
    // The new frame goes to the end of the list. The pane records that follow rely on this, since
    // read_pane fills the last frame, and linking starts from the first.
    SplitFrame **link = &list->first;
    while (*link)
        link = &(*link)->next;
    *link = frame;
    return 0;
}

// A pane record belongs to the frame read most recently, so it is refused when no frame came
// before it.
int read_pane(SmScreen *screen, KFILE *file, const BinRecordHeader *header)
{
    SplitList *list = sm_splitter_list(screen, false);
    if (!list || !list->first)
        return -1;
    std::vector<unsigned char> body;
    if (int error = read_body(file, header, body))
        return error;
    SplitFrame *last = list->first;
    while (last->next)
        last = last->next;
    // The pane's place comes from the file: one outside the frame is refused.
    SplitPane *pane = split_frame_pane(last, body[0], body[1]);
    if (!pane)
        return -1;
    // The edits are collected on a temporary pane, so a damaged record leaves the real pane
    // untouched. On success the chain changes owner, and a second record for the same pane
    // replaces the edits of the first.
    SplitPane fresh{{SM_OBJ_SPLIT_PANE, nullptr, screen}, last, nullptr};
    if (int error = attach_edits(&fresh, body)) {
        ext_free_chain(&fresh.head.ext);
        return error;
    }
    ext_free_chain(&pane->head.ext);
    pane->head.ext = fresh.head.ext;
    return 0;
}

int read_record(SmSplitterFileArgs *args)
{
    auto *screen = static_cast<SmScreen *>(args->screen ? args->screen : sm_cur_screen);
    // Without a header there is nothing to read; the call only makes sure that the screen has a
    // splitter list.
    if (!args->header) {
        return sm_splitter_list(screen, true) ? 0 : -5;
    }
    auto *file = static_cast<KFILE *>(args->file);
    auto *header = static_cast<BinRecordHeader *>(args->header);
    if (!screen || !file)
        return -1;
    if (header->subtype == kSubtypeFrame)
        return read_frame(screen, file, header);
    if (header->subtype == kSubtypePane)
        return read_pane(screen, file, header);
    return -1;
}

// Writes the frame record and then its panes row by row, the order the reader needs. A 2 x 2 frame
// gives five records: the frame with bytes 2,2, then panes 0,0 0,1 1,0 and 1,1.
int write_frame(KFILE *file, SplitFrame *frame)
{
    // Asks for the sizes to be brought up to date before the edits are written, because the edit
    // runs below are taken as they stand at that moment.
    send(SPLIT_HOOK_SIZES_UPDATE, 0, frame);
    auto write_one = [file](int subtype, int a, int b, ExtRecord *chain) {
        const unsigned char *run = edit_list_data(chain);
        const long length = edit_run_length(run);
        BinRecordHeader header{};
        header.type = 41;
        header.subtype = subtype;
        // Edits too long for the short form take the long one.
        header.short_form = KW_SHORT_HEADER + 2 + length <= KW_SHORT_MAX ? 1 : 0;
        header.length = header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
        if (kw_bin_begin_record(file, &header) != 0)
            return -1;
        const unsigned char place[2] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b)};
        if (kw_write(file, place, 2) != 2 || kw_write(file, run, length) != length)
            return -1;
        return kw_bin_end_record(file, &header);
    };
    if (write_one(kSubtypeFrame, frame->rows, frame->cols, frame->head.ext) != 0)
        return -1;
    for (int row = 0; row < frame->rows; row++)
        for (int col = 0; col < frame->cols; col++)
            if (write_one(kSubtypePane, row, col, split_frame_pane(frame, row, col)->head.ext) != 0)
                return -1;
    return 0;
}

// A screen without a splitter list writes nothing and succeeds. The first frame that fails ends
// the writing with -1, leaving the records before it in the file.
int write_records(SmSplitterFileArgs *args)
{
    SplitList *list = sm_splitter_list(static_cast<SmScreen *>(args->screen), false);
    if (!list)
        return 0;
    auto *file = static_cast<KFILE *>(args->file);
    for (SplitFrame *frame = list->first; frame; frame = frame->next)
        if (write_frame(file, frame) != 0)
            return -1;
    return 0;
}

bool named(void *object, const char *name)
{
    const char *own = obj_name(object);
    return own && name && std::strcmp(own, name) == 0;
}

// The first match in list order wins, and a frame is tested before its own panes. The result is
// left untouched when nothing matches, so the caller must preset it.
void find(ObjFindRequest *request)
{
    SplitList *list = sm_splitter_list(request->screen, false);
    for (SplitFrame *frame = list ? list->first : nullptr; frame; frame = frame->next) {
        if (named(frame, request->name)) {
            *request->result = frame;
            return;
        }
        for (int i = 0; i < pane_count(frame); i++)
            if (named(&frame->panes[i], request->name)) {
                *request->result = &frame->panes[i];
                return;
            }
    }
}

// Calls back for each frame and then its panes until a callback answers nonzero; that answer is
// both stored and returned. When the walk runs to its end the result is not written.
int walk(ObjWalkRequest *request)
{
    SplitList *list = sm_splitter_list(request->screen, false);
    for (SplitFrame *frame = list ? list->first : nullptr; frame; frame = frame->next) {
        if (int answer = request->callback(SM_OBJ_SPLIT_FRAME, frame, request->data))
            return *request->result = answer;
        for (int i = 0; i < pane_count(frame); i++) {
            SplitPane *pane = &frame->panes[i];
            // A pane filled by a nested frame is passed over: the nested frame is in the same list
            // and gets its own callback from the outer loop.
            if (pane->content && obj_kind(pane->content) == SM_OBJ_SPLIT_FRAME)
                continue;
            if (int answer = request->callback(SM_OBJ_SPLIT_PANE, pane, request->data))
                return *request->result = answer;
        }
    }
    return 0;
}

// The content edit of a pane (its subkey is the content kind): its kind and name; false when
// it names nothing.
bool content_of(SplitPane *pane, int *kind, std::string *name)
{
    // The form edit is looked up first, so it wins when a pane has both kinds. If it is there but
    // empty, the pane names nothing and the frame edit is not consulted.
    for (int wanted : {kContentForm, kContentFrame}) {
        int length = 0;
        const unsigned char *data = edit_find_sub(pane->head.ext, kContentEdit, wanted, &length);
        if (!data)
            continue;
        int n = 0;
        // The name ends at the first zero byte or at the edit's length, whichever comes first, so
        // an unterminated edit is not read past its end.
        while (n < length && data[n])
            n++;
        *kind = wanted;
        name->assign(reinterpret_cast<const char *>(data), static_cast<std::size_t>(n));
        return !name->empty();
    }
    return false;
}

// Cuts the link to the pane before closing, so that freeing the screen finds no pane to write to.
// Callers clear the pane's content themselves beforehand.
void close_form(SmScreen *form)
{
    if (SplitAttachment *link = pane_link(form))
        link->pane = nullptr;
    ext_detach(form, EXT_SPLIT_ATTACH, true);
    if (!on_stack(form))
        return;
    if (sm_cur_screen != form)
        sm_wselect_ptr(form);
    // Closing works on the current screen, so this is tested again after the selection: if the
    // form did not become current, another window would be closed in its place.
    if (sm_cur_screen == form)
        sm_close_screen();
}

// Opens a pane's form as a sibling window at 0,0; the pane stays empty when that fails. The
// loader leaves the form's start-up to us, so that its entry processing (and the panes of its
// own splitters) already find it linked to its pane.
void open_pane_form(SplitPane *pane, const std::string &name)
{
    sm_setsibling();
    open_params_set_pane();
    open_params_defer_finish(true);
    const int opened = sm_r_window(name.c_str(), 0, 0);
    // The deferral is switched off at once, even when the opening failed, so it does not carry
    // over to later windows. The answer tells whether the loader really left the start-up to this
    // function.
    const bool deferred = open_params_defer_finish(false);
    if (opened != 0 || !sm_cur_screen)
        return;
    SmScreen *form = sm_cur_screen;
    auto *link = reinterpret_cast<SplitAttachment *>(ext_get_or_add(form, EXT_SPLIT_ATTACH, sizeof(SplitAttachment)));
    // The link runs both ways: the form finds its pane through the extension, the pane finds the
    // form through its content. If the extension cannot be added neither side is set, but the
    // window's opening is still finished below.
    if (link) {
        link->pane = pane;
        pane->content = form;
    }
    if (!deferred)
        return; // a kept record finished its opening itself
    open_params_set_pane(); // the opening still is one into a pane while it finishes
    screen_fields_start(form);
    screen_open_finish(0);
    open_params_take();
}

// Resolves each pane's content name, going down into nested frames, and opens forms only when open
// is set. Frames are matched among those of the same screen, while a form's own splitters belong
// to the form's screen.
void link_panes(SplitFrame *frame, SmScreen *screen, int open, int depth)
{
    if (depth > kMaxDepth)
        return;
    // Panes are handled from last to first: in a frame of four, pane 3's form opens first and pane
    // 0's last.
    for (int i = pane_count(frame) - 1; i >= 0; i--) {
        SplitPane *pane = &frame->panes[i];
        pane->frame = frame;
        int kind = 0;
        std::string name;
        if (!content_of(pane, &kind, &name))
            continue;
        if (kind == kContentFrame) {
            SplitList *list = sm_splitter_list(screen, false);
            for (SplitFrame *nested = list ? list->first : nullptr; nested; nested = nested->next)
                if (nested != frame && !nested->parent_pane && named(nested, name.c_str())) {
                    nested->parent_pane = pane;
                    pane->content = nested;
                    link_panes(nested, screen, open, depth + 1);
                    break;
                }
        } else if (kind == kContentForm && open && sm_inquire(I_INXFORM) == 0 && !pane->content) {
            open_pane_form(pane, name);
        }
    }
}

// The top of a window's splitter family: following pane links outwards to a screen shown in
// no pane.
SmScreen *family_top(SmScreen *window)
{
    // Each step goes from a form to the screen that owns its pane. If form C is in a pane of B and
    // B in a pane of A, C leads to A; a window in no pane is its own top. Null gives null.
    for (int depth = 0; window && depth < kMaxDepth; depth++) {
        SplitAttachment *link = pane_link(window);
        if (!link || !link->pane || !link->pane->head.owner)
            return window;
        window = link->pane->head.owner;
    }
    return window;
}

bool in_family(SmScreen *top, SmScreen *window) { return top && window && family_top(window) == top; }

bool has_splitters(SmScreen *window)
{
    SplitList *list = sm_splitter_list(window, false);
    return list && list->first;
}

// The first window of the stack in top's family; without any, only one without splitters.
SmScreen *family_window(SmScreen *top, bool any)
{
    // The stack is walked from the base form upwards, so the lowest matching window is returned.
    for (SmScreen *w = sm_base_form; w; w = w->above)
        if (in_family(top, w) && (any || !has_splitters(w)))
            return w;
    return nullptr;
}

// Restacks the current window's whole family: the top screen lowest, then the windows with
// splitters, then the plain forms over them. Answers 1 when this was done, 0 when there is no
// current screen or the top has no splitter list.
int raise_family()
{
    SmScreen *top = family_top(sm_cur_screen);
    if (!top || !sm_splitter_list(top, false))
        return 0;
    // A window without splitters is preferred as the one to end up current; one with splitters is
    // taken only when the family has no other.
    SmScreen *chosen = family_window(top, false);
    if (!chosen)
        chosen = family_window(top, true);
    if (!chosen)
        return 0;
    if (sm_cur_screen != chosen)
        sm_wselect_ptr(chosen);
    // The chosen window was selected normally; the selections from here on only rearrange the
    // stack and are made in quiet mode. The former mode is put back at the end.
    const bool was_quiet = window_select_quiet(true);
    sm_wselect_ptr(top);
    // Windows are gathered before they are moved, because each selection changes the stack being
    // walked. Take T, A, B, F from the bottom up, T the top and F with splitters: A is chosen,
    // then T selected, giving B, F, A, T. Selecting F, B, A next gives T, F, B, A, with the chosen
    // A current.
    std::vector<SmScreen *> framed, plain;
    for (SmScreen *w = sm_base_form; w; w = w->above)
        if (w != top && in_family(top, w))
            (has_splitters(w) ? framed : plain).push_back(w);
    for (SmScreen *w : framed)
        sm_wselect_ptr(w);
    for (SmScreen *w : plain)
        sm_wselect_ptr(w);
    window_select_quiet(was_quiet);
    return 1;
}

// Replaces the given window with the lowest one in its family that has no splitters. On -1 the
// caller's pointer is unchanged.
int family_first(SmScreen **screen)
{
    if (!screen || !*screen)
        return -1;
    SmScreen *first = family_window(family_top(*screen), false);
    if (!first)
        return -1;
    *screen = first;
    return 0;
}

// Walks the links rather than the frames, so removing the first frame needs no special case. A
// frame not in the list is left alone.
void unlink_frame(SplitFrame *frame)
{
    SplitList *list = sm_splitter_list(frame->head.owner, false);
    for (SplitFrame **link = list ? &list->first : nullptr; link && *link; link = &(*link)->next)
        if (*link == frame) {
            *link = frame->next;
            return;
        }
}

// Handles a screen that is going away from both sides: as a form shown in a pane, and as the owner
// of splitters. The pane's content is cleared first, or it would keep pointing to the released
// screen.
void free_screen(SmScreen *screen)
{
    if (SplitAttachment *link = pane_link(screen)) {
        if (link->pane)
            link->pane->content = nullptr;
        ext_detach(screen, EXT_SPLIT_ATTACH, true);
    }
    SplitList *list = sm_splitter_list(screen, false);
    if (!list)
        return;
    // Top frames go with the frames nested in them; a frame never linked goes on its own.
    for (int guard = 0; list->first && guard < 4096; guard++)
        sm_splitter_free(list->first, 1);
    ext_detach(screen, EXT_SPLIT_LIST, true);
}

} // namespace

// The list lives in an extension record of the screen, so it is found again from the screen alone.
// A failure to make it is reported with the memory message as well as by null.
SplitList *sm_splitter_list(SmScreen *screen, bool make)
{
    if (!screen)
        return nullptr;
    auto *list = reinterpret_cast<SplitList *>(ext_find(screen->head.ext, EXT_SPLIT_LIST));
    if (list || !make)
        return list;
    list = reinterpret_cast<SplitList *>(ext_get_or_add(screen, EXT_SPLIT_LIST, sizeof(SplitList)));
    if (!list)
        sm_fquiet_err(kMemoryMessage, nullptr);
    return list;
}

// Empties the panes first, then settles the edits, announces the freeing, unlinks the frame and
// releases it. The order matters: the panes' chains must be gone before frame_release, and the
// hook must still get a complete frame.
void sm_splitter_free(SplitFrame *frame, long argument)
{
    if (!frame)
        return;
    const bool nested = frame->parent_pane != nullptr;
    for (int i = 0; i < pane_count(frame); i++) {
        SplitPane *pane = &frame->panes[i];
        if (pane->content && obj_kind(pane->content) == SM_OBJ_SPLIT_FRAME) {
            // Nested frames are freed through the hook so that a chained layer takes part; this
            // module's own hook brings code 105 back to this function.
            send(105, argument, pane->content);
            pane->content = nullptr;
        } else if (pane->content) {
            auto *form = static_cast<SmScreen *>(pane->content);
            // Cleared before the form is closed, so whatever runs during the closing finds the
            // pane already empty.
            pane->content = nullptr;
            close_form(form);
        }
        obj_release_attachments(pane);
        // The first pane's chain of a nested frame is spared here because it passes to the parent
        // pane below; freeing it would leave the parent with released memory.
        if (!(nested && i == 0))
            ext_free_chain(&pane->head.ext);
    }
    obj_release_attachments(frame);
    if (nested) {
        // The parent pane takes over the first pane's edits.
        SplitPane *parent = frame->parent_pane;
        parent->content = nullptr;
        ext_free_chain(&parent->head.ext);
        parent->head.ext = frame->panes[0].head.ext;
        // Example: pane P shows frame N, whose first pane names form A. P's edits, which named N,
        // are dropped and P now names A; the pointer is cleared so that the chain has a single
        // owner.
        frame->panes[0].head.ext = nullptr;
    }
    send(kFreed, argument, frame);
    unlink_frame(frame);
    frame_release(frame);
}

int sm_splitter_open_panes(int open, SmScreen *screen)
{
    SplitList *list = sm_splitter_list(screen, false);
    if (!list)
        return 0;
    if (!list->first)
        return -1;
    // Linking starts at the first frame only; other frames are reached when a pane names them, so
    // the outermost frame has to be first in the list.
    link_panes(list->first, screen, open, 0);
    return 0;
}

// Refuses a pane that shows a nested frame. Otherwise it answers 0 even if the pane names no form
// or the form did not open; the pane is then simply empty.
int sm_splitter_reload_pane(SplitPane *pane)
{
    if (!pane || !pane->frame)
        return -1;
    SmScreen *before = sm_cur_screen;
    if (pane->content && obj_kind(pane->content) == SM_OBJ_SPLIT_FRAME)
        return -1;
    if (auto *form = static_cast<SmScreen *>(pane->content)) {
        pane->content = nullptr;
        close_form(form);
    }
    int kind = 0;
    std::string name;
    if (content_of(pane, &kind, &name) && kind == kContentForm)
        open_pane_form(pane, name);
    // Opening and closing change the current window, so the earlier one is selected again. It may
    // have been the very form closed above, hence the test that it is still on the stack.
    if (before && sm_cur_screen != before && on_stack(before))
        sm_wselect_ptr(before);
    return 0;
}

// Dispatches a request by code; the type behind data depends on the code, and a wrong pairing is
// not detected. Codes not listed answer 0, the same as success or nothing to do.
int sm_splitter_hook(int code, long argument, void *data)
{
    switch (code) {
    case SM_SPLITTER_READ_RECORD:
        // Without arguments, a read request only makes the current screen's splitter list.
        if (!data)
            return sm_splitter_list(sm_cur_screen, true) ? 0 : -5;
        return read_record(static_cast<SmSplitterFileArgs *>(data));
    case 2: free_screen(static_cast<SmScreen *>(data)); return 0;
    case 3: return sm_splitter_open_panes(static_cast<int>(argument), static_cast<SmScreen *>(data));
    case SM_SPLITTER_WRITE_RECORDS: return data ? write_records(static_cast<SmSplitterFileArgs *>(data)) : -1;
    case 5:
        if (data)
            find(static_cast<ObjFindRequest *>(data));
        return 0;
    case SPLIT_HOOK_PROP_GET: return pr_splitter_prop_get(static_cast<PropRequest *>(data));
    case SPLIT_HOOK_PROP_SET: return pr_splitter_prop_set(static_cast<PropRequest *>(data));
    case SPLIT_HOOK_PANE_FORM: return sm_splitter_reload_pane(static_cast<SplitPane *>(data));
    case 10: return data ? walk(static_cast<ObjWalkRequest *>(data)) : 0;
    case 11: return raise_family();
    case 12: return family_first(static_cast<SmScreen **>(data));
    case 105: sm_splitter_free(static_cast<SplitFrame *>(data), argument); return 0;
    default: return 0;
    }
}

int sm_splitter_install()
{
    // A hook that is already installed stays in place, so calling this again changes nothing and
    // answers 0.
    if (sm_splitter_get_hook())
        return 0;
    sm_splitter_set_hook(sm_splitter_hook);
    return 1;
}
