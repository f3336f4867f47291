// report/errors/ owns the report writer's error channel (rw_error_channel.cpp): every module of
// the writer reports a 32-bit status through rw_error, which keeps the worst severity of the run,
// composes a message with the context of the failing report from seven context slots, shows it
// and keeps it as the last error text; and the writer's own message table (rw_messages.cpp).
//
// A status holds the severity in its top byte (1 an error; 2 to 8 run-control statuses that are
// never shown; 15 and above warnings, the writer's own being 16), a context selector in the next
// byte (which context line the message gets) and a message index in the low 16 bits.
#pragma once

#include <cstdint>

using RwStatus = std::uint32_t;

constexpr RwStatus rw_status(int severity, int context, int index)
{
    return (static_cast<RwStatus>(severity) << 24) | (static_cast<RwStatus>(context & 0xff) << 16) |
           static_cast<RwStatus>(index & 0xffff);
}
constexpr int rw_status_severity(RwStatus status) { return static_cast<int>(status >> 24); }
constexpr int rw_status_context(RwStatus status) { return static_cast<int>((status >> 16) & 0xff); }
constexpr int rw_status_index(RwStatus status) { return static_cast<int>(status & 0xffff); }

enum : int {
    RW_SEVERITY_ERROR = 1,
    RW_SEVERITY_WARNING = 16,
};

// Context selectors: which line the message gets besides the report's own.
enum : int {
    RW_CONTEXT_NONE = 1,
    RW_CONTEXT_NODE = 2,      // the node being executed (slot 2)
    RW_CONTEXT_STATEMENT = 3, // the detail statement (slot 1)
    RW_CONTEXT_NODE_TOO = 4,  // as 2
    RW_CONTEXT_PAGE = 5,      // the page size (slot 4)
    RW_CONTEXT_FILE = 6,      // the file of a file error (slot 3)
};

// The statuses the writer's services report.
constexpr RwStatus RW_ERR_NO_MEMORY = 0x01010001;    // "Insufficient memory available."
constexpr RwStatus RW_ERR_COLON = 0x01040009;        // "Colon expansion error."
constexpr RwStatus RW_ERR_NO_DBI = 0x0104000b;       // "DBi not installed."
constexpr RwStatus RW_ERR_NO_FUNCTION = 0x01040025;  // "Function not installed."
constexpr RwStatus RW_ERR_ABNORMAL = 0x0101002b;     // "Abnormal termination."
constexpr RwStatus RW_ERR_BAD_QUERY = 0x01030048;    // "Bad query."
constexpr RwStatus RW_ERR_BAD_CURSOR = 0x01030049;   // "Bad cursor."
constexpr RwStatus RW_ERR_BAD_BUNDLE = 0x0103004a;   // "Bad bundle."
constexpr RwStatus RW_ERR_TM = 0x0103004b;           // "Transaction Manager error."
constexpr RwStatus RW_ERR_CALL_FAILED = 0x01040050;  // "Error occurred in function call."
constexpr RwStatus RW_WARN_NO_ROWS = 0x1003003a;     // "No rows match DETAIL query ..."

// The context slots. Slots 0, 2 and 4 hold references the caller keeps alive while they are
// set; slots 1, 3, 5 and 6 hold owned copies of texts.
enum RwContextSlot : int {
    RW_SLOT_REPORT_NODE = 0, // the report node being run (RwNode)
    RW_SLOT_STATEMENT = 1,   // the detail statement text
    RW_SLOT_NODE = 2,        // the node being executed (RwNode)
    RW_SLOT_FILE = 3,        // the file of a file error
    RW_SLOT_PAGE = 4,        // the page whose size is reported (RwPageSize)
    RW_SLOT_EXTRA = 5,       // one extra line for the next message only
    RW_SLOT_REPORT_FILE = 6, // the report file's name
    RW_SLOT_COUNT = 7,
};

// What slot 4 refers to: a page's width and height as the message shows them.
struct RwPageSize {
    int width;
    int height;
};

// The most characters a composed message holds; more is cut.
constexpr int kRwMessageMax = 1024;

// Reports a status: 1 when a message was shown, else 0. A severity below 16 that is not 0
// becomes the run's worst when it is the first or smaller than the one kept. Shown are the
// severities from 1 up to the warning level, except the run-control statuses 2 to 14.
int rw_error(RwStatus status);
// Fills a context slot (null clears it); slots above 6 are ignored.
void rw_error_context(int slot, const void *value);
// The run starts or ends: the slots, the worst severity and the shown flag are cleared and the
// warning level goes back to 1. The last error text stays.
void rw_error_reset();
// Shows whatever a composed message left unshown (prefix "RW ERROR:"), then resets.
void rw_error_flush();
int rw_error_worst();
void rw_error_clear_worst();
// Whether a message was shown since the last reset.
int rw_error_shown();
// Sets the warning level to max(level, 1); answers the previous level.
int rw_error_set_level(int level);
// Replaces the last error text with a copy (null clears it); "RW Error: No memory" when the
// copy cannot be made.
void rw_error_set_text(const char *text);
// The last error text, or null.
const char *rw_error_text();
// The end of a run: a worst severity other than 0 and 4 fails it, and a failed run that showed
// nothing reports "Abnormal termination."; then the channel is flushed and reset. 0 for a run
// that did not fail, -1 for one that did.
int rw_error_run_outcome();
// Forgets the last error text too (shut-down, tests).
void rw_errors_forget();

// The message table: the text of a message index ("Internal error!" for any index it lacks).
const char *rw_message_text(int index);
// "Message: %s" with that text, in a static buffer the next call overwrites.
const char *rw_msg_text(int number);
