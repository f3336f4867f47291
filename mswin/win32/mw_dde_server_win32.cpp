// The DDE server: the runtime's open screens offered as topics under its service name, their
// fields as items. Other programs connect (which may open a screen), request data as text or
// XlTable, start advise loops, poke data into fields and execute control strings.
//
// Every topic, item and byte here comes from another program on the desktop: a topic opens a
// screen only when it is a plain base name, answers stay within their formats' limits, and an
// execute request enters the input queue as another program's control string, so that its "!"
// commands run only when the setup allows commands from outside (SMEXTCMDS).
#include "mswin/win32/mw_dde_win32.h"

#include <cstring>
#include <string>

#include "mswin/core/exchange/mw_clip_text.h"
#include "mswin/core/exchange/mw_dde_fields.h"
#include "mswin/core/driver/wc_globals.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

const MwDdeFields *fields() { return mw_dde_fields(); }

HDDEDATA dde_result(UINT value) { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(value)); }

// Carries the screen and the item name through the block builders' untyped context pointer. Both
// pointers are borrowed from mw_dde_server_data, which frees the item text only after the builder
// has returned.
struct OccurrenceSource {
    void *screen;
    const char *field;
};

int server_read_occurrence(void *context, int32_t occurrence, char *buffer, size_t capacity)
{
    auto *source = static_cast<OccurrenceSource *>(context);
    return fields()->get_occurrence(source->screen, source->field, occurrence, buffer, capacity);
}

// The bytes of a data handle as a NUL-terminated copy (sm_ffree), *size the bytes received.
char *server_data_copy(HDDEDATA data, DWORD *size)
{
    DWORD length = 0;
    const BYTE *bytes = data ? DdeAccessData(data, &length) : nullptr;
    if (!bytes)
        return nullptr;
    // One byte more than was received, so that the copy ends in a NUL even when the sender's data
    // does not: 5 bytes of data take 6.
    char *copy = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (copy) {
        std::memcpy(copy, bytes, length);
        copy[length] = '\0';
    }
    // Ends the access whether or not the copy could be allocated, since a successful DdeAccessData
    // has to be paired with this call.
    DdeUnaccessData(data);
    *size = length;
    return copy;
}

// Frees the whole chain from item on. To drop a single record, the caller must first take it out
// of its list and clear its next pointer.
void free_advise(DdeAdviseItem *item)
{
    while (item) {
        DdeAdviseItem *next = item->next;
        sm_ffree(item->item);
        sm_ffree(item);
        item = next;
    }
}

} // namespace

extern "C" {

BOOL mw_dde_server_connect(HSZ topic, HSZ service, BOOL same_instance)
{
    DdeState *dde = mw_dde_state();
    // same_instance marks a connect from the runtime's own DDEML instance, so its client links
    // never reach its own server. Nothing is accepted while the screen editor runs either.
    if (!dde || same_instance || dde->server_off || !topic || fields()->in_editor())
        return FALSE;
    if (!service || DdeCmpStringHandles(service, dde->service) != 0)
        return FALSE;
    char *text = mw_dde_string_text(topic);
    if (!text)
        return FALSE;
    // The prefix length splits the topic: only the part behind it is checked and looked up as a
    // name, while open_topic gets the whole text. name points into text and must not be used after
    // text is freed.
    const int prefix = mw_dde_topic_prefix(text);
    const char *name = text + prefix;
    BOOL accept = FALSE;
    // A topic opens a screen by its name: only plain base names, never a path.
    if (mw_dde_topic_name_ok(name)) {
        void *screen = fields()->find_topic(name);
        // A prefixed topic is handed to open_topic even when its screen is already there. While a
        // client link connects it is refused, because the connect can arrive inside the client's
        // own wait.
        if (prefix > 0) {
            if (!dde->client_connecting)
                accept = fields()->open_topic(text, 1) == 0;
        } else if (screen && fields()->is_current(screen)) {
            // The current screen is accepted as it is, even while a client link connects, because
            // nothing has to be opened.
            accept = TRUE;
        } else if (!dde->client_connecting) {
            // Reached when the screen is not found and also when it is found but is not the
            // current one. Only a result of 0 from open_topic accepts the conversation.
            accept = fields()->open_topic(text, 0) == 0;
        }
    }
    sm_ffree(text);
    return accept;
}

// Makes the record that the advise functions look up by conversation handle. It starts zeroed, so
// its advise list is empty.
void mw_dde_server_confirm(HCONV conversation, HSZ topic)
{
    DdeState *dde = mw_dde_state();
    auto *entry = static_cast<DdeServerConv *>(sm_zalloc(sizeof(DdeServerConv)));
    if (!dde || !entry)
        return;
    entry->conversation = conversation;
    entry->topic_text = mw_dde_string_text(topic);
    if (!entry->topic_text)
        entry->topic_text = sm_strdup("");
    // Points behind the prefix inside topic_text, so it is never freed by itself and is valid only
    // as long as topic_text. The literal stands in when there is no text at all.
    entry->topic_name = entry->topic_text ? entry->topic_text + mw_dde_topic_prefix(entry->topic_text) : "";
    entry->next = dde->servers;
    dde->servers = entry;
}

void mw_dde_server_disconnect(HCONV conversation)
{
    DdeState *dde = mw_dde_state();
    if (!dde)
        return;
    // Walks the addresses of the links rather than the records, so the head of the list is
    // unlinked in the same way as a later record.
    for (DdeServerConv **at = &dde->servers; *at; at = &(*at)->next) {
        if ((*at)->conversation == conversation) {
            DdeServerConv *gone = *at;
            *at = gone->next;
            free_advise(gone->advise);
            sm_ffree(gone->topic_text);
            sm_ffree(gone);
            return;
        }
    }
}

// Each turn passes the head's own conversation, so at least one record goes and the loop ends. It
// needs the DDE record, so it must run before that is freed.
void mw_dde_server_forget_all(void)
{
    DdeState *dde = mw_dde_state();
    while (dde && dde->servers)
        mw_dde_server_disconnect(dde->servers->conversation);
}

// Handles both the start and the stop of an advise loop. The conversation's record is looked up
// first, and a start without one is refused.
BOOL mw_dde_server_advise(UINT type, UINT format, HCONV conversation, HSZ item)
{
    DdeState *dde = mw_dde_state();
    if (!dde)
        return FALSE;
    DdeServerConv *entry = dde->servers;
    while (entry && entry->conversation != conversation)
        entry = entry->next;
    if (type == XTYP_ADVSTART) {
        // Only the formats that mw_dde_server_data can answer may start a loop; its data is asked
        // for later in the same format.
        if (format != CF_TEXT && format != dde->xltable_format)
            return FALSE;
        auto *advise = static_cast<DdeAdviseItem *>(sm_zalloc(sizeof(DdeAdviseItem)));
        char *text = mw_dde_string_text(item);
        if (!entry || !advise || !text) {
            sm_ffree(advise);
            sm_ffree(text);
            return FALSE;
        }
        // The advise record takes over the text, which free_advise releases. The format is not
        // stored, so one item advised as text and as XlTable has two records.
        advise->item = text;
        advise->next = entry->advise;
        entry->advise = advise;
        return TRUE;
    }
    char *text = mw_dde_string_text(item);
    if (entry && text) {
        for (DdeAdviseItem **at = &entry->advise; *at; at = &(*at)->next) {
            // Compares case-sensitively and removes one record per stop: an item started twice is
            // still advised after the first stop.
            if (std::strcmp((*at)->item, text) == 0) {
                DdeAdviseItem *gone = *at;
                *at = gone->next;
                // Without this free_advise would also free the records behind this one, which are
                // still in the list.
                gone->next = nullptr;
                free_advise(gone);
                break;
            }
        }
    }
    sm_ffree(text);
    return TRUE;
}

// Answers a direct request and the data call of an advise loop alike, reading the field at the
// time of the call. A null answer tells DDEML that there is no data.
HDDEDATA mw_dde_server_data(HSZ topic, HSZ item, UINT format)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !topic || !item)
        return nullptr;
    char *topic_text = mw_dde_string_text(topic);
    char *item_text = mw_dde_string_text(item);
    HDDEDATA answer = nullptr;
    if (!topic_text || !item_text) {
        sm_femsg(SM_MALLOC, nullptr);
    } else {
        const char *name = topic_text + mw_dde_topic_prefix(topic_text);
        void *screen = mw_dde_topic_name_ok(name) ? fields()->find_topic(name) : nullptr;
        if (!screen) {
            fields()->message("Can not find the requested topic on the form stack!");
        } else {
            const int32_t n = fields()->max_occurrences(screen, item_text);
            // The length is asked for only when the item has occurrences; a count or length of 0
            // or less ends in the message below.
            const int32_t length = n > 0 ? fields()->field_length(screen, item_text) : 0;
            if (n <= 0 || length <= 0) {
                fields()->message("Invalid field information for this item!");
            } else if (format == CF_TEXT || format == dde->xltable_format) {
                OccurrenceSource source{screen, item_text};
                void *block = nullptr;
                size_t size = 0;
                int rc;
                if (format == CF_TEXT) {
                    char *text = nullptr;
                    rc = mw_dde_text_block(n, length, server_read_occurrence, &source, &text, &size);
                    block = text;
                } else {
                    unsigned char *table = nullptr;
                    rc = mw_dde_xltable_block(n, length, server_read_occurrence, &source, &table, &size);
                    block = table;
                }
                // A failed read of an occurrence is reported for XlTable only; for text it passes
                // without a message.
                if (rc == MW_DDE_BLOCK_MEMORY)
                    sm_femsg(SM_MALLOC, nullptr);
                else if (rc == MW_DDE_BLOCK_READ && format != CF_TEXT)
                    sm_femsg(SM_FNUM, nullptr);
                if (block) {
                    // DDEML copies the bytes into its own object, so the block can be freed at
                    // once. The handle is created without HDATA_APPOWNED and belongs to DDEML once
                    // the callback returns it.
                    answer = DdeCreateDataHandle(dde->instance, static_cast<LPBYTE>(block),
                                                 static_cast<DWORD>(size), 0, item, format, 0);
                    sm_ffree(block);
                }
            }
        }
    }
    sm_ffree(topic_text);
    sm_ffree(item_text);
    return answer;
}

HDDEDATA mw_dde_server_execute(HDDEDATA data)
{
    DWORD size = 0;
    char *text = server_data_copy(data, &size);
    if (!text)
        return dde_result(DDE_FNOTPROCESSED);
    // Another program's control string: refused (with a message) when it is a command that the
    // setup does not allow from outside.
    const int rc = fields()->queue_execute(text);
    sm_ffree(text);
    return dde_result(rc == 0 ? DDE_FACK : DDE_FNOTPROCESSED);
}

HDDEDATA mw_dde_server_poke(HSZ topic, HSZ item, HDDEDATA data)
{
    DWORD size = 0;
    char *bytes = server_data_copy(data, &size);
    char *topic_text = mw_dde_string_text(topic);
    char *item_text = mw_dde_string_text(item);
    HDDEDATA answer = dde_result(DDE_FNOTPROCESSED);
    if (bytes && topic_text && item_text) {
        if (void *screen = fields()->screen_by_name(topic_text)) {
            // The size includes the NUL added by server_data_copy: 5 bytes poked are passed on as
            // 6.
            mw_dde_put_field_guarded(bytes, static_cast<size_t>(size) + 1, item_text, screen);
            answer = dde_result(DDE_FACK);
        }
    }
    sm_ffree(bytes);
    sm_ffree(topic_text);
    sm_ffree(item_text);
    return answer;
}

// Checks the state again at the moment of writing, since data can arrive after the screen has
// gone. Pokes come through here too, so client_off also keeps them out of the fields.
int mw_dde_put_field_guarded(const char *data, size_t size, const char *field, void *screen)
{
    DdeState *dde = mw_dde_state();
    if (!dde || dde->client_off || fields()->in_editor() || !fields()->on_stack(screen))
        return 0;
    return mw_dde_put_field_data(data, size, field, screen);
}

int mw_dde_post_advise(const char *screen_name, const char *field)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !dde->callback || !screen_name || !field || fields()->in_editor())
        return 0;
    // Every text written into a field comes here: without advise loops there is nobody to tell.
    bool advised = false;
    for (const DdeServerConv *entry = dde->servers; entry && !advised; entry = entry->next)
        advised = entry->advise != nullptr;
    if (!advised)
        return 0;
    // The topic handle is made from the base name of the screen, without any path in front.
    HSZ topic = mw_dde_string_handle(mw_clip_base_name(screen_name));
    HSZ item = mw_dde_string_handle(field);
    // DDEML answers this by calling back with XTYP_ADVREQ for the matching loops, and
    // mw_dde_server_data then reads the field. The new text must therefore be in the field before
    // this call.
    const BOOL rc = DdePostAdvise(dde->instance, topic, item);
    mw_dde_free_string_handle(topic);
    mw_dde_free_string_handle(item);
    return rc;
}

int mw_dde_topic_has_advise(const char *form_name)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !form_name)
        return 0;
    for (DdeServerConv *entry = dde->servers; entry; entry = entry->next) {
        // Compares the form with the topic behind its prefix, so a conversation opened with a
        // prefixed topic counts as well.
        if (!entry->advise || !mw_dde_topic_matches(form_name, entry->topic_name))
            continue;
        if (fields()->in_editor())
            return 1;
        HWND frame = reinterpret_cast<HWND>(wc_globals()->frame_window);
        HWND active = GetActiveWindow();
        // Brings the frame forward when the active window is not of the frame's thread. With no
        // active window the first call gives 0, which differs from the frame's thread, so the
        // frame is activated then too.
        if (frame && GetWindowThreadProcessId(active, nullptr) != GetWindowThreadProcessId(frame, nullptr)) {
            SetActiveWindow(frame);
            SetCapture(frame);
            ReleaseCapture();
        }
        return 1;
    }
    return 0;
}

} // extern "C"
