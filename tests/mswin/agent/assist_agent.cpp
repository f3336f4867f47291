// An agent library of the GUI-testing tool's kind, for tests: it offers the eleven entry points
// by name, records each registration and answer, and lets a test call a registered class
// function with a call record of its own.
#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/win32/mw_qap_win32.h"

namespace {

struct Registration {
    std::string cls, name;
    QapClassFunction callback;
    int returns;
    std::vector<int> arguments;
};
std::vector<Registration> registrations;
std::vector<std::string> routed;
std::string answer; // the last answer as text: "i:5", "r:2.5", "s:text", "l:[a|b|]"
bool in_list = false;
int terminated = 0;

void note(const std::string &text)
{
    if (in_list)
        answer += text.substr(2) + "|";
    else
        answer = text;
}

} // namespace

#define AGENT extern "C" __declspec(dllexport)

AGENT int QAP_InitializeV(int version)
{
#ifdef AGENT_REFUSES
    (void)version;
    return 0;
#else
    return version == 2;
#endif
}
AGENT void QAP_Terminate() { terminated++; }
AGENT int QAP_RegisterClassFun(const char *cls, const char *name, QapClassFunction callback, int returns, int count, ...)
{
    Registration r{cls, name, callback, returns, {}};
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; i++)
        r.arguments.push_back(va_arg(list, int));
    va_end(list);
    registrations.push_back(r);
    return 1;
}
AGENT int QAP_RouteAllClassFun(const char *cls)
{
    routed.push_back(cls);
    return 1;
}
AGENT intptr_t QAP_ReturnNull(int) { return 1; }
AGENT intptr_t QAP_ReturnBoolean(int, int) { return 1; }
AGENT intptr_t QAP_ReturnInteger(int, int value)
{
    note("i:" + std::to_string(value));
    return 1;
}
#ifndef AGENT_WITHOUT_RETURN_REAL
AGENT intptr_t QAP_ReturnReal(int, double value)
{
    note("r:" + std::to_string(value));
    return 1;
}
#endif
AGENT intptr_t QAP_ReturnString(int, const char *text)
{
    note(std::string("s:") + (text ? text : ""));
    return 1;
}
AGENT intptr_t QAP_ReturnListOpen(int)
{
    answer = "l:[";
    in_list = true;
    return 1;
}
AGENT intptr_t QAP_ReturnListClose(int)
{
    in_list = false;
    answer += "]";
    return 1;
}

// The test's side.
AGENT int AgentRegistrationCount() { return static_cast<int>(registrations.size()); }
// "class name returns argcount arg..." of registration i, "" past the end.
AGENT const char *AgentRegistration(int i)
{
    static std::string text;
    if (i < 0 || i >= static_cast<int>(registrations.size()))
        return "";
    const Registration &r = registrations[i];
    text = r.cls + " " + r.name + " " + std::to_string(r.returns) + " " + std::to_string(r.arguments.size());
    for (int a : r.arguments)
        text += " " + std::to_string(a);
    return text.c_str();
}
AGENT const char *AgentRouted()
{
    static std::string text;
    text.clear();
    for (const std::string &r : routed)
        text += r + ";";
    return text.c_str();
}
AGENT int AgentTerminated() { return terminated; }
AGENT void AgentReset()
{
    registrations.clear();
    routed.clear();
    answer.clear();
    terminated = 0;
}
// Calls the first class function registered under (class, name): what it answered, and the
// answer text the Return entry points received.
AGENT const char *AgentCall(const char *cls, const char *name, QapCall *call)
{
    static std::string text;
    answer.clear();
    for (const Registration &r : registrations) {
        if (r.cls == cls && r.name == name) {
            const intptr_t got = r.callback(call);
            text = std::to_string(got) + " " + answer;
            return text.c_str();
        }
    }
    return "<not registered>";
}
