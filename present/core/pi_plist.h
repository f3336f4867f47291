// Pending-object lists: singly linked lists of object pointers that presentation records keep
// (labels, graphics objects and arrays waiting for creation or update). A list is the location
// of its first node; the nodes belong to the list.
#pragma once

struct PiPendingNode {
    void *object;
    PiPendingNode *next;
};

// 0, or -1 when memory runs out (the object is then not queued).
int pi_plist_push(PiPendingNode **list, void *object);
// The first node holding the object, or null.
PiPendingNode *pi_plist_find(PiPendingNode **list, void *object);
// Takes the first node off and stores its object: 0, or -2 when the list is empty.
int pi_plist_pop(PiPendingNode **list, void **object);
// Unlinks and frees every node holding the object.
void pi_plist_remove(PiPendingNode **list, void *object);
