// The error channel. A report run fills the context slots as it goes (the report file, the
// report node, the node being executed, the detail statement, ...); a status reported through
// rw_error then becomes one multi-line message: the title, the report's lines, the line the
// status's context selector chooses, an extra line, and the message itself, the lines separated
// by the runtime's line break "%N". The message is shown with the runtime's quiet error call
// under the prefix "RW ERROR:" or "RW WARNING:" (the runtime's own prefix is put back after it),
// and kept as the last error text for sm_rw_error_message.
//
// The worst severity recorded decides the run's outcome (rw_error_run_outcome). Run-control
// statuses (severities 2 to 8) are recorded but never shown; warnings show only once the run
// raised the warning level.
#include "report/errors/rw_errors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/messages/msg_state.h"
#include "report/nodes/rw_node.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_rw.h"

namespace {

constexpr const char *kErrorPrefix = "RW ERROR:";
constexpr const char *kWarningPrefix = "RW WARNING:";
constexpr const char *kNoBufferText = "Not enough memory for report.";
constexpr const char *kNoMemoryText = "RW Error: No memory";
constexpr const char *kLineBreak = "%N";

// The slots: references for 0, 2 and 4, owned texts for the others.
const void *slots[RW_SLOT_COUNT];
int worst;
int level = 1;
int shown;
// The composed message: at most kRwMessageMax characters, made on first use.
char *buffer;
int buffer_length;
// The last error text: an owned copy, or the fixed no-memory text.
char *last_text;
bool last_text_fixed;

bool owned_slot(int slot) { return slot == RW_SLOT_STATEMENT || slot == RW_SLOT_FILE || slot == RW_SLOT_EXTRA || slot == RW_SLOT_REPORT_FILE; }

const char *slot_text(int slot) { return static_cast<const char *>(slots[slot]); }

void clear_slot(int slot)
{
    if (owned_slot(slot))
        sm_ffree(const_cast<void *>(slots[slot]));
    slots[slot] = nullptr;
}

bool make_buffer()
{
    if (!buffer) {
        buffer = static_cast<char *>(sm_fmalloc(kRwMessageMax + 1));
        if (!buffer)
            return false;
    }
    buffer[0] = '\0';
    buffer_length = 0;
    return true;
}

void drop_buffer()
{
    sm_ffree(buffer);
    buffer = nullptr;
    buffer_length = 0;
}

// Appends to the message, cut at its limit.
void append(const char *text)
{
    if (!buffer || !text)
        return;
    const std::size_t room = static_cast<std::size_t>(kRwMessageMax - buffer_length);
    const std::size_t length = strnlen(text, room);
    std::memcpy(buffer + buffer_length, text, length);
    buffer_length += static_cast<int>(length);
    buffer[buffer_length] = '\0';
}

// One line of the message: lines after the first are separated by the line break.
void append_line(const std::string &line)
{
    if (buffer_length > 0)
        append(kLineBreak);
    append(line.c_str());
}

void append_node_line(int slot)
{
    const auto *node = static_cast<const RwNode *>(slots[slot]);
    if (!node)
        return;
    char *description = rw_node_describe(node, 1);
    if (description)
        append_line(description);
    sm_ffree(description);
}

// Shows a text under a prefix of the writer's own, then puts the runtime's prefix back.
void show(const char *prefix, const char *text)
{
    const std::string previous = msg_quiet_prefix();
    msg_set_quiet_prefix(prefix);
    sm_quiet_err(text);
    msg_set_quiet_prefix(previous.c_str());
}

void compose(RwStatus status)
{
    append_line("Report Execution");
    const char *file = slot_text(RW_SLOT_REPORT_FILE);
    if (file && *file) {
        append_line(std::string("Report File: '") + file + "' ");
        append_node_line(RW_SLOT_REPORT_NODE);
    }
    switch (rw_status_context(status)) {
    case RW_CONTEXT_NODE:
    case RW_CONTEXT_NODE_TOO:
        append_node_line(RW_SLOT_NODE);
        break;
    case RW_CONTEXT_STATEMENT:
        if (const char *statement = slot_text(RW_SLOT_STATEMENT); statement && *statement)
            append_line(std::string("Detail statement: ") + statement);
        break;
    case RW_CONTEXT_PAGE:
        if (const auto *page = static_cast<const RwPageSize *>(slots[RW_SLOT_PAGE])) {
            char size[64];
            std::snprintf(size, sizeof size, "%d x %d", page->width, page->height);
            append_line(std::string("Page Size = ") + size);
        }
        break;
    case RW_CONTEXT_FILE:
        if (const char *name = slot_text(RW_SLOT_FILE); name && *name)
            append_line(std::string("File IO error: '") + name + "' ");
        break;
    default:
        break;
    }
    if (const char *extra = slot_text(RW_SLOT_EXTRA); extra && *extra)
        append_line(extra);
    clear_slot(RW_SLOT_EXTRA);
    append_line(std::string("Message: ") + rw_message_text(rw_status_index(status)));
}

} // namespace

int rw_error(RwStatus status)
{
    const int severity = rw_status_severity(status);
    if (severity > 0 && severity < 16 && (worst == 0 || severity < worst))
        worst = severity;
    if (severity == 0 || (severity >= 2 && severity <= 14) || severity > level)
        return 0;
    shown = 1;
    if (!make_buffer()) {
        show(kErrorPrefix, kNoBufferText);
        return 1;
    }
    compose(status);
    rw_error_set_text(buffer);
    show(severity >= RW_SEVERITY_WARNING ? kWarningPrefix : kErrorPrefix, buffer);
    drop_buffer();
    return 1;
}

void rw_error_context(int slot, const void *value)
{
    if (slot < 0 || slot >= RW_SLOT_COUNT)
        return;
    clear_slot(slot);
    if (owned_slot(slot))
        slots[slot] = value ? sm_strdup(static_cast<const char *>(value)) : nullptr;
    else
        slots[slot] = value;
}

void rw_error_reset()
{
    drop_buffer();
    for (int slot = 0; slot < RW_SLOT_COUNT; slot++)
        clear_slot(slot);
    worst = 0;
    shown = 0;
    level = 1;
}

void rw_error_flush()
{
    if (buffer && buffer_length > 0)
        show(kErrorPrefix, buffer);
    rw_error_reset();
}

int rw_error_worst() { return worst; }

void rw_error_clear_worst() { worst = 0; }

int rw_error_shown() { return shown; }

int rw_error_set_level(int new_level)
{
    const int previous = level;
    level = new_level > 1 ? new_level : 1;
    return previous;
}

void rw_error_set_text(const char *text)
{
    if (!last_text_fixed)
        sm_ffree(last_text);
    last_text = nullptr;
    last_text_fixed = false;
    if (!text)
        return;
    last_text = sm_strdup(text);
    if (!last_text) {
        last_text = const_cast<char *>(kNoMemoryText);
        last_text_fixed = true;
    }
}

const char *rw_error_text() { return last_text; }

int rw_error_run_outcome()
{
    const bool failed = worst != 0 && worst != 4;
    if (failed && !shown)
        rw_error(RW_ERR_ABNORMAL);
    rw_error_flush();
    // The text of an earlier failure goes once a run succeeds.
    if (!failed)
        rw_error_set_text(nullptr);
    return failed ? -1 : 0;
}

void rw_errors_forget()
{
    rw_error_reset();
    rw_error_set_text(nullptr);
}

extern "C" const char *sm_rw_error_message(void) { return rw_error_text(); }
