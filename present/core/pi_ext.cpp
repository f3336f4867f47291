// Extension-chain accessors and the freeing of presentation records (see pi_ext.h).
#include "present/core/pi_ext.h"

#include "manager/menu/menu_records.h"
#include "present/core/pi_globals.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_memory.h"

namespace {

// Keeps chains of extension records and frees presentation records by class. The functions per
// object type only find the object's chain word and pass its location to the generic push, unlink
// and find, which accept a null location. pi_ext_new makes a record, notes its class in the spare
// word and registers pi_ext_free for the type. pi_ext_free later uses that class to pick a
// function from this table, which pi_ext_class_free_register fills; a null slot means the record
// is simply freed.
PiExtClassFree class_frees[PI_REC_CLASSES];

// The object must begin with an SmObjHead. Because the parameter is a void pointer, the compiler
// cannot catch a type that does not.
ExtRecord **head_of(void *object) { return object ? &static_cast<SmObjHead *>(object)->ext : nullptr; }
// The menu manager's records keep their chain word in a field of their own.
template <typename Record> ExtRecord **menu_head_of(Record *record) { return record ? &record->ext : nullptr; }

ExtRecord *record_at(ExtRecord **location) { return location ? *location : nullptr; }

} // namespace

// The newest record goes in front, so a search by type meets it before older ones. The record must
// not be in a chain already, because its next pointer is overwritten.
ExtRecord **qi_ext_push(ExtRecord **head, ExtRecord *record)
{
    if (head && record) {
        record->next = *head;
        *head = record;
    }
    return head;
}

void qi_ext_unlink(ExtRecord **head, ExtRecord *record)
{
    if (!head || !record)
        return;
    // Walking the links rather than the records lets the head and a later link be changed by the
    // same assignment. A record that is not in the chain changes nothing.
    for (ExtRecord **link = head; *link; link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            // The record is only detached, not freed, and can be pushed onto another chain.
            record->next = nullptr;
            return;
        }
}

// In a chain of types 2 and 4, a search for 4 answers the address of the first record's next
// pointer, and a search for 7 that of the last one's, which holds null. So a non-null result does
// not mean a record was found. The type is cut to 16 bits first: 65540 searches for 4.
ExtRecord **qi_ext_find(ExtRecord **head, int type)
{
    if (!head)
        return nullptr;
    ExtRecord **link = head;
    while (*link && (*link)->type != static_cast<std::uint16_t>(type))
        link = &(*link)->next;
    return link;
}

// Usable only for types that begin with an SmObjHead, because the generated functions go through
// head_of. The menu records use menu_head_of and are written out below.
#define PI_EXT_CLASS_FORMS(prefix, Type)                                                              \
    ExtRecord **qi_##prefix##_ext_add(Type *object, ExtRecord *record)                                \
    {                                                                                                 \
        return qi_ext_push(head_of(object), record);                                                  \
    }                                                                                                 \
    void qi_##prefix##_ext_remove(Type *object, ExtRecord *record) { qi_ext_unlink(head_of(object), record); } \
    ExtRecord **qi_##prefix##_ext_find(Type *object, int type) { return qi_ext_find(head_of(object), type); } \
    ExtRecord *qi_##prefix##_ext_record(Type *object, int type) { return record_at(qi_##prefix##_ext_find(object, type)); }

PI_EXT_CLASS_FORMS(widget, SmWidget)
PI_EXT_CLASS_FORMS(screen, SmScreen)
PI_EXT_CLASS_FORMS(label, SmLabel)
PI_EXT_CLASS_FORMS(area, SmArea)

#undef PI_EXT_CLASS_FORMS

ExtRecord **qi_menu_ext_add(MenuInstance *menu, ExtRecord *record) { return qi_ext_push(menu_head_of(menu), record); }
void qi_menu_ext_remove(MenuInstance *menu, ExtRecord *record) { qi_ext_unlink(menu_head_of(menu), record); }
ExtRecord **qi_menu_ext_find(MenuInstance *menu, int type) { return qi_ext_find(menu_head_of(menu), type); }
ExtRecord *qi_menu_ext_record(MenuInstance *menu, int type) { return record_at(qi_menu_ext_find(menu, type)); }

ExtRecord **qi_item_ext_add(SmMenuItem *item, ExtRecord *record) { return qi_ext_push(menu_head_of(item), record); }
ExtRecord **qi_item_ext_find(SmMenuItem *item, int type) { return qi_ext_find(menu_head_of(item), type); }
ExtRecord *qi_item_ext_record(SmMenuItem *item, int type) { return record_at(qi_item_ext_find(item, type)); }

ExtRecord **qi_link_ext_add(MenuInstanceNode *node, ExtRecord *record) { return qi_ext_push(menu_head_of(node), record); }
void qi_link_ext_remove(MenuInstanceNode *node, ExtRecord *record) { qi_ext_unlink(menu_head_of(node), record); }
ExtRecord **qi_link_ext_find(MenuInstanceNode *node, int type) { return qi_ext_find(menu_head_of(node), type); }
ExtRecord *qi_link_ext_record(MenuInstanceNode *node, int type) { return record_at(qi_link_ext_find(node, type)); }

ExtRecord **qi_obj_ext_find(ExtRecord **chain_word, int type) { return qi_ext_find(chain_word, type); }
ExtRecord *qi_obj_ext_record(ExtRecord **chain_word, int type) { return record_at(qi_ext_find(chain_word, type)); }

ExtRecord *pi_ext_find_class(ExtRecord *chain, int record_class)
{
    // The type is tested as well, since the spare word holds a record class only in presentation
    // records.
    for (ExtRecord *record = chain; record; record = record->next)
        if (record->type == EXT_PRESENTATION && record->spare == record_class)
            return record;
    return nullptr;
}

ExtRecord *pi_ext_new(int record_class, std::size_t size)
{
    // A smaller request is raised, so the word behind the chain header exists in every record made
    // here.
    if (size < sizeof(ExtRecord) + sizeof(void *))
        size = sizeof(ExtRecord) + sizeof(void *);
    ext_free_register(EXT_PRESENTATION, pi_ext_free);
    ExtRecord *record = ext_new(EXT_PRESENTATION, size);
    if (record)
        record->spare = static_cast<std::uint16_t>(record_class);
    return record;
}

// Classes 1 to 9 are accepted and others ignored. A later call replaces the earlier function, and
// null brings back the plain free.
void pi_ext_class_free_register(int record_class, PiExtClassFree free_function)
{
    if (record_class > 0 && record_class < PI_REC_CLASSES)
        class_frees[record_class] = free_function;
}

// Does not unlink the record, so the caller must already have taken it off its chain or be
// discarding the chain.
void pi_ext_free(ExtRecord *record)
{
    if (!record)
        return;
    // A record going away must not wait in the registry for a synchronisation.
    pi_reg_drop_all(record);
    const int record_class = record->spare;
    // The spare word is a plain 16-bit number, so its range is checked before it indexes the
    // table.
    if (record_class > 0 && record_class < PI_REC_CLASSES && class_frees[record_class]) {
        // The class function takes over the record as well as what it owns, because the plain free
        // below is not reached.
        class_frees[record_class](record);
        return;
    }
    sm_ffree(record);
}
