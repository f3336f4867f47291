// A DDE peer of our own for the end-to-end tests: another program on the runtime's desktop that
// is a client of the runtime's service and a server of its own (topic "Sheet", item "R1C1").
//
//     vnttest_ddepeer.exe DIR RUNTIME_SERVICE PEER_SERVICE
//
// The test appends command lines to DIR\commands.txt; the peer runs each in turn and appends one
// answer line to DIR\answers.txt ("ready" first). Between commands it keeps its message loop
// running, so the runtime's own links to it (requests, advise loops) are served at any time.
// Data is answered escaped: \r, \n, \t, \\ and \xNN for other controls and bytes above 126.
// It also plays Windows ending the session: "endsession" asks the runtime's frame.
#include <windows.h>
#include <ddeml.h>

#include "mswin/win32/mw_dde_sync.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DWORD instance = 0;
HSZ own_service = nullptr, own_topic = nullptr, own_item = nullptr;
std::string served = "42\r\n";
std::string advised;   // the last advise data from the runtime
int requests = 0;      // requests and advise starts of R1C1 the runtime made
std::string answers_path;

std::string escaped(const void *data, size_t size)
{
    std::string out;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; i++) {
        const unsigned char c = bytes[i];
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c >= 0x20 && c < 0x7F && c != '\\')
            out += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string unescaped(std::string text)
{
    for (size_t at; (at = text.find("\\t")) != std::string::npos;)
        text.replace(at, 2, "\t");
    return text;
}

HSZ string_handle(const std::string &text) { return DdeCreateStringHandleA(instance, text.c_str(), CP_WINANSI); }

HDDEDATA CALLBACK callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(DdeCmpStringHandles(hsz1, own_topic) == 0 &&
                                                                 DdeCmpStringHandles(hsz2, own_service) == 0));
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
        if (format != CF_TEXT || DdeCmpStringHandles(hsz2, own_item) != 0)
            return nullptr;
        if (type == XTYP_REQUEST)
            requests++;
        return DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(served.data()),
                                   static_cast<DWORD>(served.size() + 1), 0, hsz2, CF_TEXT, 0);
    case XTYP_ADVSTART:
        return reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(DdeCmpStringHandles(hsz2, own_item) == 0));
    case XTYP_ADVDATA: {
        DWORD size = 0;
        const BYTE *bytes = DdeAccessData(data, &size);
        advised = bytes ? escaped(bytes, size) : "<none>";
        if (bytes)
            DdeUnaccessData(data);
        return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
    }
    default:
        return nullptr;
    }
}

// Pumps messages for at most the given milliseconds, or until done() holds.
template <typename Done>
void pump(DWORD milliseconds, Done done)
{
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < milliseconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void answer(const std::string &line)
{
    if (FILE *f = std::fopen(answers_path.c_str(), "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// The runtime's server is Wine's DDEML: its answers to requests carry an extra acknowledgement
// that a plain synchronous transaction after them would take for its own (mw_dde_sync.h).
HDDEDATA transaction(LPBYTE bytes, DWORD size, HCONV conversation, HSZ item, UINT format, UINT type)
{
    return mw_dde_sync_transaction(bytes, size, conversation, item, format, type, 5000);
}

std::string request(HCONV conversation, const std::string &item, UINT format)
{
    HSZ hsz = string_handle(item);
    HDDEDATA data = transaction(nullptr, 0, conversation, hsz, format, XTYP_REQUEST);
    DdeFreeStringHandle(instance, hsz);
    if (!data) {
        std::fprintf(stderr, "dde-peer: request of %s failed: 0x%x\n", item.c_str(), DdeGetLastError(instance));
        return "<none>";
    }
    DWORD size = 0;
    const BYTE *bytes = DdeAccessData(data, &size);
    std::string out = escaped(bytes, size);
    DdeUnaccessData(data);
    DdeFreeDataHandle(data);
    return out;
}

// A "Link" on the clipboard as a program that offers links puts it there.
bool put_link(const std::string &service, const std::string &topic, const std::string &item)
{
    const std::string block = service + '\0' + topic + '\0' + item + '\0' + '\0';
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    if (memory) {
        std::memcpy(GlobalLock(memory), block.data(), block.size());
        GlobalUnlock(memory);
        SetClipboardData(RegisterClipboardFormatA("Link"), memory);
    }
    CloseClipboard();
    return memory != nullptr;
}

std::string word_after(const std::string &command, size_t at) { return at < command.size() ? command.substr(at) : ""; }

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string dir = argv[1], runtime = argv[2], own = argv[3];
    const std::string commands_path = dir + "\\commands.txt";
    answers_path = dir + "\\answers.txt";
    if (DdeInitializeA(&instance, callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR)
        return 3;
    own_service = string_handle(own);
    own_topic = string_handle("Sheet");
    own_item = string_handle("R1C1");
    DdeNameService(instance, own_service, nullptr, DNS_REGISTER);
    answer("ready");
    HCONV conversation = nullptr;
    long done_bytes = 0;
    for (bool running = true; running;) {
        std::string command;
        pump(100, [&] {
            FILE *f = std::fopen(commands_path.c_str(), "rb");
            if (!f)
                return false;
            std::fseek(f, done_bytes, SEEK_SET);
            std::string line;
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n')
                line += static_cast<char>(c);
            std::fclose(f);
            if (c != '\n')
                return false;
            done_bytes += static_cast<long>(line.size()) + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            command = line;
            return true;
        });
        if (command.empty())
            continue;
        const size_t space = command.find(' ');
        const std::string verb = command.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
        std::string out;
        if (verb == "quit") {
            running = false;
            out = "bye";
        } else if (verb == "connect") {
            if (conversation)
                DdeDisconnect(conversation);
            HSZ s = string_handle(runtime), t = string_handle(rest);
            conversation = DdeConnect(instance, s, t, nullptr);
            DdeFreeStringHandle(instance, s);
            DdeFreeStringHandle(instance, t);
            out = conversation ? "connected" : "refused";
        } else if (verb == "text" || verb == "xltable") {
            out = request(conversation, rest, verb == "text" ? CF_TEXT : RegisterClipboardFormatA("XLTABLE"));
        } else if (verb == "poke") {
            // poke ITEM VALUE, \t in the value a TAB
            const size_t cut = rest.find(' ');
            std::string value = unescaped(word_after(rest, cut == std::string::npos ? rest.size() : cut + 1));
            HSZ hsz = string_handle(rest.substr(0, cut));
            HDDEDATA ok = transaction(reinterpret_cast<LPBYTE>(value.data()), static_cast<DWORD>(value.size() + 1),
                                      conversation, hsz, CF_TEXT, XTYP_POKE);
            DdeFreeStringHandle(instance, hsz);
            out = ok ? "acked" : "not processed";
        } else if (verb == "execute") {
            std::string text = rest;
            HDDEDATA ok = transaction(reinterpret_cast<LPBYTE>(text.data()), static_cast<DWORD>(text.size() + 1),
                                      conversation, nullptr, 0, XTYP_EXECUTE);
            out = ok ? "acked" : "not processed";
        } else if (verb == "advise") {
            advised.clear();
            HSZ hsz = string_handle(rest);
            HDDEDATA ok = transaction(nullptr, 0, conversation, hsz, CF_TEXT, XTYP_ADVSTART);
            DdeFreeStringHandle(instance, hsz);
            out = ok ? "advising" : "refused";
        } else if (verb == "advised") {
            // advised SECONDS: the advise data once it has come
            pump(static_cast<DWORD>(std::atoi(rest.c_str())) * 1000, [] { return !advised.empty(); });
            out = advised.empty() ? "<none>" : advised;
            advised.clear();
        } else if (verb == "requested") {
            // requested N SECONDS: the count of the runtime's requests once it has reached N
            const int wanted = std::atoi(rest.c_str());
            const DWORD seconds = static_cast<DWORD>(std::atoi(word_after(rest, rest.find(' ')).c_str()));
            pump(seconds * 1000, [&] { return requests >= wanted; });
            out = std::to_string(requests);
        } else if (verb == "link") {
            // link TOPIC: a "Link" to this peer's item under that topic
            out = put_link(own, rest.empty() ? "Sheet" : rest, "R1C1") ? "linked" : "no clipboard";
        } else if (verb == "value") {
            served = rest + "\r\n";
            DdePostAdvise(instance, own_topic, own_item);
            out = "posted";
        } else if (verb == "endsession") {
            // endsession: Windows asks the runtime's frame whether the session may end; a
            // refusal is told back to it as Windows does
            HWND frame = FindWindowA("vntframe", nullptr);
            DWORD_PTR allowed = 0;
            if (!frame || !SendMessageTimeoutA(frame, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 60000, &allowed)) {
                out = "no answer";
            } else {
                if (!allowed)
                    SendMessageTimeoutA(frame, WM_ENDSESSION, FALSE, 0, SMTO_NORMAL, 60000, nullptr);
                out = allowed ? "allowed" : "refused";
            }
        } else {
            out = "unknown command";
        }
        answer(out);
    }
    if (conversation)
        DdeDisconnect(conversation);
    DdeUninitialize(instance);
    return 0;
}
