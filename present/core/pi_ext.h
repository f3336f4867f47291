// Extension-chain accessors: the presentation layer's records hang in the extension chain of the
// object they present, always as extension type 4, told apart by their record class (kept in the
// chain header's spare word). These functions add, remove and find chain records, one set per
// object class, so that no other presentation code needs to know where a class keeps its chain.
#pragma once

#include "screen/objects/sm_screen.h"

#include <cstddef>

// Record classes of presentation records (ExtRecord::spare of a type-4 record)
enum PiRecordClass : int {
    PI_REC_FORM = 1,
    PI_REC_ARRAY = 2,
    PI_REC_OBJECT = 3,
    PI_REC_LABEL = 4,
    PI_REC_GRAPH = 5,
    PI_REC_MENU = 6,
    PI_REC_MENU_ITEM = 7,
    PI_REC_MENU_LINK = 8,
    PI_REC_SPLIT = 9,
    PI_REC_CLASSES = 10,
};

// Generic operations on a chain head location.
ExtRecord **qi_ext_push(ExtRecord **head, ExtRecord *record);
void qi_ext_unlink(ExtRecord **head, ExtRecord *record);
// The location holding the first record of the type (16-bit compare), or the one holding the
// final null; null for a null head location.
ExtRecord **qi_ext_find(ExtRecord **head, int type);

ExtRecord **qi_widget_ext_add(SmWidget *widget, ExtRecord *record);
void qi_widget_ext_remove(SmWidget *widget, ExtRecord *record);
ExtRecord **qi_widget_ext_find(SmWidget *widget, int type);
ExtRecord *qi_widget_ext_record(SmWidget *widget, int type);

ExtRecord **qi_screen_ext_add(SmScreen *screen, ExtRecord *record);
void qi_screen_ext_remove(SmScreen *screen, ExtRecord *record);
ExtRecord **qi_screen_ext_find(SmScreen *screen, int type);
ExtRecord *qi_screen_ext_record(SmScreen *screen, int type);

ExtRecord **qi_label_ext_add(SmLabel *label, ExtRecord *record);
void qi_label_ext_remove(SmLabel *label, ExtRecord *record);
ExtRecord **qi_label_ext_find(SmLabel *label, int type);
ExtRecord *qi_label_ext_record(SmLabel *label, int type);

ExtRecord **qi_area_ext_add(SmArea *area, ExtRecord *record);
void qi_area_ext_remove(SmArea *area, ExtRecord *record);
ExtRecord **qi_area_ext_find(SmArea *area, int type);
ExtRecord *qi_area_ext_record(SmArea *area, int type);

// The menu manager's records: a menu as shown in one tree, a menu item, a place in a tree.
// A menu item's record goes with the item: it is never removed from its chain.
struct MenuInstance;
struct SmMenuItem;
struct MenuInstanceNode;
ExtRecord **qi_menu_ext_add(MenuInstance *menu, ExtRecord *record);
void qi_menu_ext_remove(MenuInstance *menu, ExtRecord *record);
ExtRecord **qi_menu_ext_find(MenuInstance *menu, int type);
ExtRecord *qi_menu_ext_record(MenuInstance *menu, int type);

ExtRecord **qi_item_ext_add(SmMenuItem *item, ExtRecord *record);
ExtRecord **qi_item_ext_find(SmMenuItem *item, int type);
ExtRecord *qi_item_ext_record(SmMenuItem *item, int type);

ExtRecord **qi_link_ext_add(MenuInstanceNode *node, ExtRecord *record);
void qi_link_ext_remove(MenuInstanceNode *node, ExtRecord *record);
ExtRecord **qi_link_ext_find(MenuInstanceNode *node, int type);
ExtRecord *qi_link_ext_record(MenuInstanceNode *node, int type);

// Any object given by the location of its chain word.
ExtRecord **qi_obj_ext_find(ExtRecord **chain_word, int type);
ExtRecord *qi_obj_ext_record(ExtRecord **chain_word, int type);

// The presentation record of a class in a chain, or null.
ExtRecord *pi_ext_find_class(ExtRecord *chain, int record_class);

// A zero-filled presentation record of `size` bytes (at least the chain header and the driver
// object word) with its class set; null when memory runs out. Making one registers the type-4
// free function, so an object freed with such a record on it frees it through this layer.
ExtRecord *pi_ext_new(int record_class, std::size_t size);

// What frees a record of a class with what it owns (registered by the module that makes that
// class); without one the record is freed alone. Every record leaves the update registry first.
typedef void (*PiExtClassFree)(ExtRecord *record);
void pi_ext_class_free_register(int record_class, PiExtClassFree free_function);
// The type-4 free function.
void pi_ext_free(ExtRecord *record);
