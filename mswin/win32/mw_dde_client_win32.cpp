// The DDE client: fields of the runtime linked to items of other programs, one conversation
// list per (service, topic) shared by the fields linked through it; the data of their requests
// and advise loops put into the fields; the script functions that make, remove and use links;
// links pasted from the clipboard's "Link" format and saved in "Vantorell Dde".
//
// "Client connecting" is set only while DdeConnectList runs: the server opens no screen for an
// unknown topic during a connect of our own, and does again afterwards.
#include "mswin/win32/mw_dde_win32.h"
#include "mswin/win32/mw_dde_sync.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "mswin/core/exchange/mw_clip_text.h"
#include "mswin/core/exchange/mw_dde_fields.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_ini.h"
#include "vnt/sm_dde.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rules.h"

namespace {

const MwDdeFields *client_fields() { return mw_dde_fields(); }

// A null handle equals nothing, not even another null. DdeCmpStringHandles ignores case, so
// "Sheet1" and "SHEET1" name the same topic or item here.
bool same_handle(HSZ a, HSZ b) { return a && b && DdeCmpStringHandles(a, b) == 0; }

// The entry of (service, topic): the topic matches when equal or not asked for.
DdeClientConv **client_entry_at(DdeState *dde, HSZ service, HSZ topic)
{
    // Walks the links rather than the entries, so the result is the pointer that holds the entry.
    // A caller can take the entry out of the list by writing through it, with no search for its
    // predecessor.
    for (DdeClientConv **at = &dde->clients; *at; at = &(*at)->next)
        if (same_handle((*at)->service, service) && (!topic || same_handle((*at)->topic, topic)))
            return at;
    return nullptr;
}

// Looks an entry up by text. The handles made here serve the comparison and are freed before
// returning, since the entry holds its own. A null or empty topic gives the first entry of the
// service, whatever its topic. The result still belongs to the list.
DdeClientConv *client_entry(DdeState *dde, const char *application, const char *topic)
{
    HSZ service = mw_dde_string_handle(application);
    HSZ topic_handle = topic && *topic ? mw_dde_string_handle(topic) : nullptr;
    DdeClientConv **at = service ? client_entry_at(dde, service, topic_handle) : nullptr;
    mw_dde_free_string_handle(service);
    mw_dde_free_string_handle(topic_handle);
    return at ? *at : nullptr;
}

// Every conversation of an entry: those of its list, else its one conversation.
template <typename Work>
void each_conversation(const DdeClientConv *entry, Work work)
{
    // A list handle can be valid and yet hold no conversation, so the fallback to the single one
    // depends on whether the walk met any, not on the list being null.
    bool any = false;
    if (entry->conversations) {
        for (HCONV conv = DdeQueryNextServer(entry->conversations, nullptr); conv;
             conv = DdeQueryNextServer(entry->conversations, conv)) {
            any = true;
            work(conv);
        }
    }
    if (!any && entry->single)
        work(entry->single);
}

// Frees the entry with its items and string handles and ends its conversations. It does not touch
// dde->clients, so the caller must take the entry out of that list first or the list would point
// at freed memory.
void free_entry(DdeClientConv *entry)
{
    while (DdeClientItem *item = entry->items) {
        entry->items = item->next;
        mw_dde_free_string_handle(item->item);
        sm_ffree(item->field);
        sm_ffree(item);
    }
    if (entry->single)
        DdeDisconnect(entry->single);
    if (entry->conversations)
        DdeDisconnectList(entry->conversations);
    mw_dde_free_string_handle(entry->service);
    mw_dde_free_string_handle(entry->topic);
    sm_ffree(entry);
}

char *copy_or_null(const char *text) { return text ? sm_strdup(text) : nullptr; }

// Replaces the names and type of a link record with copies. The old strings are freed before the
// new ones are copied, so the arguments must not point into the same record. A null topic is
// stored as "", which later means that no topic is asked for. The conversations field is left as
// it was.
void put_names(DdeLinkSpec *link_spec, const char *application, const char *topic, const char *item, int type)
{
    mw_dde_link_spec_clear(link_spec);
    link_spec->application = copy_or_null(application);
    link_spec->topic = copy_or_null(topic ? topic : "");
    link_spec->item = copy_or_null(item);
    link_spec->link_type = type;
}

// With XTYPF_NODATA the server announces a change without sending the value, which makes the loop
// a warm one; without it the new value comes along. Cold links have no advise loop, and callers
// test for them before coming here.
UINT advise_transaction(int type)
{
    return type == MW_DDE_WARM ? (XTYP_ADVSTART | XTYPF_NODATA) : XTYP_ADVSTART;
}

// Every synchronous transaction of the client: guarded against Wine's extra acknowledgement.
HDDEDATA sync_transaction(LPBYTE bytes, DWORD size, HCONV conv, HSZ item, UINT format, UINT type)
{
    return mw_dde_sync_transaction(bytes, size, conv, item, format, type, MW_DDE_TIMEOUT);
}

// A synchronous request of the item on every conversation of the list, its data put into the
// field.
void request_into_field(const DdeClientConv *entry, HSZ item, const char *field, void *screen)
{
    // A conversation that gives no data is passed over and the field keeps what it has. With
    // several conversations, the answers are put into the same field one after another, in list
    // order.
    each_conversation(entry, [&](HCONV conv) {
        HDDEDATA data = sync_transaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST);
        if (!data)
            return;
        DWORD size = 0;
        if (const BYTE *bytes = DdeAccessData(data, &size)) {
            mw_dde_put_field_guarded(reinterpret_cast<const char *>(bytes), size, field, screen);
            DdeUnaccessData(data);
        }
        // Data returned by a client transaction belongs to the client, so it is freed here even
        // when DdeAccessData gave no pointer.
        DdeFreeDataHandle(data);
    });
}

// The DDE layer's own link records, per screen and field name, while no widget layer keeps them.
std::map<std::pair<void *, std::string>, DdeLinkSpec *> own_specs;
// While a finder is set, mw_dde_link_spec_of asks it alone and own_specs is not consulted.
MwDdeLinkSpecFinder spec_finder = nullptr;

void *the_current_screen() { return client_fields()->current_screen(); }

// The script's field on the current screen: its link record, or null when there is no such field.
DdeLinkSpec *script_field_spec(const char *field, int make, void **screen)
{
    *screen = the_current_screen();
    // The screen has been handed back before this test, so a caller that gets null can still use
    // it; sm_dde_client_disconnect does so to tell an unlinked field from a missing one.
    if (!field || !*field || client_fields()->max_occurrences(*screen, field) < 1)
        return nullptr;
    return mw_dde_link_spec_of(*screen, field, make);
}

// Shared body of the three connect functions: replaces the field's link by a new one of the given
// type. Returns 1 when the link was made, else 0. The topic may be null, but the application and
// item may not.
int script_connect(const char *application, const char *topic, const char *item, const char *field, int type)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !dde->callback || client_fields()->in_editor() || !application || !item)
        return 0;
    void *screen = nullptr;
    DdeLinkSpec *link_spec = script_field_spec(field, 1, &screen);
    if (!link_spec)
        return 0;
    // The old link goes first because its client item is found by the names still in the record,
    // which put_names is about to overwrite.
    if (link_spec->application)
        mw_dde_client_unlink_field(link_spec, field, screen);
    put_names(link_spec, application, topic, item, type);
    // Lets the next data arriving for a cold item through in mw_dde_client_data, which clears the
    // flag again.
    if (type == MW_DDE_COLD)
        dde->cold_data = 1;
    // Set before linking, since mw_dde_client_data picks its branch by this value and may be
    // called while the link's synchronous transactions are waiting.
    dde->last_link_type = type;
    link_spec->conversations = mw_dde_client_link(link_spec, field, screen);
    return link_spec->conversations ? 1 : 0;
}

int script_paste_link(const char *field, int type)
{
    DdeState *dde = mw_dde_state();
    if (!dde)
        return 0;
    dde->last_link_type = type;
    dde->cold_data = 1;
    if (!dde->callback || client_fields()->in_editor())
        return 0;
    void *screen = nullptr;
    DdeLinkSpec *link_spec = script_field_spec(field, 1, &screen);
    if (!link_spec)
        return 0;
    // The two conventions are opposite: the paste returns 0 for success and -15 for failure, while
    // scripts get 1 and 0.
    return mw_clipboard_paste_link(screen, field, link_spec, type) == 0 ? 1 : 0;
}

} // namespace

extern "C" {

// Frees the three names and nulls them, so that a null application tells callers the record holds
// no link. The link type and the conversations value are not changed, and the record itself is not
// freed.
void mw_dde_link_spec_clear(DdeLinkSpec *link_spec)
{
    if (!link_spec)
        return;
    sm_ffree(link_spec->application);
    sm_ffree(link_spec->topic);
    sm_ffree(link_spec->item);
    link_spec->application = link_spec->topic = link_spec->item = nullptr;
}

MwDdeLinkSpecFinder mw_dde_set_link_spec_finder(MwDdeLinkSpecFinder finder)
{
    MwDdeLinkSpecFinder previous = spec_finder;
    spec_finder = finder;
    return previous;
}

// Finds the link record of a field. With a finder installed, make is merely passed on to it;
// otherwise make decides whether a missing record is created in own_specs or null is returned.
DdeLinkSpec *mw_dde_link_spec_of(void *screen, const char *field, int make)
{
    if (!field)
        return nullptr;
    if (spec_finder)
        return spec_finder(screen, field, make);
    const auto key = std::make_pair(screen, std::string(field));
    auto at = own_specs.find(key);
    if (at != own_specs.end())
        return at->second;
    if (!make)
        return nullptr;
    // The map gets the record only after the allocation succeeded, so a failure leaves no null
    // entry behind and a later call tries again.
    auto *link_spec = static_cast<DdeLinkSpec *>(sm_zalloc(sizeof(DdeLinkSpec)));
    if (link_spec)
        own_specs[key] = link_spec;
    return link_spec;
}

// Unlinks and frees the records kept here for one screen, or for all screens when screen is null.
void mw_dde_link_specs_forget(void *screen)
{
    for (auto at = own_specs.begin(); at != own_specs.end();) {
        if (screen && at->first.first != screen) {
            ++at;
            continue;
        }
        // The client items point at this record, so they must go before it is freed. The field
        // name passed is the map key's own text, which is why the erase comes last.
        mw_dde_client_unlink_field(at->second, at->first.second.c_str(), at->first.first);
        sm_ffree(at->second);
        at = own_specs.erase(at);
    }
}

// Makes the link described by the record: finds or adds the entry of its service and topic,
// connects, adds an item for the field, requests the value and starts the advise loop. Returns the
// conversation list, which the caller must store in the record, or null. Once the type has been
// accepted, a failure also clears the record's names.
void *mw_dde_client_link(DdeLinkSpec *link_spec, const char *field, void *screen)
{
    DdeState *dde = mw_dde_state();
    if (!link_spec || !field || !dde || !dde->callback)
        return nullptr;
    if (link_spec->link_type < MW_DDE_COLD || link_spec->link_type > MW_DDE_HOT) {
        client_fields()->message("Unknown type of DDE link");
        return nullptr;
    }
    HSZ service = mw_dde_string_handle(link_spec->application);
    // An empty topic becomes a null handle, which DDEML takes as a wildcard: conversations on all
    // the topics the service offers.
    HSZ topic = link_spec->topic && *link_spec->topic ? mw_dde_string_handle(link_spec->topic) : nullptr;
    HSZ item = mw_dde_string_handle(link_spec->item);
    if (!service || !item) {
        mw_dde_free_string_handle(service);
        mw_dde_free_string_handle(topic);
        mw_dde_free_string_handle(item);
        mw_dde_link_spec_clear(link_spec);
        return nullptr;
    }
    DdeClientConv **found = client_entry_at(dde, service, topic);
    const bool existed = found != nullptr;
    DdeClientConv *entry = existed ? *found : static_cast<DdeClientConv *>(sm_zalloc(sizeof(DdeClientConv)));
    if (!entry) {
        mw_dde_free_string_handle(service);
        mw_dde_free_string_handle(topic);
        mw_dde_free_string_handle(item);
        mw_dde_link_spec_clear(link_spec);
        return nullptr;
    }
    // A new entry takes over the service and topic handles, so they are not freed at the end as
    // they are for an existing entry. It is pushed at the head of the list, and the failure branch
    // below counts on finding it there.
    if (!existed) {
        entry->service = service;
        entry->topic = topic;
        entry->next = dde->clients;
        dde->clients = entry;
    }
    // Set only while this connect runs: afterwards other programs' unknown topics open again.
    dde->client_connecting = 1;
    // DDEML keeps the last error until it is read: one left by an earlier failed link would
    // fail this one too.
    DdeGetLastError(dde->instance);
    // Passing the entry's present list makes DDEML carry its conversations on into the returned
    // list. For a new entry the value is null and a new list is made.
    HCONVLIST list = DdeConnectList(dde->instance, service, topic, entry->conversations, nullptr);
    UINT error = DdeGetLastError(dde->instance);
    // A list with no conversation in it gets a second try as one plain connection. If that
    // succeeds, entry->single is set and each_conversation uses it; if not, the test below turns
    // the empty list into an error.
    if (list && !DdeQueryNextServer(list, nullptr) && !entry->single)
        entry->single = DdeConnect(dde->instance, service, topic, nullptr);
    dde->client_connecting = 0;
    // No server answered: no link.
    if (list && !DdeQueryNextServer(list, nullptr) && !entry->single)
        error = DMLERR_NO_CONV_ESTABLISHED;
    if (!list || error != DMLERR_NO_ERROR) {
        if (list)
            DdeDisconnectList(list);
        // The list may just have been disconnected, so the entry must not keep a handle that
        // each_conversation would walk or free_entry would disconnect again.
        entry->conversations = nullptr;
        // An existing entry stays with its items and its own handles, so the two made for this
        // call are freed. For a new entry free_entry releases them instead, and freeing them here
        // as well would be a double release.
        if (existed) {
            mw_dde_free_string_handle(service);
            mw_dde_free_string_handle(topic);
        } else if (!entry->items) {
            // A new entry that never connected is not kept.
            dde->clients = entry->next;
            entry->next = nullptr;
            free_entry(entry);
        }
        mw_dde_free_string_handle(item);
        mw_dde_link_spec_clear(link_spec);
        return nullptr;
    }
    entry->conversations = list;
    bool item_existed = false;
    // Linking the same field of the same screen to the same item again adds no second item, so
    // arriving data is put into the field once.
    for (DdeClientItem *i = entry->items; i; i = i->next)
        if (same_handle(i->item, item) && i->screen == screen && std::strcmp(i->field, field) == 0)
            item_existed = true;
    if (!item_existed) {
        auto *added = static_cast<DdeClientItem *>(sm_zalloc(sizeof(DdeClientItem)));
        char *name = sm_strdup(field);
        if (added && name) {
            // The item now owns the string handle and the copied name. The link record is merely
            // pointed at, so it must outlive the item or be passed to mw_dde_client_forget_link
            // first.
            added->item = item;
            added->field = name;
            added->screen = screen;
            added->link_spec = link_spec;
            added->next = entry->items;
            entry->items = added;
        } else {
            sm_ffree(added);
            sm_ffree(name);
            item_existed = true; // the handle is freed below
        }
    }
    // The value is requested for all three link types, so the field need not wait for the server's
    // next change. Warm and hot links then get an advise loop on top.
    request_into_field(entry, item, field, screen);
    if (link_spec->link_type != MW_DDE_COLD) {
        each_conversation(entry, [&](HCONV conv) {
            sync_transaction(nullptr, 0, conv, item, CF_TEXT, advise_transaction(link_spec->link_type));
        });
    }
    if (existed) {
        mw_dde_free_string_handle(service);
        mw_dde_free_string_handle(topic);
    }
    // The request and the advise loop above still used this handle, so it is freed only now, and
    // only when no new item has taken it over.
    if (item_existed)
        mw_dde_free_string_handle(item);
    return list;
}

// Makes again the link saved for this screen and field. The link type is not part of the names
// read back; the one already in the record is used, so the caller must set it beforehand. Returns
// null when nothing is saved or the server does not answer.
void *mw_dde_restore_link(DdeLinkSpec *link_spec, const char *field, void *screen)
{
    DdeState *dde = mw_dde_state();
    if (!link_spec || !field || !dde || !dde->saved_links || mw_dde_saved_links_count(dde->saved_links) == 0)
        return nullptr;
    char key[MW_DDE_SAVED_MAX + 1];
    if (mw_dde_saved_key(key, sizeof key, client_fields()->screen_name(screen), field) < 0)
        return nullptr;
    MwLinkNames names;
    const char *value = mw_dde_saved_links_find(dde->saved_links, key);
    if (!value || mw_dde_saved_value_parse(value, &names) != 0)
        return nullptr;
    put_names(link_spec, names.application, names.topic, names.item, link_spec->link_type);
    link_spec->conversations = mw_dde_client_link(link_spec, field, screen);
    return link_spec->conversations;
}

// Removes the field's items from the entry its record names, then clears the record. If two fields
// share an entry, unlinking the first leaves the conversations open, and unlinking the second
// empties the entry and closes them. Without a running DDE layer, just the record is cleared.
void mw_dde_client_unlink_field(DdeLinkSpec *link_spec, const char *field, void *screen)
{
    DdeState *dde = mw_dde_state();
    if (!link_spec)
        return;
    link_spec->conversations = nullptr;
    if (dde && dde->callback && link_spec->application && field) {
        HSZ service = mw_dde_string_handle(link_spec->application);
        HSZ topic = link_spec->topic && *link_spec->topic ? mw_dde_string_handle(link_spec->topic) : nullptr;
        HSZ item = mw_dde_string_handle(link_spec->item);
        if (DdeClientConv **at = client_entry_at(dde, service, topic)) {
            DdeClientConv *entry = *at;
            // The pointer moves on only when the item is kept. After a removal it already points
            // at the next one, and advancing would skip that item.
            for (DdeClientItem **i = &entry->items; *i;) {
                if (same_handle((*i)->item, item) && (*i)->screen == screen && std::strcmp((*i)->field, field) == 0) {
                    DdeClientItem *gone = *i;
                    *i = gone->next;
                    mw_dde_free_string_handle(gone->item);
                    sm_ffree(gone->field);
                    sm_ffree(gone);
                } else {
                    i = &(*i)->next;
                }
            }
            if (!entry->items) {
                *at = entry->next;
                free_entry(entry);
            }
        }
        mw_dde_free_string_handle(service);
        mw_dde_free_string_handle(topic);
        mw_dde_free_string_handle(item);
    }
    mw_dde_link_spec_clear(link_spec);
}

// Removes items by their pointer to the record, whatever names they were linked under, so it also
// works when the field's name can no longer be had. It has to walk all entries, as the record does
// not say which one holds its items.
void mw_dde_client_forget_link(DdeLinkSpec *link_spec)
{
    DdeState *dde = mw_dde_state();
    if (!link_spec)
        return;
    for (DdeClientConv **at = dde ? &dde->clients : nullptr; at && *at;) {
        DdeClientConv *entry = *at;
        for (DdeClientItem **i = &entry->items; *i;) {
            if ((*i)->link_spec == link_spec) {
                DdeClientItem *gone = *i;
                *i = gone->next;
                mw_dde_free_string_handle(gone->item);
                sm_ffree(gone->field);
                sm_ffree(gone);
            } else {
                i = &(*i)->next;
            }
        }
        if (!entry->items) {
            *at = entry->next;
            free_entry(entry);
        } else {
            at = &entry->next;
        }
    }
    link_spec->conversations = nullptr;
    mw_dde_link_spec_clear(link_spec);
}

void mw_dde_client_forget_all(void)
{
    DdeState *dde = mw_dde_state();
    while (dde && dde->clients) {
        DdeClientConv *entry = dde->clients;
        // The entry leaves the list before it is freed, so the list does not hold a dying entry
        // while its conversations are being disconnected.
        dde->clients = entry->next;
        free_entry(entry);
    }
}

void mw_dde_new_data_notice(const char *screen_name, const char *field)
{
    char text[MW_DDE_NOTICE_MAX + 1];
    mw_dde_notice_text(text, sizeof text, screen_name, field);
    client_fields()->message(text);
    // The field chosen in its group, as a click on it would.
    if (const int number = field ? sm_e_fldno(field, 0) : 0) {
        int position = 0;
        if (const char *group = sm_ftog(number + 1, &position))
            sm_select(group, position);
    }
}

// Handles what a server sends on an item: a new value is put into the fields linked to it, and a
// warm notice without data is passed to the notifier. Returns DDE_FACK when handled, else null.
HDDEDATA mw_dde_client_data(UINT type, UINT, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data)
{
    (void)type;
    DdeState *dde = mw_dde_state();
    if (!dde || !conversation)
        return nullptr;
    CONVINFO info{};
    info.cb = sizeof info;
    if (!DdeQueryConvInfo(conversation, QID_SYNC, &info))
        return nullptr;
    // hszServiceReq is the service name asked for when connecting, the same one the entry is filed
    // under; the server's own name for itself may differ.
    DdeClientConv **at = client_entry_at(dde, info.hszServiceReq, topic ? topic : info.hszTopic);
    DdeClientConv *entry = at ? *at : nullptr;
    if (data && dde->last_link_type != MW_DDE_WARM) {
        DWORD size = 0;
        const BYTE *bytes = DdeAccessData(data, &size);
        if (bytes && entry) {
            for (DdeClientItem *i = entry->items; i; i = i->next) {
                if (!same_handle(i->item, item))
                    continue;
                // An item without a link record counts as hot, so its data is always put into the
                // field.
                const int link_type = i->link_spec ? i->link_spec->link_type : MW_DDE_HOT;
                // A cold item takes data only while cold_data is set. After a cold connect the
                // flag is 1: the first value for the item is written and the flag drops to 0, and
                // a second value is then ignored.
                if (link_type == MW_DDE_HOT || link_type == MW_DDE_WARM || dde->cold_data)
                    mw_dde_put_field_guarded(reinterpret_cast<const char *>(bytes), size, i->field, i->screen);
                if (link_type == MW_DDE_COLD)
                    dde->cold_data = 0;
            }
        }
        // The handle passed to the callback stays DDEML's, unlike the result of a request, so
        // access is ended but the data is not freed.
        if (bytes)
            DdeUnaccessData(data);
        return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
    }
    if (dde->last_link_type == MW_DDE_WARM) {
        // The default notice is filled in on first use. sm_dde_client_disconnect sets the notifier
        // to null, so the next notice after it comes back to this default.
        if (!dde->notifier)
            dde->notifier = mw_dde_new_data_notice;
        for (DdeClientItem *i = entry ? entry->items : nullptr; i; i = i->next) {
            if (same_handle(i->item, item)) {
                // Returning here means that one notice reports just the first field linked to the
                // item.
                dde->notifier(client_fields()->screen_name(i->screen), i->field);
                return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
            }
        }
    }
    return nullptr;
}

// Links a field to the source named by the clipboard and saves the link for mw_dde_restore_link.
// Returns 0, or -15 for whichever step failed.
int mw_clipboard_paste_link(void *screen, const char *field, DdeLinkSpec *link_spec, int link_type)
{
    DdeState *dde = mw_dde_state();
    if (!link_spec || !field || !dde || !dde->callback || link_type < MW_DDE_COLD || link_type > MW_DDE_HOT)
        return -15;
    MwLinkNames names;
    // Starts as failure, so a clipboard that cannot be opened, lacks the format or cannot be
    // locked needs no branch of its own.
    int rc = -15;
    if (OpenClipboard(nullptr)) {
        if (HANDLE memory = GetClipboardData(dde->link_format)) {
            if (const void *block = GlobalLock(memory)) {
                // Another program's bytes: read within the block, unsafe names refused.
                rc = mw_link_block_parse(block, GlobalSize(memory), &names);
                GlobalUnlock(memory);
            }
        }
        // The names have been read out by now, so the clipboard is released before the link's
        // waiting transactions, which would otherwise keep other programs from it.
        CloseClipboard();
    }
    char key[MW_DDE_SAVED_MAX + 1], value[MW_DDE_SAVED_MAX + 1];
    // The names are looked at only after a successful parse. Key and value are built before the
    // old link is touched, so a link that could not be saved leaves the field's present link
    // standing.
    if (rc != 0 || mw_dde_saved_key(key, sizeof key, client_fields()->screen_name(screen), field) < 0 ||
        mw_dde_saved_value(value, sizeof value, names.application, names.topic, names.item) < 0)
        return -15;
    if (link_spec->application)
        mw_dde_client_unlink_field(link_spec, field, screen);
    put_names(link_spec, names.application, names.topic, names.item, link_type);
    HCONVLIST list = static_cast<HCONVLIST>(mw_dde_client_link(link_spec, field, screen));
    if (!list)
        return -15;
    link_spec->conversations = list;
    HSZ item = mw_dde_string_handle(names.item);
    if (DdeClientConv *entry = client_entry(dde, names.application, names.topic)) {
        each_conversation(entry, [&](HCONV conv) {
            DWORD id = 0;
            // TIMEOUT_ASYNC returns at once, and the outcome is delivered later to the DDE
            // callback instead of being returned here.
            DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &id);
            if (link_type != MW_DDE_COLD)
                DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, advise_transaction(link_type), TIMEOUT_ASYNC, &id);
        });
    }
    mw_dde_free_string_handle(item);
    // Reached only after the link was made. It is written both to the ini file and to the list in
    // memory, because mw_dde_restore_link reads the list and so finds the link in this same run.
    mw_ini_write_string(MW_DDE_SECTION_SAVED, key, value);
    if (!dde->saved_links)
        dde->saved_links = mw_dde_saved_links_new();
    mw_dde_saved_links_put(dde->saved_links, key, value);
    return 0;
}

int sm_dde_client_connect_cold(const char *application, const char *topic, const char *item, const char *field)
{
    return script_connect(application, topic, item, field, MW_DDE_COLD);
}

int sm_dde_client_connect_warm(const char *application, const char *topic, const char *item, const char *field)
{
    return script_connect(application, topic, item, field, MW_DDE_WARM);
}

int sm_dde_client_connect_hot(const char *application, const char *topic, const char *item, const char *field)
{
    return script_connect(application, topic, item, field, MW_DDE_HOT);
}

// The application, topic and item are ignored: the field on the current screen alone decides which
// link goes. A field that exists but has no link record also gives 1; a missing field gives 0.
int sm_dde_client_disconnect(const char *, const char *, const char *, const char *field)
{
    DdeState *dde = mw_dde_state();
    if (!dde || client_fields()->in_editor())
        return 0;
    dde->notifier = nullptr;
    client_fields()->message("");
    void *screen = nullptr;
    DdeLinkSpec *link_spec = script_field_spec(field, 0, &screen);
    if (!link_spec)
        return screen && field && client_fields()->max_occurrences(screen, field) > 0 ? 1 : 0;
    mw_dde_client_unlink_field(link_spec, field, screen);
    return 1;
}

int sm_dde_client_request(const char *application, const char *topic, const char *item, const char *field)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !dde->callback || client_fields()->in_editor())
        return 0;
    client_fields()->message("");
    void *screen = nullptr;
    DdeLinkSpec *link_spec = script_field_spec(field, 0, &screen);
    // The field must already hold a link, but the entry is looked up by the names passed in, and
    // no new connection is made for them.
    DdeClientConv *entry = link_spec && link_spec->conversations ? client_entry(dde, application, topic) : nullptr;
    if (!entry) {
        client_fields()->message("Unknown transaction type!");
        return 0;
    }
    HSZ item_handle = mw_dde_string_handle(item);
    request_into_field(entry, item_handle, field, screen);
    mw_dde_free_string_handle(item_handle);
    return 1;
}

int sm_dde_client_paste_link_cold(const char *field) { return script_paste_link(field, MW_DDE_COLD); }
int sm_dde_client_paste_link_warm(const char *field) { return script_paste_link(field, MW_DDE_WARM); }
int sm_dde_client_paste_link_hot(const char *field) { return script_paste_link(field, MW_DDE_HOT); }

// Sends a command over conversations that a link has already opened; without such an entry it
// returns 0 rather than connecting. The 1 means that the command was sent round, not that a server
// accepted it.
int sm_dde_execute(const char *application, const char *topic, const char *command)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !dde->callback || !application || !command)
        return 0;
    DdeClientConv *entry = client_entry(dde, application, topic);
    if (!entry)
        return 0;
    // The terminating zero is sent too: "[Save]" has 6 characters and goes out as 7 bytes.
    const DWORD size = static_cast<DWORD>(std::strlen(command) + 1);
    each_conversation(entry, [&](HCONV conv) {
        sync_transaction(reinterpret_cast<LPBYTE>(const_cast<char *>(command)), size, conv, nullptr, 0, XTYP_EXECUTE);
    });
    return 1;
}

// Writes a value into an item of the server, under the same rules as sm_dde_execute: an open entry
// is needed, and the servers' answers do not change the result.
int sm_dde_poke(const char *application, const char *topic, const char *item, const char *value)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !dde->callback || !application || !value || !item)
        return 0;
    DdeClientConv *entry = client_entry(dde, application, topic);
    if (!entry)
        return 0;
    HSZ item_handle = mw_dde_string_handle(item);
    const DWORD size = static_cast<DWORD>(std::strlen(value) + 1);
    each_conversation(entry, [&](HCONV conv) {
        sync_transaction(reinterpret_cast<LPBYTE>(const_cast<char *>(value)), size, conv, item_handle, CF_TEXT,
                         XTYP_POKE);
    });
    mw_dde_free_string_handle(item_handle);
    return 1;
}

} // extern "C"
