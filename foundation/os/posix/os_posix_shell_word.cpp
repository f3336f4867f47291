// Values written into a text for "/bin/sh -c" (os_shell_word): outside quotes a value goes in
// single quotes, where nothing is special, each of its own single quotes written as '\'' (close,
// a quoted quote, open again); inside the designer's single quotes only that rewriting is done;
// inside the designer's double quotes the four characters special there ($ ` " \) take a
// backslash. A place inside a command substitution ($(...) or `...`) is parsed a second time by
// the shell and is refused.
#include <string>

#include "foundation/os/os_host.h"

namespace {

// The quoting open at the end of text: 0 none, '\'' or '"'; 'x' inside a command substitution.
char open_context(const std::string &text)
{
    char quote = 0;
    int substitution = 0;
    bool backquote = false;
    for (std::size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            continue;
        }
        if (c == '\\') {
            i++;
            continue;
        }
        if (quote == '"') {
            if (c == '"')
                quote = 0;
            else if (c == '`')
                backquote = !backquote;
            else if (c == '$' && i + 1 < text.size() && text[i + 1] == '(')
                substitution++, i++;
            else if (c == ')' && substitution > 0)
                substitution--;
            continue;
        }
        if (c == '\'' || c == '"')
            quote = c;
        else if (c == '`')
            backquote = !backquote;
        else if (c == '$' && i + 1 < text.size() && text[i + 1] == '(')
            substitution++, i++;
        else if (c == ')' && substitution > 0)
            substitution--;
    }
    return substitution > 0 || backquote ? 'x' : quote;
}

} // namespace

bool os_shell_word(const std::string &text, const std::string &after, const std::string &value,
                   std::string &out)
{
    (void)after; // nothing the shell reads next can change a closed single-quoted word
    out.clear();
    switch (open_context(text)) {
    case 0:
        out += '\'';
        for (char c : value)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
        return true;
    case '\'':
        for (char c : value)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return true;
    case '"':
        for (char c : value) {
            if (c == '$' || c == '`' || c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return true;
    default:
        return false;
    }
}
