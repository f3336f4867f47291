/* Synchronous DDE client transactions that hold up where Wine's DDE library is the other side.
 * Header-only: the runtime's client and the test programs that talk DDE with it use it alike.
 *
 * Wine's DDEML server follows the data it sends for a request with a positive acknowledgement
 * that the protocol has no place for. A synchronous transaction of the client that begins while
 * that acknowledgement waits in its queue, or arrives before it, takes it for its own answer: a
 * request then comes back without data, an advise start returns before the server has seen it
 * and leaves its own answer behind for the next one. So before a synchronous transaction what
 * the conversation's window was sent is handled, and after a request answered with data by such
 * a server its acknowledgement is waited for (it is posted right behind the data). */
#ifndef VNT_MSWIN_MW_DDE_SYNC_H
#define VNT_MSWIN_MW_DDE_SYNC_H

#include <windows.h>
#include <ddeml.h>
#include <dde.h>

#include <string.h>

/* Handles what the conversation's own window has been sent so far. */
static inline void mw_dde_sync_take_waiting(HCONV conv)
{
    CONVINFO info;
    MSG msg;
    memset(&info, 0, sizeof info);
    info.cb = sizeof info;
    if (!DdeQueryConvInfo(conv, QID_SYNC, &info) || !info.hwnd)
        return;
    while (PeekMessageA(&msg, info.hwnd, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
        DispatchMessageA(&msg);
}

/* After a request answered with data: when the server's window is one of Wine's DDEML, waits
 * for its acknowledgement (at most timeout milliseconds), handling every DDE message meanwhile
 * as a synchronous transaction's wait does, so that other programs' transactions go on. */
static inline void mw_dde_sync_take_trailing_ack(HCONV conv, DWORD timeout)
{
    CONVINFO info;
    char partner[64];
    MSG msg;
    DWORD start;
    memset(&info, 0, sizeof info);
    info.cb = sizeof info;
    if (!DdeQueryConvInfo(conv, QID_SYNC, &info) || !info.hwnd || !info.hwndPartner ||
        !GetClassNameA(info.hwndPartner, partner, sizeof partner) || strncmp(partner, "WineDdeServerConv", 17) != 0)
        return;
    start = GetTickCount();
    for (;;) {
        while (PeekMessageA(&msg, NULL, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) {
            const int done = msg.hwnd == info.hwnd && msg.message == WM_DDE_ACK;
            DispatchMessageA(&msg);
            if (done)
                return;
        }
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeout || MsgWaitForMultipleObjects(0, NULL, FALSE, timeout - spent, QS_POSTMESSAGE) != WAIT_OBJECT_0)
            return;
    }
}

/* DdeClientTransaction, synchronous, with the two guards above. */
static inline HDDEDATA mw_dde_sync_transaction(LPBYTE bytes, DWORD size, HCONV conv, HSZ item, UINT format,
                                               UINT type, DWORD timeout)
{
    mw_dde_sync_take_waiting(conv);
    HDDEDATA data = DdeClientTransaction(bytes, size, conv, item, format, type, timeout, NULL);
    if (data && type == XTYP_REQUEST)
        mw_dde_sync_take_trailing_ack(conv, timeout);
    return data;
}

#endif
