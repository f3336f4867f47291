// DDE start-up and shut-down, the one DDEML callback and its dispatch, string handles, and the
// script functions of DDE. The saved links of "Vantorell Dde" are read at start-up, each checked
// as a pasted link is, so that a link pasted in an earlier run is made again when its field's
// window is created.
#include "mswin/win32/mw_dde_win32.h"

#include <cstring>
#include <string>

#include "mswin/core/exchange/mw_dde_fields.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_ini.h"
#include "vnt/sm_dde.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"

namespace {

// The title the service is registered under.
const char *dde_service_title()
{
    // Takes the first text that is not empty: the frame caption, then the application name, then
    // the fixed name. The service therefore always has a name to register.
    const WcGlobals *g = wc_globals();
    if (g->frame_caption && *g->frame_caption)
        return g->frame_caption;
    return g->app_name && *g->app_name ? g->app_name : "vntrun32";
}

#define DDE_FN(prototype, function) {prototype, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}
const FuncEntry dde_script_functions[] = {
    DDE_FN("sm_dde_client_connect_cold(s,s,s,s)", sm_dde_client_connect_cold),
    DDE_FN("sm_dde_client_connect_hot(s,s,s,s)", sm_dde_client_connect_hot),
    DDE_FN("sm_dde_client_connect_warm(s,s,s,s)", sm_dde_client_connect_warm),
    DDE_FN("sm_dde_client_disconnect(s,s,s,s)", sm_dde_client_disconnect),
    DDE_FN("sm_dde_client_off()", sm_dde_client_off),
    DDE_FN("sm_dde_client_on()", sm_dde_client_on),
    DDE_FN("sm_dde_client_paste_link_cold(s)", sm_dde_client_paste_link_cold),
    DDE_FN("sm_dde_client_paste_link_hot(s)", sm_dde_client_paste_link_hot),
    DDE_FN("sm_dde_client_paste_link_warm(s)", sm_dde_client_paste_link_warm),
    DDE_FN("sm_dde_client_request(s,s,s,s)", sm_dde_client_request),
    DDE_FN("sm_dde_execute(s,s,s)", sm_dde_execute),
    DDE_FN("sm_dde_poke(s,s,s,s)", sm_dde_poke),
    DDE_FN("sm_dde_server_off()", sm_dde_server_off),
    DDE_FN("sm_dde_server_on()", sm_dde_server_on),
};
#undef DDE_FN

// The saved links of the ini section; a key or value that is not a well-formed link is skipped.
void dde_load_saved_links(DdeState *dde)
{
    // An earlier set is freed first, so loading again replaces the links instead of adding to
    // them.
    mw_dde_saved_links_free(dde->saved_links);
    dde->saved_links = mw_dde_saved_links_new();
    char *keys = wc_ini_section_keys(MW_DDE_SECTION_SAVED);
    if (!keys || !dde->saved_links) {
        sm_ffree(keys);
        return;
    }
    // The keys lie one behind the other, each ended by a NUL, with an empty one at the end. For
    // "a" and "bc" the steps are 2 and 3 bytes, and the NUL at offset 5 stops the loop.
    for (const char *key = keys; *key; key += std::strlen(key) + 1) {
        const std::string value = wc_ini_get_string(MW_DDE_SECTION_SAVED, key, "");
        mw_dde_saved_links_put(dde->saved_links, key, value.c_str());
    }
    sm_ffree(keys);
}

} // namespace

extern "C" {

// Creates the record on first use, so flags set before mw_dde_init are kept. A call after shutdown
// makes a new one whose null callback keeps the string functions from using a DDEML instance that
// is gone.
DdeState *mw_dde_state(void)
{
    WcGlobals *g = wc_globals();
    if (!g->dde_state)
        g->dde_state = sm_zalloc(sizeof(DdeState));
    return static_cast<DdeState *>(g->dde_state);
}

// Gives null until DDEML is started, because the instance is not valid before that. The caller
// releases the handle with mw_dde_free_string_handle.
HSZ mw_dde_string_handle(const char *text)
{
    DdeState *dde = mw_dde_state();
    if (!dde || !dde->callback || !text)
        return nullptr;
    return DdeCreateStringHandleA(dde->instance, text, dde->code_page ? dde->code_page : CP_WINANSI);
}

void mw_dde_free_string_handle(HSZ handle)
{
    DdeState *dde = mw_dde_state();
    if (handle && dde && dde->callback)
        DdeFreeStringHandle(dde->instance, handle);
}

char *mw_dde_string_text(HSZ handle)
{
    DdeState *dde = mw_dde_state();
    if (!handle || !dde || !dde->callback)
        return nullptr;
    const int code_page = dde->code_page ? dde->code_page : CP_WINANSI;
    // Without a buffer the call returns only the length, not counting the NUL: a topic of 5
    // characters gives 5, and 6 bytes are allocated.
    const DWORD length = DdeQueryStringA(dde->instance, handle, nullptr, 0, code_page);
    char *text = static_cast<char *>(sm_fmalloc(length + 1));
    if (!text)
        return nullptr;
    // Keeps the text a valid empty string should the second query write nothing.
    text[0] = '\0';
    DdeQueryStringA(dde->instance, handle, text, length + 1, code_page);
    text[length] = '\0';
    return text;
}

int mw_dde_init(void)
{
    int count = static_cast<int>(sizeof dde_script_functions / sizeof dde_script_functions[0]);
    // The script functions are installed before DDEML is started, so scripts can name them even
    // when the start fails.
    sm_install(SM_LIST_PROTO, dde_script_functions, &count);
    DdeState *dde = mw_dde_state();
    if (!dde)
        return 0;
    // A second call installs the functions again but neither starts DDEML nor registers the
    // service twice.
    if (dde->callback)
        return 1;
    DWORD instance = 0;
    // The instance must be 0 for a first initialisation. The filter flag makes DDEML pass on
    // connects only for service names registered with DdeNameService.
    if (DdeInitializeA(&instance, mw_dde_callback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR)
        return 0;
    dde->instance = instance;
    // Must be set before the service handle is made: mw_dde_string_handle returns null while the
    // callback is null.
    dde->callback = mw_dde_callback;
    dde->code_page = CP_WINANSI;
    dde->service = mw_dde_string_handle(dde_service_title());
    DdeNameService(instance, dde->service, nullptr, DNS_REGISTER);
    dde->xltable_format = RegisterClipboardFormatA("XLTABLE");
    dde->link_format = RegisterClipboardFormatA("Link");
    dde_load_saved_links(dde);
    return 1;
}

int mw_dde_shutdown(void)
{
    WcGlobals *g = wc_globals();
    // Read directly, because mw_dde_state would create a record just to free it again.
    auto *dde = static_cast<DdeState *>(g->dde_state);
    if (!dde)
        return 0;
    int done = 0;
    if (dde->callback) {
        // Links, client conversations and the service handle are released while the instance still
        // exists and the callback is set; after DdeUninitialize their handles are no longer valid.
        mw_dde_link_specs_forget(nullptr);
        mw_dde_client_forget_all();
        mw_dde_free_string_handle(dde->service);
        // A null service name withdraws every name this instance has registered.
        DdeNameService(dde->instance, nullptr, nullptr, DNS_UNREGISTER);
        DdeUninitialize(dde->instance);
        done = 1;
    }
    // Frees the conversation records still listed. It reaches them through mw_dde_state, so it has
    // to come before the record is freed.
    mw_dde_server_forget_all();
    mw_dde_saved_links_free(dde->saved_links);
    sm_ffree(dde);
    // Cleared so that a later mw_dde_state allocates a new record instead of returning freed
    // memory.
    g->dde_state = nullptr;
    return done;
}

// Entered by DDEML for both roles. The yes or no answers travel as the numbers 1 and 0 cast to a
// data handle, which is how DDEML expects them for connects and advise starts.
HDDEDATA CALLBACK mw_dde_callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                  HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2)
{
    switch (type) {
    case XTYP_CONNECT:
        // hsz1 the topic, hsz2 the service, data2 the same-instance flag.
        return reinterpret_cast<HDDEDATA>(
            static_cast<intptr_t>(mw_dde_server_connect(hsz1, hsz2, static_cast<BOOL>(data2))));
    case XTYP_CONNECT_CONFIRM:
        mw_dde_server_confirm(conversation, hsz1);
        return nullptr;
    // Also comes for conversations in which the runtime is the client; the server then finds no
    // record and does nothing.
    case XTYP_DISCONNECT:
        mw_dde_server_disconnect(conversation);
        return nullptr;
    case XTYP_ADVSTART:
    case XTYP_ADVSTOP:
        return reinterpret_cast<HDDEDATA>(
            static_cast<intptr_t>(mw_dde_server_advise(type, format, conversation, hsz2)));
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
        return mw_dde_server_data(hsz1, hsz2, format);
    case XTYP_EXECUTE:
        return mw_dde_server_execute(data);
    case XTYP_POKE:
        return mw_dde_server_poke(hsz1, hsz2, data);
    // Only these two belong to the client side: data sent by an advise loop and the end of an
    // asynchronous transaction.
    case XTYP_ADVDATA:
    case XTYP_XACT_COMPLETE:
        return mw_dde_client_data(type, format, conversation, hsz1, hsz2, data);
    // Any other type gets null, among them XTYP_WILDCONNECT, so a connect that leaves the service
    // or the topic open is not accepted.
    default:
        (void)data1;
        return nullptr;
    }
}

int sm_dde_client_off(void)
{
    // The flag is read by mw_dde_put_field_guarded, which then puts nothing into the fields; links
    // and conversations are not closed here.
    if (DdeState *dde = mw_dde_state())
        dde->client_off = 1;
    return 1;
}

int sm_dde_client_on(void)
{
    if (DdeState *dde = mw_dde_state())
        dde->client_off = 0;
    return 1;
}

int sm_dde_server_off(void)
{
    // mw_dde_server_connect reads this flag and turns new conversations away. The handlers for
    // requests, pokes and execute strings do not test it, so conversations already open go on.
    if (DdeState *dde = mw_dde_state())
        dde->server_off = 1;
    return 1;
}

int sm_dde_server_on(void)
{
    if (DdeState *dde = mw_dde_state())
        dde->server_off = 0;
    return 1;
}

} // extern "C"
