// Running one control string: "!" runs a command, "&" opens a window, "^" calls a control
// function whose result may choose a further control string from a target list, anything else
// opens a form.
//
// Commands: the control string's own text is the designer's and stays as written; every value
// that colon expansion puts into it becomes exactly one word of the command (or, inside a
// quoted stretch the designer wrote, exactly its own characters), so that nothing a user typed
// into a field can add arguments or commands. The command runs through the I/O hook's command
// request, which splits words without a shell (foundation/os/os_split.cpp: blanks separate,
// '...' and "..." group, a backslash before a quote character keeps that character).
#include <cstring>
#include <string>

#include "ksl/colon_expand.h"
#include "ksl/ksl_find_function.h"
#include "ksl/ksl_invoke.h"
#include "manager/qel_mode.h"
#include "manager/sm_display_image.h"
#include "present/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

constexpr std::size_t kControlMax = 255;
constexpr std::size_t kParensMax = 256;
constexpr int kMessageFnum = 32776;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }
// The quote characters of the command splitter.
bool is_split_quote(char c) { return c == '"' || c == '\''; }

const char *skip_space(const char *p)
{
    while (*p && is_space(*p))
        p++;
    return p;
}

// The quote character open at the end of text[0, end) as the command splitter reads it, or 0.
char open_quote_at(const std::string &text, std::size_t end)
{
    char quote = 0;
    for (std::size_t i = 0; i < end; i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < end && is_split_quote(text[i + 1]))
            i++;
        else if (quote && c == quote)
            quote = 0;
        else if (!quote && is_split_quote(c))
            quote = c;
    }
    return quote;
}

// Calls a control function with the call text; its integer result.
int call_ctrl_fn(const char *call)
{
    FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, call);
    if (!entry)
        return 0;
    return invoke_installed_fn(SM_LIST_CONTROL, entry, 0, call);
}

// Runs a command through the I/O hook with the terminal handed back meanwhile.
int run_command(const std::string &command)
{
    sm_leave();
    int status = pi_io(PI_IO_COMMAND, 0, const_cast<char *>(command.c_str()), -1);
    sm_return();
    sm_rescreen();
    return status;
}

} // namespace

bool qm_shell_word(const std::string &value, char before, char after, std::string &out)
{
    out.clear();
    auto escaped = [](char c) { return is_split_quote(c) ? std::string{'\\', c} : std::string{c}; };
    // A backslash directly before a quote character would turn it into a literal: no quote may
    // open after the character before, and none may follow a backslash the value ends with.
    std::size_t end = value.size();
    while (end > 0 && value[end - 1] == '\\')
        end--;
    std::size_t start = 0;
    if (before == '\\') {
        while (start < end && !is_space(value[start]) && value[start] != '\\')
            out += escaped(value[start++]);
        if (start == 0 && (end > 0 || value.empty()))
            return false;
    }
    if (start < end || value.empty()) {
        out += '\'';
        for (std::size_t i = start; i < end; i++)
            out += escaped(value[i]);
        out += '\'';
    }
    out.append(value, end, std::string::npos);
    if (end < value.size() && is_split_quote(after))
        return false;
    return true;
}

int qm_shell_command(const char *text, std::string &command)
{
    command.clear();
    if (!text)
        return 0;
    std::string expanded;
    int status = colon_expand_filtered(
        expanded, text, 0, 0,
        [](std::string &value, const std::string &work, std::size_t at, std::size_t length) {
            char before = at > 0 ? work[at - 1] : 0;
            char after = at + length < work.size() ? work[at + length] : 0;
            if (char quote = open_quote_at(work, at)) {
                // Inside the designer's quotes the value keeps its blanks; only quote
                // characters need keeping as literals.
                std::string kept;
                for (char c : value) {
                    if (is_split_quote(c))
                        kept += '\\';
                    kept += c;
                }
                if (!value.empty() && value.back() == '\\' && is_split_quote(after))
                    return kMessageFnum;
                (void)quote;
                value = kept;
                return 0;
            }
            std::string word;
            if (!qm_shell_word(value, before, after, word))
                return kMessageFnum;
            value = word;
            return 0;
        });
    if (status != 0)
        return status;
    const char *bang = std::strchr(expanded.c_str(), '!');
    command = bang ? bang + 1 : expanded.c_str();
    return 0;
}

int qm_shell_ctrl(const char *text)
{
    std::string command;
    if (int status = qm_shell_command(text, command)) {
        sm_fqui_msg(status, nullptr);
        return -1;
    }
    return run_command(command);
}

const char *qm_copy_parens(const char *open, std::string &copied)
{
    copied.clear();
    const char *p = open + 1;
    int depth = 0;
    char quote = 0;
    for (; *p; p++) {
        char c = *p;
        if (c == '\\' && p[1] && (p[1] == '"' || p[1] == '\'' || p[1] == ':' || p[1] == '\\' || p[1] == '`')) {
            if (copied.size() + 2 <= kParensMax)
                copied += std::string{c, p[1]};
            p++;
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (is_quote(c)) {
            quote = c;
        } else if (c == '(') {
            depth++;
        } else if (c == ')') {
            if (depth == 0)
                return p + 1;
            depth--;
        }
        if (copied.size() < kParensMax)
            copied += c;
    }
    return p;
}

bool qm_ctrl_target(const char *list, int result, std::string &chosen)
{
    const char *p = list;
    for (;;) {
        p = skip_space(p);
        if (!*p)
            return false;
        bool any = true;
        long value = 0;
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+') {
            if (*p == '+')
                p++;
            value = sm_stol(&p, 0, nullptr);
            any = false;
            while (is_space(*p) || *p == '=')
                p++;
        }
        std::string entry;
        char quote = 0;
        int depth = 0;
        for (; *p; p++) {
            char c = *p;
            if (c == '\\' && p[1]) {
                entry += p[1];
                p++;
                continue;
            }
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (is_quote(c)) {
                quote = c;
            } else if (c == '(') {
                depth++;
            } else if (c == ')') {
                depth--;
            } else if (c == ';' && depth <= 0) {
                break;
            }
            entry += c;
        }
        if (any || value == result) {
            while (!entry.empty() && is_space(entry.back()))
                entry.pop_back();
            chosen = entry;
            return true;
        }
        while (*p == ';' || is_space(*p))
            p++;
    }
}

void qm_exec_ctrl(const char *text)
{
    if (!text)
        return;
    std::string work(text, strnlen(text, kControlMax));
    for (;;) {
        const char *p = skip_space(work.c_str());
        if (!*p)
            return;
        qm_formstack_save();
        if (*p == '!') {
            qm_shell_ctrl(p);
            return;
        }
        if (*p == '&') {
            char *expanded = nullptr;
            colon_expand(&expanded, p, 0, 0, -1, 0);
            sm_qwindow(expanded ? expanded : p);
            sm_ffree(expanded);
            return;
        }
        if (*p != '^') {
            sm_qform(p);
            return;
        }
        p++;
        std::string targets;
        if (*p == '(')
            p = qm_copy_parens(p, targets);
        p = skip_space(p);
        if (!*p)
            return;
        std::string call(p);
        int result = call_ctrl_fn(call.c_str());
        std::string chosen;
        if (qm_ctrl_target(targets.c_str(), result, chosen)) {
            work = chosen.substr(0, kControlMax);
            continue;
        }
        if (result > 0)
            qel_state().pending_key = result;
        return;
    }
}
