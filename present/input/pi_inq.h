// present/input/ owns what the user does: the input queue, argument packets and the key
// filter, the key set-up, the mouse, the caret and busy cursor, editing in fields, option menus
// and combo boxes, and the control requests that belong to them.
//
// The input queue: every key and packet the window system produces reaches the screen manager
// through this one queue of 16-bit words. A word below 4096 is a logical key (so are 4101 and the
// other keys above 4096); the words 4128-4144 open a packet, a code followed by a fixed number
// of argument words, some followed by a counted run of character words; the mouse keys MOUS and
// MDBL open the mouse packet. Producers put whole packets or nothing.
#pragma once

#include <cstdint>

struct SmScreen;

struct PiInputQueue {
    std::uint16_t *words; // null until the first put
    std::int32_t capacity;
    std::int32_t read;    // index of the last word taken
    std::int32_t write;   // index of the last word put
};

extern PiInputQueue pi_input_queue;

// Test seam: while set, the queue cannot grow (as when memory runs out).
void pi_inq_fail_growth(bool fail);

// Packet codes
enum PiPacket : int {
    PI_PKT_PASTE_BEGIN = 4128,
    PI_PKT_PASTE_END = 4129,
    PI_PKT_SCROLL = 4130,
    PI_PKT_GOTO = 4131,
    PI_PKT_SELECT_WINDOW = 4132,
    PI_PKT_PASTE_NEWLINE = 4133,
    PI_PKT_PUT_TEXT = 4134,
    PI_PKT_CHOOSE = 4135,
    PI_PKT_INSERT_ON = 4136,
    PI_PKT_CONTROL_STRING = 4137,
    PI_PKT_OPTMENU_RELEASE = 4138,
    PI_PKT_INSERT_OFF = 4139,
    PI_PKT_LIST_SELECTION = 4140,
    PI_PKT_MENU_HELP_BEGIN = 4141,
    PI_PKT_MENU_HELP_END = 4142,
    PI_PKT_WAKE = 4143,
    PI_PKT_GRID_SORT = 4144,
};

// Words
int pi_inq_put(int word);            // 0, or -1 out of memory (the queue unchanged)
int pi_inq_get();                    // the next word, 0 when empty
int pi_inq_peek();
int pi_inq_count();
int pi_inq_unput(int n);             // takes back the newest n; -1 when it ran empty first
void pi_inq_reset();                 // empties the queue
void pi_inq_release();               // empties it and frees its array (shut-down, tests)
int pi_inq_put_words(int n, ...);    // all or nothing
int pi_inq_get_words(int n, ...);    // int pointers; nothing taken when fewer than n wait
int pi_inq_put_chars(const char *text, int length);
int pi_inq_put_array(const std::int32_t *values, int n);

// Where a control string comes from: this program's own menus, or another program (a DDE
// execute request). Commands ("!" strings) from another program are refused unless the setup
// variable SMEXTCMDS allows them.
enum PiOrigin : int { PI_ORIGIN_OWN = 0, PI_ORIGIN_OUTSIDE = 1 };

// Packet producers: 0, or -1 when the queue could not take the whole packet (nothing stays).
int pi_put_pkt_4128();
int pi_put_pkt_4129();
int pi_put_pkt_4133();
int pi_put_pkt_4136();
int pi_put_pkt_4139();
int pi_put_pkt_4130(SmScreen *screen, int field, std::int32_t value, int mode);
int pi_put_pkt_4131_at(SmScreen *screen, int field, int occurrence, int value);
int pi_put_pkt_4132(SmScreen *screen);
int pi_put_pkt_4134(SmScreen *screen, int field, int occurrence, const char *text);
int pi_put_pkt_4135(SmScreen *screen, int field, int occurrence);
// -3: an outside command refused (a message says so; nothing is queued).
int pi_put_pkt_4137(const char *text, int origin);
// 1 when pi_put_pkt_4137 would refuse the control string (a command from outside that the setup
// does not allow): a caller that must not wait for the user (a DDE transaction) tells its own way.
int pi_pkt_4137_refused(const char *text, int origin);
// Only for the current screen or one stacked together with it, else -1.
int pi_put_pkt_4140(SmScreen *screen, int field);
int pi_put_pkt_4144_at(SmScreen *screen, int field); // the grid column's field number
// Suppresses packet 4132 (focus changes) while set; answers the previous setting.
int pi_inq_suppress_select(int on);

// Packet readers: the words after the code. -1 when not all of them wait (nothing taken).
int pi_get_pkt_window(std::int32_t *window_id);
int pi_get_pkt_4130(std::int32_t *window_id, int *field, std::int32_t *value, int *mode);
int pi_get_pkt_4131(std::int32_t *window_id, int *field, int *occurrence, int *value);
int pi_get_pkt_4135(std::int32_t *window_id, int *field, int *occurrence);
int pi_get_pkt_window_word(std::int32_t *window_id, int *word); // 4132 (word 0), 4138, 4140, 4144
// 4134: the header; the text is read with pi_get_pkt_chars (at most `limit` characters kept).
int pi_get_pkt_4134(std::int32_t *window_id, int *field, int *occurrence, int *length);
// The characters announced: all are taken; at most limit - 1 are copied and terminated.
// -1 (only the header taken) when fewer wait than announced.
int pi_get_pkt_chars(int length, char *buffer, int limit);
// 4137: the whole text in new memory (the caller frees it with sm_ffree), never cut; null when
// the packet is incomplete (its words are then left) or memory runs out (its words are taken).
char *pi_get_pkt_4137();
// The character limit of field texts read from packet 4134.
constexpr int PI_PKT_FIELD_TEXT_LIMIT = 256;
