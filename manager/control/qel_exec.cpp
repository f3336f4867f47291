// Running one control string: "!" runs a command, "&" opens a window, "^" calls a control
// function whose result may choose a further control string from a target list, anything else
// opens a form.
//
// Commands: the control string's own text is the designer's and stays as written; every value
// that colon expansion puts into it becomes exactly one word of the command (or, inside a
// quoted stretch the designer wrote, exactly its own characters), so that nothing a user typed
// into a field can add arguments or commands. The command runs through sm_shell, that is the I/O
// hook's command request, which hands the text to the host's shell; the quoting is the shell's
// (os_shell_word beside os_shell_command).
#include <cctype>
#include <cstring>
#include <string>

#include "foundation/os/os_host.h"
#include "ksl/calc/colon_expand.h"
#include "foundation/hooks/find_function.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_invoke.h"
#include "manager/control/qel_mode.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

constexpr std::size_t kControlMax = 255;
constexpr std::size_t kParensMax = 256;
constexpr int kMessageFnum = 32776;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

const char *skip_space(const char *p)
{
    while (*p && is_space(*p))
        p++;
    return p;
}

// Calls a control function with the call text; its integer result. *missing tells whether it
// could not run at all (a KSL procedure or module not found).
int call_ctrl_fn(const char *call, bool *missing)
{
    *missing = false;
    FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, call);
    if (!entry)
        return 0;
    // The entry is the look-up's own record, which calls made meanwhile may fill again.
    const bool script = entry->language == SM_LANG_KSL;
    const int result = invoke_installed_fn(SM_LIST_CONTROL, entry, 0, call);
    *missing = result < 0 && script && ksl_last_call_missing();
    return result;
}

} // namespace

int qm_shell_command(const char *text, std::string &command)
{
    command.clear();
    if (!text)
        return 0;
    std::string expanded;
    int status = colon_expand_filtered(
        expanded, text, 0, 0,
        [](std::string &value, const std::string &work, std::size_t at, std::size_t length) {
            std::string word;
            if (!os_shell_word(work.substr(0, at), work.substr(at + length), value, word))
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

std::string qm_typed_command(const char *typed)
{
    std::string out;
    if (!typed)
        return out;
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const std::size_t length = std::strlen(typed);
    for (std::size_t i = 0; i < length; i++) {
        out += typed[i];
        if (typed[i] != ':')
            continue;
        // A drive letter ("C:\", "a:"): a lone letter at the start of a word.
        bool keep = i > 0 && letter(typed[i - 1]) && (i == 1 || !word_char(typed[i - 2]));
        if (!keep) {
            // Read from this colon on, as if nothing stood before it: one typed after a colon or
            // a backslash is the user's text too, not an escape.
            char *expanded = nullptr;
            keep = colon_expand_range(&expanded, typed + i, 0, 0, 1, 0, nullptr) != 0;
            sm_ffree(expanded);
        }
        if (keep)
            out += ':'; // doubled: expansion gives back the one colon
    }
    return out;
}

int qm_shell_ctrl(const char *text)
{
    std::string command;
    if (int status = qm_shell_command(text, command)) {
        sm_fqui_msg(status, nullptr);
        return -1;
    }
    return sm_shell(command.c_str(), 1);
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

int qm_exec_ctrl(const char *text)
{
    if (!text)
        return 0;
    std::string work(text, strnlen(text, kControlMax));
    for (;;) {
        const char *p = skip_space(work.c_str());
        if (!*p)
            return 0;
        qm_formstack_save();
        if (*p == '!') {
            qm_shell_ctrl(p);
            return 0;
        }
        if (*p == '&') {
            char *expanded = nullptr;
            colon_expand(&expanded, p, 0, 0, -1, 0);
            sm_qwindow(expanded ? expanded : p);
            sm_ffree(expanded);
            return 0;
        }
        if (*p != '^') {
            sm_qform(p);
            return 0;
        }
        p++;
        std::string targets;
        if (*p == '(')
            p = qm_copy_parens(p, targets);
        p = skip_space(p);
        if (!*p)
            return 0;
        std::string call(p);
        bool missing = false;
        int result = call_ctrl_fn(call.c_str(), &missing);
        std::string chosen;
        if (qm_ctrl_target(targets.c_str(), result, chosen)) {
            work = chosen.substr(0, kControlMax);
            continue;
        }
        if (missing) // and no target of the list takes the failure
            return QM_CTRL_FUNCTION_MISSING;
        if (result > 0)
            qel_state().pending_key = result;
        return 0;
    }
}
