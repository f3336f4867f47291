// Toolbar rules without the window system (see mw_toolbar_rules.h).
//
// State records are kept by name for the whole run: a toolbar destroyed and made again, or a
// set shown again, comes back where the user left it. A name is kept to 29 characters and looked
// up on what was kept, so a longer name finds its one record again instead of making another at
// every request.
#include "mswin/core/frame/mw_toolbar_rules.h"

#include <cstring>
#include <new>

namespace {

// Head of a singly linked list that owns its records. Each one is allocated separately, so adding
// another leaves pointers already handed out valid until mw_toolbar_state_reset.
ToolbarState *state_head = nullptr;

// The name as it is kept: at most 29 characters.
void kept_name(const char *name, char out[MW_TOOLBAR_NAME_SIZE])
{
    // Zeroing all 30 bytes first guarantees the terminator, because strncpy adds none when it
    // stops at 29 characters. A null name is kept as the empty text.
    std::memset(out, 0, MW_TOOLBAR_NAME_SIZE);
    if (name)
        std::strncpy(out, name, MW_TOOLBAR_NAME_SIZE - 1);
}

// Sort rank used by mw_toolbar_order. FLOAT is tested before the sides, since
// mw_toolbar_state_floating adds it without clearing the side bit: TOP with FLOAT (24) ranks 0
// here, while mw_toolbar_dockbar_id still answers the top bar for it.
int site_rank(int32_t site)
{
    if (site & PV_TOOLBAR_FLOAT || !(site & (PV_TOOLBAR_TOP | PV_TOOLBAR_BOTTOM | PV_TOOLBAR_LEFT | PV_TOOLBAR_RIGHT)))
        return 0;
    if (site & PV_TOOLBAR_TOP)
        return 1;
    if (site & PV_TOOLBAR_BOTTOM)
        return 2;
    if (site & PV_TOOLBAR_LEFT)
        return 3;
    return 4;
}

// Comparing instead of subtracting keeps the sign right for coordinates far apart, where a
// difference could overflow.
int compare(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

extern "C" {

// The bits are gathered one by one because the two sets are ordered differently, so no single
// shift would do: 16 becomes 0x2000 but 32 becomes 0x1000. All five sites (248) give 0xF000.
uint32_t mw_toolbar_dock_style(int32_t sites)
{
    uint32_t style = 0;
    if (sites & PV_TOOLBAR_TOP)
        style |= 0x2000;
    if (sites & PV_TOOLBAR_LEFT)
        style |= 0x1000;
    if (sites & PV_TOOLBAR_BOTTOM)
        style |= 0x8000;
    if (sites & PV_TOOLBAR_RIGHT)
        style |= 0x4000;
    return style;
}

uint32_t mw_toolbar_dockbar_id(int32_t site)
{
    if (site & PV_TOOLBAR_TOP)
        return MW_DOCKBAR_TOP;
    if (site & PV_TOOLBAR_BOTTOM)
        return MW_DOCKBAR_BOTTOM;
    if (site & PV_TOOLBAR_LEFT)
        return MW_DOCKBAR_LEFT;
    if (site & PV_TOOLBAR_RIGHT)
        return MW_DOCKBAR_RIGHT;
    if (site & PV_TOOLBAR_FLOAT)
        return MW_DOCKBAR_FLOAT;
    return 0;
}

// Inverse of mw_toolbar_dockbar_id for a single site bit. The sites are positive, so -1 cannot be
// mistaken for one.
int32_t mw_toolbar_site_of_dockbar(uint32_t id)
{
    switch (id) {
    case MW_DOCKBAR_TOP:
        return PV_TOOLBAR_TOP;
    case MW_DOCKBAR_LEFT:
        return PV_TOOLBAR_LEFT;
    case MW_DOCKBAR_RIGHT:
        return PV_TOOLBAR_RIGHT;
    case MW_DOCKBAR_BOTTOM:
        return PV_TOOLBAR_BOTTOM;
    case MW_DOCKBAR_FLOAT:
        return PV_TOOLBAR_FLOAT;
    default:
        return -1;
    }
}

int32_t mw_toolbar_site_of_parent(int has_parent, uint32_t id)
{
    // Id 0 has to be caught here, as the lookup below would answer -1 for it.
    if (!has_parent || id == 0)
        return PV_TOOLBAR_TOP;
    return mw_toolbar_site_of_dockbar(id);
}

// With a null or empty name the screen-editor setting has no effect and only the property decides.
// Just the value 1 turns the new style off there; 0 and 2 both leave it on.
int mw_toolbar_new_style(int32_t screen_editor, const char *name, int32_t disable_new_style)
{
    return (screen_editor != 0 && name && *name) || disable_new_style != 1;
}

// Walks the list from the newest record and compares with regard to case, so "Main" and "main" are
// two records.
ToolbarState *mw_toolbar_state_find(const char *name)
{
    char kept[MW_TOOLBAR_NAME_SIZE];
    kept_name(name, kept);
    for (ToolbarState *s = state_head; s; s = s->next)
        if (std::strcmp(s->name, kept) == 0)
            return s;
    return nullptr;
}

// new_style matters only when the record is made: one that already exists keeps its allowed sites
// whatever is passed later.
ToolbarState *mw_toolbar_state_get(const char *name, int new_style)
{
    if (ToolbarState *found = mw_toolbar_state_find(name))
        return found;
    // Value initialisation zeroes the flags, the rectangle and the changed mark, so a new record
    // counts as shown, without labels and unchanged.
    auto *s = new (std::nothrow) ToolbarState{};
    if (!s)
        return nullptr;
    kept_name(name, s->name);
    s->allowed_sites = new_style ? PV_TOOLBAR_ALL_SITES : 0;
    s->current_site = PV_TOOLBAR_TOP;
    s->next = state_head;
    state_head = s;
    return s;
}

ToolbarState *mw_toolbar_state_list(void) { return state_head; }

// Every pointer obtained from the find, get or list functions dangles after this call. The list
// can be filled again afterwards, since the head ends up null.
void mw_toolbar_state_reset(void)
{
    while (state_head) {
        ToolbarState *next = state_head->next;
        delete state_head;
        state_head = next;
    }
}

// Reading also makes the record when the name is new, even for an unknown code. *out is written
// only when the answer is MW_TB_DONE.
int mw_toolbar_state_read(const char *name, int code, int32_t *out, int new_style)
{
    ToolbarState *s = mw_toolbar_state_get(name, new_style);
    if (!s)
        return MW_TB_NO_RECORD;
    switch (code) {
    case MW_TB_ALLOWED_SITES:
        *out = s->allowed_sites;
        break;
    case MW_TB_CURRENT_SITE:
        *out = s->current_site;
        break;
    case MW_TB_HIDDEN:
        *out = (s->flags & MW_TB_FLAG_HIDDEN) ? 1 : 0;
        break;
    case MW_TB_SHOW_LABELS:
        *out = (s->flags & MW_TB_FLAG_LABELS) ? 1 : 0;
        break;
    case MW_TB_X_POSITION:
        *out = s->left;
        break;
    case MW_TB_Y_POSITION:
        *out = s->top;
        break;
    default:
        return MW_TB_UNKNOWN_CODE;
    }
    return MW_TB_DONE;
}

// Values are stored as given, without a check against the allowed sites. The changed mark is set
// even when the value is the same as before, unlike in mw_toolbar_state_visible; an unknown code
// returns before it is set.
int mw_toolbar_state_write(const char *name, int code, int32_t in, int new_style)
{
    ToolbarState *s = mw_toolbar_state_get(name, new_style);
    if (!s)
        return MW_TB_NO_RECORD;
    switch (code) {
    case MW_TB_ALLOWED_SITES:
        s->allowed_sites = in;
        break;
    case MW_TB_CURRENT_SITE:
        s->current_site = in;
        break;
    case MW_TB_HIDDEN:
        // Any nonzero input sets the bit, and the masks leave the label bit as it was.
        s->flags = in ? (s->flags | MW_TB_FLAG_HIDDEN) : (s->flags & ~MW_TB_FLAG_HIDDEN);
        break;
    case MW_TB_SHOW_LABELS:
        s->flags = in ? (s->flags | MW_TB_FLAG_LABELS) : (s->flags & ~MW_TB_FLAG_LABELS);
        break;
    case MW_TB_X_POSITION:
        s->left = in;
        break;
    case MW_TB_Y_POSITION:
        s->top = in;
        break;
    default:
        return MW_TB_UNKNOWN_CODE;
    }
    s->changed = 1;
    return MW_TB_DONE;
}

ToolbarState *mw_toolbar_state_visible(const char *name, int show, int new_style)
{
    ToolbarState *s = mw_toolbar_state_get(name, new_style);
    if (!s)
        return nullptr;
    const int32_t flags = show ? (s->flags & ~MW_TB_FLAG_HIDDEN) : (s->flags | MW_TB_FLAG_HIDDEN);
    if (flags != s->flags) {
        s->flags = flags;
        s->changed = 1;
    }
    return s;
}

ToolbarState *mw_toolbar_state_floating(const char *name, int32_t x, int32_t y, int new_style)
{
    ToolbarState *s = mw_toolbar_state_get(name, new_style);
    if (!s)
        return nullptr;
    // The side bit stays beside FLOAT, so the record still tells which side the bar was on: 16
    // becomes 24.
    s->current_site |= PV_TOOLBAR_FLOAT;
    s->left = x;
    s->top = y;
    s->right = 0;
    s->bottom = 0;
    s->changed = 1;
    return s;
}

// The unsigned step keeps the result within 0 to 65535 even for a negative difference: left 10 and
// right 210 give 200, left 100 and right 0 give 65436. The record must not be null.
int32_t mw_toolbar_state_width(const ToolbarState *state)
{
    return static_cast<int32_t>(static_cast<uint32_t>(state->right - state->left) % 65536u);
}

// Compares in three stages: the 0x100 bit, the rank of the site, then the rectangle. Two floating
// toolbars compare equal, whatever their positions.
int mw_toolbar_order(const ToolbarState *a, const ToolbarState *b)
{
    if (!a || !b)
        return 0;
    // 0x100 lies outside the five site bits. A record carrying it goes after those without it, and
    // two that carry it are equal, so their sites are not compared.
    const bool a_last = (a->current_site & 0x100) != 0, b_last = (b->current_site & 0x100) != 0;
    if (a_last || b_last)
        return a_last == b_last ? 0 : (a_last ? 1 : -1);
    const int ra = site_rank(a->current_site), rb = site_rank(b->current_site);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // The second coordinate counts only when the first is equal. Two top bars with top 0 and lefts
    // 50 and 10 give 1, so the one at 10 comes first. For bottom and right the arguments are
    // swapped, which puts the larger coordinate first.
    int c = 0;
    switch (ra) {
    case 1: // top: by top, then left
        c = compare(a->top, b->top);
        return c ? c : compare(a->left, b->left);
    case 2: // bottom: by top descending, then left
        c = compare(b->top, a->top);
        return c ? c : compare(a->left, b->left);
    case 3: // left: by right, then top
        c = compare(a->right, b->right);
        return c ? c : compare(a->top, b->top);
    case 4: // right: by right descending, then top
        c = compare(b->right, a->right);
        return c ? c : compare(a->top, b->top);
    default:
        return 0;
    }
}

void mw_toolbar_image_indexes(const int *is_separator, int count, int *indexes)
{
    // Each button its own slot of the strip (a white one when it has no picture), so no
    // button shows its neighbour's picture.
    int slot = 0;
    // A separator uses up no slot: button, separator, button gives 0, 8, 1. The ninth button also
    // gets 8, so the index alone does not tell a separator from a button.
    for (int i = 0; i < count; ++i)
        indexes[i] = is_separator[i] ? 8 : slot++;
}

// A null text leaves an empty string in the buffer. Longer texts are cut at 80 bytes, and the
// terminator then goes to buffer[80].
void mw_toolbar_tooltip_copy(char *buffer, const char *text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > MW_TOOLBAR_TIP_MAX)
        n = MW_TOOLBAR_TIP_MAX;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

} // extern "C"
