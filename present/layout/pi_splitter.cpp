// Splitters on the window system (see pi_splitter.h).
//
// Nested frames are built after the frame whose pane holds them and released before it, so
// the driver always has the outer splitter window to put an inner one in. A frame whose rows or
// columns change is announced as freed through a copy of its record, made before the change;
// the copy shares the frame's chain, and the record found there knows the real frame, which is
// where it is unhooked from, so the frame keeps no record that was freed.
#include "present/layout/pi_splitter.h"

#include "manager/windows/splitter.h"
#include "present/core/pi_globals.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_splitter.h"

namespace {

SmSplitterHook kept_hook;
bool installed;

SmScreen *screen_of_form(void *form)
{
    PiGlobals *globals = pi_globals();
    return form && globals->form_screen ? globals->form_screen(form) : nullptr;
}

bool form_has_window(void *form)
{
    PiSyncSteps &steps = pi_sync_steps();
    const std::uint32_t *state = form && steps.form_state ? steps.form_state(form) : nullptr;
    return state && (*state & PI_FORM_CREATED);
}

SplitFrame *first_frame(SmScreen *screen)
{
    SplitList *list = screen ? sm_splitter_list(screen, false) : nullptr;
    return list ? list->first : nullptr;
}

// The nested frame a pane holds, or null.
SplitFrame *nested_in(SplitPane *pane)
{
    return pane->content && obj_kind(pane->content) == SM_OBJ_SPLIT_FRAME ? static_cast<SplitFrame *>(pane->content)
                                                                           : nullptr;
}

void discard(PiSplit *split)
{
    pi_driver_call(PI_OP_SPLITTER_DESTROY, 0, split);
    qi_ext_unlink(&split->splitter->head.ext, &split->ext);
    sm_ffree(split);
}

int build_frame(void *form, SplitFrame *splitter)
{
    auto *split = reinterpret_cast<PiSplit *>(pi_ext_new(PI_REC_SPLIT, sizeof(PiSplit)));
    if (!split)
        return -1;
    split->splitter = splitter;
    split->form = form;
    qi_ext_push(&splitter->head.ext, &split->ext);
    if (pi_driver_call(PI_OP_SPLITTER_CREATE, 0, split) != 0) {
        discard(split);
        return -1;
    }
    if (int status = pi_driver_call(PI_OP_SPLITTER_PANES, 0, split); status < 0) {
        discard(split);
        return status;
    }
    const int panes = splitter->rows * splitter->cols;
    for (int i = 0; i < panes && splitter->panes; i++)
        if (SplitFrame *nested = nested_in(&splitter->panes[i]))
            if (int status = build_frame(form, nested); status < 0)
                return status;
    return 0;
}

} // namespace

PiSplit *pi_split_of(SplitFrame *splitter)
{
    return splitter ? reinterpret_cast<PiSplit *>(pi_ext_find_class(splitter->head.ext, PI_REC_SPLIT)) : nullptr;
}

int pi_splitter_build(void *form, SplitFrame *splitter)
{
    if (!splitter)
        return -1;
    const int status = build_frame(form, splitter);
    if (status < 0)
        return status;
    // The splitter's layout follows the form's placement at the next synchronisation.
    pi_reg_add(form, PI_REG_PLACE);
    return 0;
}

void pi_splitter_release(SplitFrame *splitter, int keep)
{
    PiSplit *split = pi_split_of(splitter);
    if (!split)
        return;
    const int panes = splitter->rows * splitter->cols;
    for (int i = 0; i < panes && splitter->panes; i++)
        if (SplitFrame *nested = nested_in(&splitter->panes[i]))
            pi_splitter_release(nested, keep);
    pi_driver_call(PI_OP_SPLITTER_RELEASE, keep, split);
    if (keep == 0)
        pi_driver_call(PI_OP_SPLITTER_DESTROY, 0, split);
    // The real frame's chain: the caller's frame may be a copy made before a change.
    qi_ext_unlink(&split->splitter->head.ext, &split->ext);
    if (splitter != split->splitter)
        qi_ext_unlink(&splitter->head.ext, &split->ext);
    sm_ffree(split);
}

int pi_splitter_hook(int code, long argument, void *data)
{
    switch (code) {
    case PI_SPLIT_FORM_OPENED: {
        // Top-level frames; the nested ones are built inside them.
        for (SplitFrame *frame = first_frame(screen_of_form(data)); frame; frame = frame->next)
            if (!frame->parent_pane && !pi_split_of(frame))
                if (int status = pi_splitter_build(data, frame); status < 0)
                    return status;
        return 0;
    }
    case PI_SPLIT_HIT:
        return pi_driver_call(PI_OP_SPLITTER_HIT, 0, data);
    case PI_SPLIT_FORM_PLACED:
        if (first_frame(screen_of_form(data)))
            pi_driver_call(PI_OP_SPLITTER_RELAYOUT, 0, data);
        return 0;
    case PI_SPLIT_SIZES_UPDATE:
    case PI_SPLIT_SIZES_STORED: {
        PiSplit *split = pi_split_of(static_cast<SplitFrame *>(data));
        if (!split)
            return -1;
        return pi_driver_call(code == PI_SPLIT_SIZES_UPDATE ? PI_OP_SPLITTER_SYNC : PI_OP_SPLITTER_APPLY, 0, split);
    }
    case PI_SPLIT_CREATED: {
        auto *frame = static_cast<SplitFrame *>(data);
        SmScreen *screen = frame ? frame->head.owner : nullptr;
        void *form = pi_screen_form(screen);
        if (!form)
            return -2;
        // Without a window the frame is built when the window is made (code 200).
        return form_has_window(form) ? pi_splitter_build(form, frame) : 0;
    }
    case PI_SPLIT_FREED: {
        auto *frame = static_cast<SplitFrame *>(data);
        if (!frame || !frame->head.owner)
            return -2;
        pi_splitter_release(frame, static_cast<int>(argument));
        return 0;
    }
    default:
        return kept_hook ? kept_hook(code, argument, data) : 0;
    }
}

void pi_splitter_install()
{
    if (installed)
        return;
    sm_splitter_install();
    kept_hook = sm_splitter_set_hook(pi_splitter_hook);
    installed = true;
}

void pi_splitter_uninstall()
{
    if (!installed)
        return;
    sm_splitter_set_hook(kept_hook);
    kept_hook = nullptr;
    installed = false;
}
