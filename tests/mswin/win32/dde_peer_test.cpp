// DDE between two processes under DDEML: a peer program (a child role of this test program)
// talks to the runtime's server and serves the runtime's client links. The runtime's screens
// and fields are a table of this test (one screen, orders.scr, with a few fields); the input
// queue and the setup are the runtime's own.
//
// Both sides pump their messages while they wait for the other: DDEML delivers everything as
// window messages to the thread that started it, so each side reads the other's reports on a
// thread of its own and keeps its message loop running meanwhile.
#include <windows.h>
#include <ddeml.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mswin/core/exchange/mw_clip_text.h"
#include "mswin/core/exchange/mw_dde_fields.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_ini.h"
#include "mswin/win32/mw_dde_sync.h"
#include "mswin/win32/mw_dde_win32.h"
#include "present/input/pi_inq.h"
#include "tests/support/child_process.h"
#include "vnt/sm_dde.h"
#include "vnt/sm_memory.h"

namespace {

using test_support::Channel;
using test_support::ChildProcess;

// --- a line protocol over the channel, read on a thread while the messages are pumped ---

void send_line(Channel &channel, const std::string &line)
{
    for (char c : line)
        channel.send(c);
    channel.send('\n');
}

// Bytes as printable text: \r, \n, \t, \0 and other controls escaped.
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

class LineReader {
public:
    explicit LineReader(Channel &channel, DWORD notify_thread = 0)
        : thread_([this, &channel, notify_thread] {
              std::string line;
              for (;;) {
                  const int c = channel.receive();
                  if (c < 0)
                      break;
                  if (c != '\n') {
                      line += static_cast<char>(c);
                      continue;
                  }
                  {
                      std::lock_guard<std::mutex> lock(mutex_);
                      lines_.push_back(line);
                  }
                  line.clear();
                  if (notify_thread)
                      PostThreadMessageA(notify_thread, WM_APP, 0, 0);
              }
              closed_ = true;
              if (notify_thread)
                  PostThreadMessageA(notify_thread, WM_APP, 0, 0);
          })
    {
    }
    ~LineReader() { thread_.join(); }
    // The next line, pumping messages until it comes; "<closed>" when the other side ended.
    std::string next()
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!lines_.empty()) {
                    std::string line = lines_.front();
                    lines_.pop_front();
                    return line;
                }
            }
            if (closed_)
                return "<closed>";
            MSG msg;
            // A short wait between pumps: the reader thread does not post to this thread.
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) {
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::string> lines_;
    std::atomic<bool> closed_{false};
    std::thread thread_;
};

// --- the peer ---

DWORD peer_instance = 0;
HSZ peer_service = nullptr, peer_topic = nullptr, peer_item = nullptr;
std::string peer_value = "42\r\n";
std::string peer_advised;          // the last advise data received
std::vector<std::string> peer_log; // what the peer's server was asked

HDDEDATA CALLBACK peer_callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                                ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(
            DdeCmpStringHandles(hsz1, peer_topic) == 0 && DdeCmpStringHandles(hsz2, peer_service) == 0));
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
        if (format == CF_TEXT && DdeCmpStringHandles(hsz2, peer_item) == 0)
            return DdeCreateDataHandle(peer_instance, reinterpret_cast<LPBYTE>(peer_value.data()),
                                       static_cast<DWORD>(peer_value.size() + 1), 0, hsz2, CF_TEXT, 0);
        return nullptr;
    case XTYP_ADVSTART:
        peer_log.push_back("advstart");
        return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_ADVDATA: {
        DWORD size = 0;
        const BYTE *bytes = DdeAccessData(data, &size);
        peer_advised = bytes ? escaped(bytes, size) : "<none>";
        if (bytes)
            DdeUnaccessData(data);
        return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
    }
    default:
        return nullptr;
    }
}

HSZ peer_string(const char *text) { return DdeCreateStringHandleA(peer_instance, text, CP_WINANSI); }

// The runtime's server is Wine's DDEML: its answers to requests carry an extra acknowledgement
// that a plain synchronous transaction after them would take for its own (mw_dde_sync.h).
HDDEDATA peer_transaction(LPBYTE bytes, DWORD size, HCONV conv, HSZ item, UINT format, UINT type)
{
    return mw_dde_sync_transaction(bytes, size, conv, item, format, type, 5000);
}

std::string peer_request(HCONV conv, const char *item, UINT format)
{
    HSZ hsz = peer_string(item);
    HDDEDATA data = peer_transaction(nullptr, 0, conv, hsz, format, XTYP_REQUEST);
    DdeFreeStringHandle(peer_instance, hsz);
    if (!data)
        return "<none>";
    DWORD size = 0;
    const BYTE *bytes = DdeAccessData(data, &size);
    std::string out = escaped(bytes, size);
    DdeUnaccessData(data);
    DdeFreeDataHandle(data);
    return out;
}

HCONV peer_connect(const std::string &service, const char *topic)
{
    HSZ s = peer_string(service.c_str()), t = peer_string(topic);
    HCONV conv = DdeConnect(peer_instance, s, t, nullptr);
    DdeFreeStringHandle(peer_instance, s);
    DdeFreeStringHandle(peer_instance, t);
    return conv;
}

// The peer: a server of service arguments[1] (topic "Sheet", item "R1C1") and a client of the
// runtime's service arguments[0]. It acts on one command line at a time and answers one line.
int dde_peer_main(Channel &parent, const std::vector<std::string> &arguments)
{
    if (arguments.size() < 2)
        return 2;
    const std::string runtime = arguments[0];
    if (DdeInitializeA(&peer_instance, peer_callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR)
        return 3;
    peer_service = peer_string(arguments[1].c_str());
    peer_topic = peer_string("Sheet");
    peer_item = peer_string("R1C1");
    DdeNameService(peer_instance, peer_service, nullptr, DNS_REGISTER);
    send_line(parent, "ready");
    LineReader commands(parent, GetCurrentThreadId());
    HCONV conv = nullptr;
    for (;;) {
        const std::string command = commands.next();
        if (command == "<closed>" || command == "quit")
            break;
        std::string answer;
        if (command.rfind("connect ", 0) == 0) {
            if (conv)
                DdeDisconnect(conv);
            conv = peer_connect(runtime, command.substr(8).c_str());
            answer = conv ? "connected" : "refused";
        } else if (command.rfind("text ", 0) == 0) {
            answer = peer_request(conv, command.substr(5).c_str(), CF_TEXT);
        } else if (command.rfind("xltable ", 0) == 0) {
            answer = peer_request(conv, command.substr(8).c_str(), RegisterClipboardFormatA("XLTABLE"));
        } else if (command.rfind("poke ", 0) == 0) {
            // poke ITEM VALUE, the value's \t written as TAB
            const std::string rest = command.substr(5);
            const std::string item = rest.substr(0, rest.find(' '));
            std::string value = rest.substr(rest.find(' ') + 1);
            for (size_t at; (at = value.find("\\t")) != std::string::npos;)
                value.replace(at, 2, "\t");
            HSZ hsz = peer_string(item.c_str());
            HDDEDATA ok = peer_transaction(reinterpret_cast<LPBYTE>(value.data()), static_cast<DWORD>(value.size() + 1),
                                           conv, hsz, CF_TEXT, XTYP_POKE);
            DdeFreeStringHandle(peer_instance, hsz);
            answer = ok ? "acked" : "not processed";
        } else if (command.rfind("execute ", 0) == 0) {
            std::string text = command.substr(8);
            HDDEDATA ok = peer_transaction(reinterpret_cast<LPBYTE>(text.data()), static_cast<DWORD>(text.size() + 1),
                                           conv, nullptr, 0, XTYP_EXECUTE);
            answer = ok ? "acked" : "not processed";
        } else if (command.rfind("advise ", 0) == 0) {
            HSZ hsz = peer_string(command.substr(7).c_str());
            HDDEDATA ok = peer_transaction(nullptr, 0, conv, hsz, CF_TEXT, XTYP_ADVSTART);
            DdeFreeStringHandle(peer_instance, hsz);
            peer_advised.clear();
            answer = ok ? "advising" : "refused";
        } else if (command.rfind("advstart ", 0) == 0) {
            // advise start in another format: "advstart ITEM FORMAT"
            const std::string rest = command.substr(9);
            HSZ hsz = peer_string(rest.substr(0, rest.find(' ')).c_str());
            const UINT format = static_cast<UINT>(std::stoul(rest.substr(rest.find(' ') + 1)));
            HDDEDATA ok = peer_transaction(nullptr, 0, conv, hsz, format, XTYP_ADVSTART);
            DdeFreeStringHandle(peer_instance, hsz);
            answer = ok ? "advising" : "refused";
        } else if (command == "advised") {
            // Pumps until the advise data has come.
            MSG msg;
            while (peer_advised.empty() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            answer = peer_advised;
        } else if (command.rfind("value ", 0) == 0) {
            peer_value = command.substr(6) + "\r\n";
            DdePostAdvise(peer_instance, peer_topic, peer_item);
            answer = "posted";
        } else if (command == "log") {
            for (const std::string &entry : peer_log)
                answer += entry + ";";
        } else {
            answer = "unknown command";
        }
        send_line(parent, answer);
    }
    if (conv)
        DdeDisconnect(conv);
    parent.close_out();
    DdeUninitialize(peer_instance);
    return 0;
}
const bool peer_registered = test_support::register_child_role("dde-peer", dde_peer_main);

// --- the runtime's screens as this test keeps them ---

struct FakeScreen {
    std::string name = "c:\\app\\orders.scr";
    std::map<std::string, std::vector<std::string>> fields;
    std::map<std::string, int> lengths;
};
FakeScreen orders;
std::vector<std::string> messages;
std::vector<std::string> opened;
bool open_succeeds = true;

FakeScreen *screen_of(void *screen) { return screen ? static_cast<FakeScreen *>(screen) : &orders; }

const MwDdeFields fake_fields = {
    [] { return 0; },
    [](const char *topic) -> void * { return mw_dde_topic_matches(orders.name.c_str(), topic) ? &orders : nullptr; },
    [](void *screen) { return screen == &orders ? 1 : 0; },
    []() -> void * { return &orders; },
    [](const char *text, int as_window) {
        opened.push_back(std::string(as_window ? "window " : "form ") + text);
        return open_succeeds ? 0 : -2;
    },
    [](const char *name) -> void * { return mw_dde_topic_matches(orders.name.c_str(), name) ? &orders : nullptr; },
    [](void *screen) { return screen == &orders ? 1 : 0; },
    [](void *screen) { return screen_of(screen)->name.c_str(); },
    [](void *screen, const char *field) -> int32_t {
        auto at = screen_of(screen)->fields.find(field);
        return at == screen_of(screen)->fields.end() ? 0 : static_cast<int32_t>(at->second.size());
    },
    [](void *screen, const char *field) -> int32_t {
        auto at = screen_of(screen)->lengths.find(field);
        return at == screen_of(screen)->lengths.end() ? 5 : at->second;
    },
    [](void *screen, const char *field, int32_t occurrence, char *buffer, size_t capacity) {
        auto &occurrences = screen_of(screen)->fields[field];
        if (occurrence < 1 || occurrence > static_cast<int32_t>(occurrences.size()))
            return -1;
        std::snprintf(buffer, capacity, "%s", occurrences[occurrence - 1].c_str());
        return 0;
    },
    [](void *screen, const char *field, int32_t occurrence, const char *text) {
        auto &occurrences = screen_of(screen)->fields[field];
        if (occurrence < 1 || occurrence > static_cast<int32_t>(occurrences.size()))
            return -1;
        occurrences[occurrence - 1] = text;
        return 0;
    },
    [](const char *text) { messages.push_back(text ? text : ""); },
    [](const char *text) { return mw_dde_fields_runtime()->queue_execute(text); },
};

class DdePeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        orders = FakeScreen{};
        orders.fields = {{"items", {"ABC", "D", ""}}, {"lines", {"", "", ""}}, {"cust", {""}},
                         {"big", {std::string(300, 'q')}}, {"many", std::vector<std::string>(1000, "x")}};
        orders.lengths = {{"big", 300}, {"many", 64}};
        messages.clear();
        opened.clear();
        open_succeeds = true;
        mw_dde_fields_install(&fake_fields);
        char ini[MAX_PATH];
        GetTempPathA(MAX_PATH, ini);
        ini_path = std::string(ini) + "vnt_dde_" + std::to_string(GetCurrentProcessId()) + ".ini";
        DeleteFileA(ini_path.c_str());
        wc_globals()->ini_path = sm_strdup(ini_path.c_str());
        service = "VntDde" + std::to_string(GetCurrentProcessId());
        peer_name = "VntPeer" + std::to_string(GetCurrentProcessId());
        wc_globals()->frame_caption = sm_strdup(service.c_str());
        pi_inq_reset();
    }
    void TearDown() override
    {
        mw_dde_shutdown();
        mw_dde_fields_install(nullptr);
        wc_globals_reset();
        pi_inq_reset();
        DeleteFileA(ini_path.c_str());
    }
    // Starts the peer and waits until it is ready.
    void start_peer()
    {
        peer = std::make_unique<ChildProcess>("dde-peer", std::vector<std::string>{service, peer_name});
        ASSERT_TRUE(peer->started());
        reader = std::make_unique<LineReader>(peer->channel());
        ASSERT_EQ(reader->next(), "ready");
    }
    std::string ask(const std::string &command)
    {
        send_line(peer->channel(), command);
        return reader->next();
    }
    void stop_peer()
    {
        if (!peer)
            return;
        send_line(peer->channel(), "quit");
        EXPECT_EQ(reader->next(), "<closed>");
        peer->channel().close_out();
        reader.reset();
        EXPECT_EQ(peer->wait(), 0);
        peer.reset();
    }

    std::string ini_path, service, peer_name;
    std::unique_ptr<ChildProcess> peer;
    std::unique_ptr<LineReader> reader;
};

TEST_F(DdePeer, ServerAnswersRequestsPokesAndAdvises)
{
    ASSERT_EQ(mw_dde_init(), 1);
    start_peer();
    ASSERT_EQ(ask("connect orders.scr"), "connected");
    EXPECT_EQ(ask("text items"), "ABC\\r\\nD\\r\\n\\r\\n\\x00");
    EXPECT_EQ(ask("xltable items"),
              "\\x10\\x00\\x04\\x00\\x03\\x00\\x01\\x00\\x02\\x00\\x07\\x00\\x03ABC\\x01D\\x00");
    // A 300-character field: its XlTable string cut at 255; an array past the text limit: no data.
    const std::string big = ask("xltable big");
    EXPECT_EQ(big.substr(0, 52), "\\x10\\x00\\x04\\x00\\x01\\x00\\x01\\x00\\x02\\x00\\x00\\x01\\xFF");
    EXPECT_EQ(ask("text many"), "<none>");
    EXPECT_EQ(ask("text nosuch"), "<none>");
    EXPECT_EQ(messages.back(), "Invalid field information for this item!");

    EXPECT_EQ(ask("poke lines x\\ty"), "acked");
    EXPECT_EQ(orders.fields["lines"], (std::vector<std::string>{"x", "y", ""}));

    // An advise loop in a format the server does not offer is refused; CF_TEXT is fed.
    EXPECT_EQ(ask("advstart items " + std::to_string(CF_BITMAP)), "refused");
    EXPECT_EQ(ask("advise items"), "advising");
    EXPECT_EQ(mw_dde_topic_has_advise("c:\\app\\orders.scr"), 1);
    orders.fields["items"][1] = "EF";
    EXPECT_TRUE(mw_dde_post_advise(orders.name.c_str(), "items"));
    EXPECT_EQ(ask("advised"), "ABC\\r\\nEF\\r\\n\\r\\n\\x00");
    stop_peer();
}

TEST_F(DdePeer, TopicsThatAreNoPlainNameAreRefused)
{
    ASSERT_EQ(mw_dde_init(), 1);
    start_peer();
    for (const char *topic : {"..\\x", "C:\\x", "a/b", "&..\\x"}) {
        SCOPED_TRACE(topic);
        EXPECT_EQ(ask(std::string("connect ") + topic), "refused");
    }
    EXPECT_TRUE(opened.empty());
    // An unknown plain name opens as a form, one with "&" as a window.
    EXPECT_EQ(ask("connect fresh.scr"), "connected");
    EXPECT_EQ(ask("connect &fresh.scr"), "connected");
    EXPECT_EQ(opened, (std::vector<std::string>{"form fresh.scr", "window &fresh.scr"}));
    // Switched off: no new conversation.
    sm_dde_server_off();
    EXPECT_EQ(ask("connect orders.scr"), "refused");
    sm_dde_server_on();
    stop_peer();
    // The runtime's own instance is refused too.
    HSZ own = mw_dde_string_handle(service.c_str());
    HSZ topic = mw_dde_string_handle("orders.scr");
    EXPECT_EQ(DdeConnect(mw_dde_state()->instance, own, topic, nullptr), nullptr);
    mw_dde_free_string_handle(own);
    mw_dde_free_string_handle(topic);
}

TEST_F(DdePeer, ExecuteOfACommandFromOutsideIsRefused)
{
    _putenv("SMEXTCMDS=");
    ASSERT_EQ(mw_dde_init(), 1);
    start_peer();
    ASSERT_EQ(ask("connect orders.scr"), "connected");
    EXPECT_EQ(ask("execute !del x"), "not processed");
    EXPECT_EQ(pi_inq_count(), 0);
    EXPECT_EQ(ask("execute ^jump"), "acked");
    EXPECT_EQ(pi_inq_get(), PI_PKT_CONTROL_STRING);
    stop_peer();
}

TEST_F(DdePeer, ClientLinksToThePeer)
{
    ASSERT_EQ(mw_dde_init(), 1);
    start_peer();
    // A hot link: the first request's data, then every change.
    EXPECT_EQ(sm_dde_client_connect_hot(peer_name.c_str(), "Sheet", "R1C1", "cust"), 1);
    EXPECT_EQ(orders.fields["cust"][0], "42");
    EXPECT_EQ(ask("log"), "advstart;");
    EXPECT_EQ(ask("value 77"), "posted");
    // The advise data arrives through the message loop.
    EXPECT_EQ(ask("log"), "advstart;");
    MSG msg;
    while (orders.fields["cust"][0] != "77" && GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    EXPECT_EQ(orders.fields["cust"][0], "77");
    // A second link through the same conversation list, then the link made twice: one list, no
    // second item.
    EXPECT_EQ(sm_dde_client_connect_hot(peer_name.c_str(), "Sheet", "R1C1", "items"), 1);
    DdeState *dde = mw_dde_state();
    ASSERT_NE(dde->clients, nullptr);
    EXPECT_EQ(dde->clients->next, nullptr);
    int items = 0;
    for (DdeClientItem *i = dde->clients->items; i; i = i->next)
        items++;
    EXPECT_EQ(items, 2);
    // With both links made, another program's unknown topic still opens a screen.
    EXPECT_EQ(dde->client_connecting, 0);
    EXPECT_EQ(ask("connect fresh.scr"), "connected");
    EXPECT_EQ(opened, std::vector<std::string>{"form fresh.scr"});
    // Disconnecting one field keeps the list; the second disconnects it.
    EXPECT_EQ(sm_dde_client_disconnect(peer_name.c_str(), "Sheet", "R1C1", "items"), 1);
    ASSERT_NE(dde->clients, nullptr);
    EXPECT_EQ(sm_dde_client_disconnect(peer_name.c_str(), "Sheet", "R1C1", "cust"), 1);
    EXPECT_EQ(dde->clients, nullptr);
    // A request on a field without a link.
    EXPECT_EQ(sm_dde_client_request(peer_name.c_str(), "Sheet", "R1C1", "cust"), 0);
    EXPECT_EQ(messages.back(), "Unknown transaction type!");
    // No server: no link.
    EXPECT_EQ(sm_dde_client_connect_cold("NoSuchService", "Sheet", "R1C1", "cust"), 0);
    // A field record that goes takes its items with it, and the list with its last item.
    EXPECT_EQ(sm_dde_client_connect_hot(peer_name.c_str(), "Sheet", "R1C1", "cust"), 1);
    DdeLinkSpec *cust = mw_dde_link_spec_of(&orders, "cust", 0);
    ASSERT_NE(cust, nullptr);
    mw_dde_client_forget_link(cust);
    EXPECT_EQ(dde->clients, nullptr);
    EXPECT_EQ(cust->application, nullptr);
    EXPECT_EQ(cust->conversations, nullptr);
    stop_peer();
}

TEST_F(DdePeer, ARequestIsNotAnsweredByAnAcknowledgementLeftWaiting)
{
    ASSERT_EQ(mw_dde_init(), 1);
    start_peer();
    ASSERT_EQ(sm_dde_client_connect_cold(peer_name.c_str(), "Sheet", "R1C1", "cust"), 1);
    ASSERT_EQ(orders.fields["cust"][0], "42");
    orders.fields["cust"][0] = "";
    const DdeClientConv *entry = mw_dde_state()->clients;
    ASSERT_NE(entry, nullptr);
    HCONV conv = entry->conversations ? DdeQueryNextServer(entry->conversations, nullptr) : nullptr;
    if (!conv)
        conv = entry->single;
    CONVINFO info{};
    info.cb = sizeof info;
    ASSERT_TRUE(DdeQueryConvInfo(conv, QID_SYNC, &info));
    // What Wine's server leaves behind the data of a request: a positive acknowledgement of the
    // item, still waiting when the next request begins.
    ASSERT_TRUE(PostMessageA(info.hwnd, WM_DDE_ACK, reinterpret_cast<WPARAM>(info.hwndPartner),
                             PackDDElParam(WM_DDE_ACK, 0x8000, GlobalAddAtomA("R1C1"))));
    EXPECT_EQ(sm_dde_client_request(peer_name.c_str(), "Sheet", "R1C1", "cust"), 1);
    EXPECT_EQ(orders.fields["cust"][0], "42");
    sm_dde_client_disconnect(peer_name.c_str(), "Sheet", "R1C1", "cust");
    stop_peer();
}

void put_link_on_clipboard(const std::string &block)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(memory), block.data(), block.size());
    GlobalUnlock(memory);
    SetClipboardData(RegisterClipboardFormatA("Link"), memory);
    CloseClipboard();
}

std::string ini_text(const std::string &path)
{
    std::string text;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

TEST_F(DdePeer, PastedLinksAreCheckedSavedAndRestored)
{
    ASSERT_EQ(mw_dde_init(), 1);
    start_peer();
    // A topic with "]" would open a section of its own in the ini file: refused, nothing written.
    put_link_on_clipboard(peer_name + std::string("\0She]et\0R1C1\0\0", 13));
    EXPECT_EQ(sm_dde_client_paste_link_hot("cust"), 0);
    EXPECT_EQ(ini_text(ini_path), "");
    // A topic of 64 characters is refused as well.
    put_link_on_clipboard(peer_name + '\0' + std::string(64, 't') + std::string("\0R1C1\0\0", 7));
    EXPECT_EQ(sm_dde_client_paste_link_hot("cust"), 0);
    EXPECT_EQ(ini_text(ini_path), "");

    put_link_on_clipboard(peer_name + std::string("\0Sheet\0R1C1\0\0", 13));
    EXPECT_EQ(sm_dde_client_paste_link_hot("cust"), 1);
    EXPECT_EQ(std::string(wc_ini_get_string("Vantorell Dde", "orders.scr!cust", "")), peer_name + "|Sheet!R1C1");
    sm_dde_client_disconnect(peer_name.c_str(), "Sheet", "R1C1", "cust");

    // A new start reads the saved links: the field's link is made again.
    mw_dde_shutdown();
    orders.fields["cust"][0] = "";
    ASSERT_EQ(mw_dde_init(), 1);
    DdeLinkSpec link_spec{};
    link_spec.link_type = MW_DDE_HOT;
    EXPECT_NE(mw_dde_restore_link(&link_spec, "cust", &orders), nullptr);
    EXPECT_EQ(orders.fields["cust"][0], "42");
    mw_dde_client_unlink_field(&link_spec, "cust", &orders);
    stop_peer();
}

} // namespace
