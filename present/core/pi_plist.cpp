// Pending-object lists (see pi_plist.h). New objects go to the front, as the records that keep
// these lists expect: the last one queued is the first one created.
#include "present/core/pi_plist.h"

#include "vnt/sm_memory.h"

int pi_plist_push(PiPendingNode **list, void *object)
{
    if (!list)
        return -1;
    auto *node = static_cast<PiPendingNode *>(sm_fmalloc(sizeof(PiPendingNode)));
    if (!node)
        return -1;
    node->object = object;
    node->next = *list;
    *list = node;
    return 0;
}

PiPendingNode *pi_plist_find(PiPendingNode **list, void *object)
{
    for (PiPendingNode *node = list ? *list : nullptr; node; node = node->next)
        if (node->object == object)
            return node;
    return nullptr;
}

int pi_plist_pop(PiPendingNode **list, void **object)
{
    if (!list || !*list)
        return -2;
    PiPendingNode *node = *list;
    *list = node->next;
    if (object)
        *object = node->object;
    sm_ffree(node);
    return 0;
}

void pi_plist_remove(PiPendingNode **list, void *object)
{
    if (!list)
        return;
    PiPendingNode **link = list;
    while (PiPendingNode *node = *link) {
        if (node->object == object) {
            *link = node->next;
            sm_ffree(node);
        } else {
            link = &node->next;
        }
    }
}
