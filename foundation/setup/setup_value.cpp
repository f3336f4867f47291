// Terminal-qualified setup values and asking for the terminal type.
//
// A string "(vt100|xterm)text" applies on the terminals named in parentheses, "()text" and a
// string without parentheses on every terminal; the strings of a value are tried in order.
// When the terminal type is needed and unknown, the user is asked on the console. A start
// without a person at the console (no terminal, or input that ends) cannot answer: then nothing
// applies, the failure is remembered for the start-up to report, and the program goes on; only
// a deliberate answer ("q", or an empty answer when no list of types is offered) ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/setup/setup_internal.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kLineMax = 1800; // 1799 characters and the NUL
constexpr int kListedTypesMax = 20;
constexpr int kClearLines = 23;
constexpr const char *kPromptFallback =
    "Please enter terminal type, <RETURN> for more or 'q' to exit.";
constexpr const char *kBadTermFallback = "Unknown terminal type.\n";
constexpr const char *kNoAnswer = "No terminal type was given; the program ends.\n";
constexpr int kNoAnswerStatus = 2; // start-up failed

int process_interactive() { return sm_stdin_is_terminal(); }

int process_read_line(char *buffer, int size)
{
    if (!std::fgets(buffer, size, stdin))
        return -1;
    size_t length = std::strlen(buffer);
    bool ended = length > 0 && buffer[length - 1] == '\n';
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        buffer[--length] = '\0';
    if (!ended) { // the rest of an overlong line is dropped, as the reader keeps 1799 characters
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') {
        }
    }
    return 0;
}

void process_write(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void process_quit(int status) { std::exit(status); }

const SmSetupConsole kProcessConsole = {process_interactive, process_read_line, process_write,
                                        process_quit};
SmSetupConsole console = kProcessConsole;

bool asked_before = false;
bool prompt_failed = false;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether one string applies to the terminal; its text after the qualification in *text.
bool string_applies(const char *string, const char *terminal, const char **text)
{
    if (string[0] != '(') {
        *text = string;
        return true;
    }
    const char *close = std::strchr(string, ')');
    if (!close)
        return false; // an unclosed qualification names no terminal
    *text = close + 1;
    std::string names(string + 1, close);
    if (names.find_first_not_of(" \t") == std::string::npos)
        return true;
    size_t at = 0;
    while (at <= names.size()) {
        size_t end = names.find_first_of("|;", at);
        if (end == std::string::npos)
            end = names.size();
        std::string name = names.substr(at, end - at);
        size_t first = name.find_first_not_of(" \t");
        size_t last = name.find_last_not_of(" \t");
        if (first != std::string::npos && name.substr(first, last - first + 1) == terminal)
            return true;
        at = end + 1;
    }
    return false;
}

const char *first_applying(const char *list)
{
    for (const char *string = list; *string; string += std::strlen(string) + 1) {
        const char *text = nullptr;
        if (string_applies(string, sm_term_name(), &text)) {
            while (is_space(*text))
                text++;
            return text;
        }
    }
    return nullptr;
}

// The terminal types SMREM offers, from all its strings.
std::vector<std::string> offered_types()
{
    std::vector<std::string> types;
    const char *list = sm_file_var_value(SI_REM);
    for (const char *string = list; string && *string; string += std::strlen(string) + 1) {
        std::string all = string;
        size_t at = 0;
        while (at <= all.size()) {
            size_t end = all.find_first_of("|;", at);
            if (end == std::string::npos)
                end = all.size();
            std::string name = all.substr(at, end - at);
            size_t first = name.find_first_not_of(" \t");
            if (first != std::string::npos)
                types.push_back(name.substr(first, name.find_last_not_of(" \t") - first + 1));
            at = end + 1;
        }
    }
    return types;
}

std::string text_or(int number, const char *fallback)
{
    const char *text = sm_msgfind(number);
    return text && *text ? text : fallback;
}

void report_no_console()
{
    prompt_failed = true;
    sm_err_print("The terminal type is not known and there is no terminal to ask for it.", 1);
}

// Asks for the terminal type; true with the name set, false when no answer can be had. The
// question is plain text: the terminal is not known, so none of its codes can be used.
bool ask_terminal(bool &typed, const std::string &unknown)
{
    asked_before = true;
    if (!console.interactive || !console.interactive()) {
        report_no_console();
        return false;
    }
    std::vector<std::string> types = offered_types();
    bool offers = !types.empty();
    std::string prompt = text_or(offers ? SM_ENTERTERM : SM_ENTERTERM1, kPromptFallback);
    std::vector<char> line(kLineMax);
    if (!unknown.empty())
        console.write(("The terminal type " + unknown + " is not known to the key and video files.\n").c_str());
    for (;;) {
        console.write(("\n" + prompt + " ").c_str());
        if (console.read_line(line.data(), kLineMax) != 0) {
            report_no_console(); // input ended: nobody is there to answer
            return false;
        }
        const char *answer = line.data();
        while (is_space(*answer))
            answer++;
        std::string text = answer;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (offers && (text == "q" || text == "Q")) {
            console.quit(0);
            return false;
        }
        if (text.empty()) {
            if (!offers) {
                // Nothing can be shown without a terminal type: say so rather than end silently.
                console.write(kNoAnswer);
                console.quit(kNoAnswerStatus);
                return false;
            }
            console.write(std::string(kClearLines, '\n').c_str());
            for (size_t i = 0; i < types.size() && i < kListedTypesMax; i++)
                console.write((types[i] + "\n").c_str());
            continue;
        }
        sm_term_name_set(text.c_str());
        typed = true;
        return true;
    }
}

} // namespace

void setup_forget_asked(void) { asked_before = false; }

bool setup_take_prompt_failure(void)
{
    bool failed = prompt_failed;
    prompt_failed = false;
    return failed;
}

void setup_value_reset(void)
{
    asked_before = false;
    prompt_failed = false;
}

extern "C" void sm_setup_set_console(const SmSetupConsole *replacement)
{
    console = replacement ? *replacement : kProcessConsole;
}

extern "C" const char *sm_setup_value(const char *value, int no_prompt)
{
    if (!value || !*value)
        return nullptr;
    bool prompt = !no_prompt;
    bool typed = false;
    if (prompt && !sm_term_name()[0] && !asked_before && !ask_terminal(typed, std::string()))
        return nullptr;
    for (;;) {
        if (const char *text = first_applying(value))
            return text;
        if (!prompt)
            return nullptr;
        bool was_typed = typed;
        const std::string unknown = was_typed || asked_before ? std::string() : sm_term_name();
        sm_term_name_set(nullptr);
        if (was_typed)
            console.write(text_or(SM_BADTERM, kBadTermFallback).c_str());
        typed = false;
        if (!ask_terminal(typed, unknown))
            return nullptr;
    }
}

int setup_each_applying(const char *list, bool prompt, int (*fn)(const char *text))
{
    if (!sm_setup_value(list, prompt ? 0 : 1))
        return 0;
    int result = 0;
    for (const char *string = list; *string; string += std::strlen(string) + 1) {
        const char *text = nullptr;
        if (!string_applies(string, sm_term_name(), &text))
            continue;
        while (is_space(*text))
            text++;
        int status = fn(text);
        if (status != 0)
            result = status;
    }
    return result;
}
