/* DDE through DDEML in both roles: the layer's DDE record, its start-up and shut-down, the one
 * callback and its dispatch (mw_dde_win32.cpp), the client links and the script functions
 * (mw_dde_client_win32.cpp) and the server (mw_dde_server_win32.cpp).
 *
 * Everything runs on the GUI thread: DDEML calls the callback from the message loop and from
 * inside synchronous transactions, so the server may be entered while the client waits. */
#ifndef VNT_MSWIN_MW_DDE_WIN32_H
#define VNT_MSWIN_MW_DDE_WIN32_H

#include <windows.h>
#include <ddeml.h>

#include <stddef.h>
#include <stdint.h>

#include "mswin/core/exchange/mw_dde_data.h"
#include "mswin/core/exchange/mw_dde_link.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DdeAdviseItem {
    char *item;
    struct DdeAdviseItem *next;
} DdeAdviseItem;

/* One conversation in which the runtime is the server. */
typedef struct DdeServerConv {
    HCONV conversation;
    char *topic_text;       /* owned */
    const char *topic_name; /* inside topic_text, behind its prefix */
    DdeAdviseItem *advise;
    struct DdeServerConv *next;
} DdeServerConv;

/* One linked field of a client link. */
typedef struct DdeClientItem {
    HSZ item;            /* owned */
    char *field;         /* the field's name (a copy: script texts do not outlive the call) */
    void *screen;
    DdeLinkSpec *link_spec;
    struct DdeClientItem *next;
} DdeClientItem;

/* One (service, topic) pair the runtime is a client of. Where DDEML keeps no conversation list
 * (Wine answers DdeConnectList with an empty one) the one conversation of DdeConnect stands in. */
typedef struct DdeClientConv {
    HCONVLIST conversations; /* null after a failed connect */
    HCONV single;            /* the conversation of DdeConnect when the list holds none */
    HSZ service, topic;      /* owned */
    DdeClientItem *items;
    struct DdeClientConv *next;
} DdeClientConv;

typedef void (*MwDdeNotifier)(const char *screen_name, const char *field);

/* The layer's DDE record (WcGlobals dde_state). Handles, the callback and the lists are
 * pointer-sized. */
typedef struct DdeState {
    DWORD instance;
    PFNCALLBACK callback;    /* null while DDE was never started */
    HSZ service;             /* the frame title */
    int32_t code_page;       /* CP_WINANSI */
    UINT xltable_format;
    UINT link_format;
    int32_t server_off;
    int32_t client_off;
    int32_t client_connecting; /* set while a client link connects: the server then opens no screen */
    DdeServerConv *servers;
    DdeClientConv *clients;
    MwDdeNotifier notifier;
    MwDdeSavedLinks *saved_links; /* loaded from "Vantorell Dde" at start-up */
    int32_t last_link_type;
    int32_t cold_data;
} DdeState;

#define MW_DDE_SECTION_SAVED "Vantorell Dde"
#define MW_DDE_TIMEOUT 5000

/* The record (allocated zeroed when missing); null only when memory runs out. */
DdeState *mw_dde_state(void);
/* 1 started, 0 when DdeInitializeA fails. Registers the frame title as service name, the formats
 * "XLTABLE" and "Link", and loads the saved links. */
int mw_dde_init(void);
/* 1 when DDEML was uninitialised, 0 otherwise; frees the record. */
int mw_dde_shutdown(void);
HDDEDATA CALLBACK mw_dde_callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                  HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

HSZ mw_dde_string_handle(const char *text);
void mw_dde_free_string_handle(HSZ handle);
/* The text of a string handle in new memory (sm_ffree), null when it cannot be had. */
char *mw_dde_string_text(HSZ handle);

/* --- server (mw_dde_server_win32.cpp) --- */
BOOL mw_dde_server_connect(HSZ topic, HSZ service, BOOL same_instance);
void mw_dde_server_confirm(HCONV conversation, HSZ topic);
void mw_dde_server_disconnect(HCONV conversation);
BOOL mw_dde_server_advise(UINT type, UINT format, HCONV conversation, HSZ item);
HDDEDATA mw_dde_server_data(HSZ topic, HSZ item, UINT format);
HDDEDATA mw_dde_server_execute(HDDEDATA data);
HDDEDATA mw_dde_server_poke(HSZ topic, HSZ item, HDDEDATA data);
/* Frees every server conversation record (shutdown). */
void mw_dde_server_forget_all(void);
/* Puts received data into the field's occurrences unless the client is off, the screen editor
 * runs or the screen has left the window stack: the occurrences put. */
int mw_dde_put_field_guarded(const char *data, size_t size, const char *field, void *screen);
/* The default notifier of warm links: "New data available for ..." on the message line. */
void mw_dde_new_data_notice(const char *screen_name, const char *field);

/* --- client (mw_dde_client_win32.cpp) --- */
HDDEDATA mw_dde_client_data(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ item,
                            HDDEDATA data);
/* Disconnects and frees every client link (shutdown). */
void mw_dde_client_forget_all(void);
/* Removes every client item that points at the link record (its owner goes), disconnecting
 * lists left without items, and clears the record. */
void mw_dde_client_forget_link(DdeLinkSpec *link_spec);

/* --- field windows (mw_dde_field_win32.cpp) --- */
/* Fills (on) or empties the field windows' DDE slots and the finder of a field's link record:
 * the running runtime's start-up; tests of the DDE layer alone keep their own records. */
void mw_dde_field_windows_install(int on);

#ifdef __cplusplus
}
#endif

#endif
