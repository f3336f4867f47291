// Object property lists (see oprop.h). The lists keep no items of their own: each is a store
// handle and the count the store last reported, so a failing store leaves the count as the
// store left it.
#include "screen/objects/oprop.h"

#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

// Each operation on a property list fills a request from the list's fields, sends it to the list's
// store function and keeps the private data that comes back. oprop_new builds a list, starts its
// store, gives it one item and hangs it on the widget's extension chain; texts are then read and
// written by item number, from 1. The insert, delete and maximum functions walk that chain so that
// the lists follow a change to the widget's array.
constexpr int kWidth = OPROP_ITEM_WIDTH;

SmScrollFunc store_for(SmWidget *widget)
{
    if (widget->scroll && widget->scroll->store.store)
        return widget->scroll->store.store;
    if (SmFunc hook = sm_hook_function(SM_HOOK_SCROLL_DEFAULT))
        return reinterpret_cast<SmScrollFunc>(hook);
    return sm_vecscroll;
}

int widget_maximum(SmWidget *widget)
{
    return widget->scroll ? widget->scroll->store.maximum : widget->element_count;
}

// A request for the list's store, with a blank item as the template of new items.
struct Request {
    ScrollRequest request{};
    char blank[kWidth];
    explicit Request(const OpropList *list)
    {
        // The blank item fills the whole width and has no closing NUL; length tells the store its
        // size.
        std::memset(blank, ' ', sizeof blank);
        request.private_data = list->store_data;
        request.count = list->count;
        request.maximum = list->maximum;
        request.last_used = list->count;
        request.length = kWidth;
        request.data = blank;
    }
    int run(OpropList *list, int operation)
    {
        int answer = list->store(&request, operation);
        // Copied back even when the operation failed, so the next request starts from whatever
        // private data the store left.
        list->store_data = request.private_data;
        return answer;
    }
};

// A NUL counts as blank like a space, but the scan covers the whole width, so a character after a
// NUL still makes the item nonblank.
bool blank(const char *item)
{
    for (int i = 0; i < kWidth; i++)
        if (item[i] != ' ' && item[i] != '\0')
            return false;
    return true;
}

} // namespace

OpropList *oprop_find(SmWidget *widget, int key)
{
    if (!widget)
        return nullptr;
    for (ExtRecord *record = widget->head.ext; record; record = record->next)
        if (record->type == EXT_OPROP && reinterpret_cast<OpropList *>(record)->key == key)
            return reinterpret_cast<OpropList *>(record);
    return nullptr;
}

int oprop_count(SmWidget *widget)
{
    int count = 0;
    for (ExtRecord *record = widget ? widget->head.ext : nullptr; record; record = record->next)
        count += record->type == EXT_OPROP;
    return count;
}

OpropList *oprop_new(SmWidget *widget, int key)
{
    if (!widget)
        return nullptr;
    auto *list = reinterpret_cast<OpropList *>(ext_new(EXT_OPROP, sizeof(OpropList)));
    if (!list)
        return nullptr;
    list->key = key;
    list->widget = widget;
    list->maximum = widget_maximum(widget);
    list->store = store_for(widget);
    Request init(list);
    // When initialisation fails only the record is freed; past this point oprop_free must also
    // release the store.
    if (init.run(list, SCROLL_INIT) != 0) {
        sm_ffree(list);
        return nullptr;
    }
    // The count is clamped to the maximum, so for a widget whose maximum is 0 this asks for 0
    // items.
    if (oprop_set_count(list, 1) != 0) {
        oprop_free(list);
        return nullptr;
    }
    // The old list of the key goes only once the new one stands.
    for (ExtRecord **link = &widget->head.ext; *link; link = &(*link)->next) {
        auto *old = reinterpret_cast<OpropList *>(*link);
        if (old->ext.type == EXT_OPROP && old->key == key) {
            *link = old->ext.next;
            // The record is unlinked first because oprop_free does not touch the chain.
            oprop_free(old);
            break;
        }
    }
    ext_attach(widget, &list->ext);
    return list;
}

int oprop_get_text(OpropList *list, int item, char *buffer)
{
    if (!list || !buffer || !list->store || item < 1 || item > list->count)
        return -1;
    Request get(list);
    get.request.occurrence = item;
    get.request.data = buffer;
    if (get.run(list, SCROLL_GET) != 0)
        return -1;
    // An item using all 250 characters gets its NUL at buffer[250], which is why the buffer needs
    // 251 bytes.
    int length = kWidth;
    while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\0'))
        length--;
    buffer[length] = '\0';
    return 0;
}

int oprop_set_count(OpropList *list, int n)
{
    if (!list || !list->store)
        return -1;
    // Clamping is not an error: with a maximum of 10, asking for 12 requests 10 and answers 0 if
    // the store reaches 10.
    if (n > list->maximum)
        n = list->maximum;
    if (n < 0)
        n = 0;
    Request set(list);
    set.request.number = n;
    int reached = set.run(list, SCROLL_SETCOUNT);
    // A negative answer leaves the count alone. A store that reaches 7 of 10 sets the count to 7,
    // yet the result is -1.
    if (reached >= 0)
        list->count = reached;
    return reached == n ? 0 : -1;
}

int oprop_set_text(OpropList *list, int item, const char *text)
{
    if (!list || !text || !list->store || item < 1 || item > list->maximum)
        return -1;
    if (item > list->count && oprop_set_count(list, item) != 0)
        return -1;
    Request put(list);
    // The text is laid over the blank item, so "abc" is stored as 3 letters and 247 blanks, and
    // anything past 250 characters is cut.
    std::size_t length = strnlen(text, kWidth);
    std::memcpy(put.blank, text, length);
    put.request.occurrence = item;
    return put.run(list, SCROLL_PUT);
}

int oprop_last_nonblank(OpropList *list)
{
    if (!list || !list->store)
        return 0;
    char item[kWidth];
    for (int k = list->count; k >= 1; k--) {
        Request get(list);
        get.request.occurrence = k;
        get.request.data = item;
        // An item that cannot be read is passed over like a blank one.
        if (get.run(list, SCROLL_GET) == 0 && !blank(item))
            return k;
    }
    return 0;
}

int oprop_insert_all(SmWidget *widget, int position, int n)
{
    int result = 0;
    for (ExtRecord *record = widget ? widget->head.ext : nullptr; record; record = record->next) {
        if (record->type != EXT_OPROP)
            continue;
        auto *list = reinterpret_cast<OpropList *>(record);
        int last = oprop_last_nonblank(list);
        // No nonblank item stands at or after the position, so there is nothing to shift and only
        // trailing blanks are dropped.
        if (last < position) {
            if (oprop_set_count(list, last) != 0)
                result = -1;
            continue;
        }
        // Counted from the last nonblank item, not the old count. With last 5, n 3 and maximum 7,
        // the count becomes 7 and only 2 items are inserted.
        int count = last + n;
        int number = n;
        if (count > list->maximum) {
            count = list->maximum;
            number = list->maximum - last;
        }
        // The count is set before the insert so that the store already has room for the shifted
        // items. A list that fails here does not stop the others.
        if (count != list->count && oprop_set_count(list, count) != 0) {
            result = -1;
            continue;
        }
        if (number > 0) {
            Request insert(list);
            insert.request.occurrence = position;
            insert.request.last_used = last;
            insert.request.number = number;
            if (insert.run(list, SCROLL_INSERT) < 0)
                result = -1;
        }
    }
    return result;
}

int oprop_delete_all(SmWidget *widget, int position, int n)
{
    int result = 0;
    for (ExtRecord *record = widget ? widget->head.ext : nullptr; record; record = record->next) {
        if (record->type != EXT_OPROP)
            continue;
        auto *list = reinterpret_cast<OpropList *>(record);
        int last = oprop_last_nonblank(list);
        // True when no nonblank item lies beyond the deleted range, so cutting the count is
        // enough. With position 3 and n 2, last 4 cuts to 2 and last 2 stays 2; last 6 goes on to
        // a real delete and ends with count 4.
        if (last - n < position) {
            if (oprop_set_count(list, last >= position ? position - 1 : last) != 0)
                result = -1;
            continue;
        }
        Request remove(list);
        remove.request.occurrence = position;
        remove.request.number = n;
        // The count shrinks only after the store has moved the items up; if the delete fails it
        // stays unchanged.
        if (remove.run(list, SCROLL_DELETE) < 0 || oprop_set_count(list, last - n) != 0)
            result = -1;
    }
    return result;
}

void oprop_set_max_all(SmWidget *widget, int maximum)
{
    for (ExtRecord *record = widget ? widget->head.ext : nullptr; record; record = record->next) {
        if (record->type != EXT_OPROP)
            continue;
        auto *list = reinterpret_cast<OpropList *>(record);
        // Set before the count is cut, since oprop_set_count clamps to this field and passes it to
        // the store.
        list->maximum = maximum;
        if (list->count > maximum)
            oprop_set_count(list, maximum);
    }
}

void oprop_free(OpropList *list)
{
    if (!list)
        return;
    if (list->store) {
        Request release(list);
        // Must come before the record is freed, because run reads the list and writes the private
        // data back into it.
        release.run(list, SCROLL_FREE);
    }
    sm_ffree(list);
}

void widget_free_oprops(SmWidget *widget)
{
    if (!widget)
        return;
    // Repeats until the chain holds no such record, as a widget can have one list per key.
    while (ext_find(widget->head.ext, EXT_OPROP))
        ext_unlink(&widget->head.ext, EXT_OPROP, true);
}

void screen_free_oprops(SmScreen *screen)
{
    if (!screen)
        return;
    for (int i = 0; i < screen->element_count; i++)
        if (element_is_first(screen->elements[i]))
            widget_free_oprops(screen->elements[i]->widget);
}
