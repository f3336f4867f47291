// report/tree/ owns the report-structure tree of a report screen: its stored form, a stream of
// items in the screen's edit records of key 61, read into nodes by the item builders and written
// back item by item (rw_tree_stream.cpp); walking, linking, copying, freeing and deleting nodes
// (rw_tree_ops.cpp); the tree of a screen with its extension record, built when the screen is
// read and stored when it is saved, and the page size of the screen (rw_tree_screen.cpp); and
// the report open under a report handle, with the trees of the screens it includes
// (rw_report_open.cpp).
//
// The stream is a sequence of items, numbers big-endian: {u16 kind, u16 small value, u32 value,
// u16 payload length, payload}. Node items (report 1, name entry 2, format 3, group 4, detail
// 5, action 7) carry the node's flag word as value and its name as payload; attribute items (8)
// an attribute code as value, the 16-bit integer as small value or the string as payload; edit
// items (9) an edit key as value and the node's records from the first of that key on; slot
// items (6) say which action list the next actions fill. Stored files and copies of subtrees
// both go through it, so a copy is exactly what a save and a read would make.
#pragma once

#include <cstdint>
#include <vector>

#include "report/core/rw_core.h"
#include "report/nodes/rw_node.h"

// Items of the stream.
enum RwStreamKind : int {
    RW_STREAM_NOTHING = 0,
    RW_STREAM_REPORT = 1,
    RW_STREAM_NAME = 2,
    RW_STREAM_FORMAT = 3,
    RW_STREAM_GROUP = 4,
    RW_STREAM_DETAIL = 5,
    RW_STREAM_SLOT = 6,
    RW_STREAM_ACTION = 7,
    RW_STREAM_ATTRIBUTE = 8,
    RW_STREAM_EDITS = 9,
    RW_STREAM_FORMAT_GROUP = 10,
};
// Action-list slots (small value of item 6) and the placement an action takes from its list
// (action integer 2): the slot plus one; 0 for the actions of a detail.
enum : int { RW_SLOT_PAGE_HEADER = 0, RW_SLOT_PAGE_FOOTER = 1, RW_SLOT_GROUP_HEADER = 2, RW_SLOT_GROUP_FOOTER = 3 };
constexpr RwAttrCode RW_ATTR_ACTION_PLACEMENT = rw_attr(RW_NODE_ACTION, RW_ATTR_INT, 2);
// Action flag bit 17: the call text holds a colon (it is colon-expanded when it runs).
constexpr std::uint32_t RW_ACTION_COLON_BIT = 1u << 17;
// The edit keys a node keeps in the stream, in the order they are written.
constexpr int kRwNodeEditKeys[] = {59, 58, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82};
bool rw_node_edit_key(int key);

// The bytes of a stream and a read position in them.
struct RwItemStream {
    std::vector<unsigned char> bytes;
    std::size_t at = 0;
    SmScreen *owner = nullptr; // the screen the nodes read belong to
};

// Mode 0 builds *list from the items at the stream's position to its end: 1 when the stream
// ended and the tree is built and linked; -1 for an item of an unlisted kind, an attribute of a
// storage class above 2, a group, name entry or action without the node it needs, or a length
// past the data: nothing built is kept and *list is null. Mode 1 links *list and appends its
// items to the stream: 0, or -1 when memory runs out.
int rw_tree_io(int mode, RwNode **list, RwItemStream *stream);
// Mode 0 for the leading items of kinds 2 and 9 only (the inclusion list of a screen): stops at
// the first other item.
int rw_tree_read_inclusions(RwNode **list, RwItemStream *stream);
// The items of one node on entry (its node item, integer and string attributes, edit items).
int rw_tree_item_emit(RwNode *node, int visit, void *stream);

// Walking: visitor(node, 1) on entry; a report's name entries, then its formats; a format's
// visit 4 and page-header actions, visit 5 and page-footer actions (each only when there are
// some), then its details; a detail's actions, then its groups; a group's visit 2 and header
// actions, visit 3 and footer actions; then the rest of the list; and finally visitor(node, 0)
// for each node of the list, the last first. A nonzero answer stops the walk and is returned.
enum : int { RW_VISIT_EXIT = 0, RW_VISIT_ENTER = 1, RW_VISIT_GROUP_HEADER = 2, RW_VISIT_GROUP_FOOTER = 3,
             RW_VISIT_PAGE_HEADER = 4, RW_VISIT_PAGE_FOOTER = 5 };
using RwTreeVisitor = int (*)(RwNode *node, int visit, void *data);
int rw_tree_walk(RwNode *list, RwTreeVisitor visitor, void *data);
// Calls function(9, node, data) on entry of every node of the screen's tree, or of a node's
// subtree, except name entries, until it answers nonzero; answers that.
int rw_tree_for_each(void *screen_or_node, int (*function)(int kind, void *node, void *data), void *data);
// Run after every build and before every write: each action's placement from its list, each
// format's main detail (its first Detail), each group's owning detail (the Detail it belongs
// to, null under an Instance) and the back links of the groups.
void rw_tree_link(RwNode *list);

// A copy of a list with every subtree, owned by the screen (made by writing the items and
// reading them back); null for an empty list or on failure.
RwNode *rw_tree_copy(RwNode *list, SmScreen *owner);
// Frees a list with every subtree.
void rw_tree_free(RwNode *list);
// Makes the screen the owner of every node of the list and its subtrees.
void rw_tree_set_owner(RwNode *list, SmScreen *owner);
// The link that points at the node in its screen's tree (a list head of the extension or of a
// node, or the previous sibling's next); null when the tree does not hold it.
RwNode **rw_node_find_link(SmScreen *screen, RwNode *node);
// Unlinks the node from whatever holds it, repairs the back link of the group after it, frees
// it with its subtree and links the tree again.
void rw_node_delete(RwNode *node);
// The first node of the screen's tree named so (name entries left out), or null.
RwNode *rw_tree_find(SmScreen *screen, const char *name);
// Copies the node's subtree (not the nodes after it) and stores it as the screen's tree (the
// screen's old tree goes); the copy, or null.
RwNode *rw_tree_copy_into(SmScreen *screen, RwNode *node);

// The screen's extension record, made when absent (its page size worked out); null when memory
// runs out. The free function of the record type is registered on first use.
RwScreenExt *rw_screen_ext_make(SmScreen *screen);
// Registers the record type's free function (it frees the trees with the screen).
void rw_screen_ext_register();
// Builds the screen's tree from its key-61 records (control request 13, after the screen was
// read and opened); 1 when a tree was built. A screen that carries a tree already (a screen
// kept in memory opened again) keeps it; records that do not read leave the screen without a
// tree and its other objects as they are. A new tree first moves the screen's objects up and
// left when its first line or column is empty, and sets the screen's background and border
// colours to the defaults of their class (edits 84 and 85 set to 2).
int rw_tree_load(SmScreen *screen);
// Writes the screen's inclusion list and the tree into key-61 records at the end of its edit
// list (followed by the bytes 2 and 0), makes the tree the screen's tree and the screen the
// owner of every node. An empty tree deletes the records. 0, or 1 when the tree is empty or the
// records cannot be stored (the old records then stay).
int rw_tree_store(SmScreen *screen, RwNode *tree);
// The stream the screen's key-61 records hold (payloads concatenated), or the stream of the
// older form kept in key-40 records ("digits#" and a record's text) when it has none.
std::vector<unsigned char> rw_tree_payloads(SmScreen *screen);
// The records of the older form converted: for each key-40 record whose text is decimal digits
// and "#", a key-61 record of the text after the "#"; a run ended by 0 (empty when none).
std::vector<unsigned char> rw_tree_old_records(const unsigned char *edits);
// The key-61 records of a stream (payloads of at most 252 bytes) as a run without terminator.
std::vector<unsigned char> rw_tree_records(const std::vector<unsigned char> &stream);

// The page size from presentation flags 9 and 10 (control request 40): "NNmm" millimetres,
// "NNin" inches, else pixels (0 takes 144 by 240), converted to twips. A screen whose
// display-mode byte is 1 keeps what it has (see rw_display_mode).
void rw_page_size_compute(SmScreen *screen);
// The display-mode byte: the screen's presentation-reset byte. A screen whose presentation
// flags are cleared after loading and before saving keeps no page size in them, so an open
// report neither reads nor writes one for it (its page width and height answer -1).
int rw_display_mode(const SmScreen *screen);
// The open flags the next extension record takes (the report open that reads the screen).
void rw_pending_open_flags(int flags);

// Open reports (handle kind 1) ---------------------------------------------------------------

struct RwItemTable;
struct RwOpenReport {
    int open_flags;
    int popped;       // 1 while the report's window is off the window stack
    int display_flag; // 1 when the screen's display-mode byte is 1
    char *file_name;  // owned
    SmScreen *screen;
    RwNode **tree_tail; // the link the included trees were appended at (they go on close)
    void *area_index;   // the areas of the report, built by the run engine
    RwNode *tree;
    RwItemTable *items;
    int layout_mode; // the layout-area mode the items were built for
};

// Opens the report screen (flags: low byte 0 a window, 1 the memory-resident screen, 2 the
// window already open under the name; RW_OPEN_... bits of rw_services.h), includes the screens
// of its inclusion list and builds its item table; the handle, or 0 (nothing left open).
// A parent run that is not 0 makes counters of included screens that a run higher up already
// runs copies of those screens' values.
RwHandle rw_report_open(const char *name, int flags, RwHandle parent_run);
void rw_report_close(RwHandle handle);
// Takes the report's window off the window stack (when it is the top) while its caller's screens
// run on; rw_report_resume puts it back on top for the report's next run. Closing puts it back.
void rw_report_suspend(RwHandle handle);
void rw_report_resume(RwHandle handle);
// Builds the item table again for another layout-area mode; nothing when the mode is the same.
int rw_report_rebuild_items(RwHandle handle, int mode);
RwOpenReport *rw_report_get(RwHandle handle);
// Accessors; 0 or null for a handle that names no open report.
int rw_report_flags(RwHandle handle);
SmScreen *rw_report_screen(RwHandle handle);
const char *rw_report_file_name(RwHandle handle);
void *rw_report_area_index(RwHandle handle);
RwItemTable *rw_report_items(RwHandle handle);
RwNode *rw_report_tree(RwHandle handle);
// Page width and height in twips; -1 each when the screen's display-mode byte is 1.
int rw_report_page_width(RwHandle handle);
int rw_report_page_height(RwHandle handle);
// A string property of the report screen (the property system's answer), or null.
const char *rw_report_string_prop(RwHandle handle, int prop);
int rw_report_old_miravel_compatible(RwHandle handle);
