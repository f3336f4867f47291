// Conversion of members between their binary form and the text form kept by the source-control
// system (module cfgmgt). The conversion programs are outside programs found along PATH:
//
//   kind                      to text                      to binary
//   0, 18 screen, 13 report   f2asc -af TEXT BINARY         f2asc -bf TEXT
//   12 menu                   m2asc -af TEXT BINARY         m2asc -bf TEXT
//   11 KSL module             ksl2bin -afp -easc BINARY     ksl2bin -bfp -eksl TEXT
//   17 middleware interface   sif2asc -af TEXT BINARY       sif2asc -bf TEXT BINARY
//   any other but 253         bin2hex -cf TEXT BINARY       bin2hex -xf TEXT BINARY
//
// The programs run without a shell, each file name one argument of its own, so no member or
// file name can add to or change what runs. f2asc and m2asc find the binary file through the
// name line of the text ("S:", "R:" or "FILE:" and a name); the name line of a text made here
// is rewritten to name the member, and the member name is put back by the binary file's name
// before the text goes to the program. ksl2bin writes beside its input, with the extension of
// the other form. bin2hex is told the binary file's name, which it cannot learn otherwise.
//
// Files: every file made on the way is removed on every path; the input is removed only once
// the output exists, so a failed conversion leaves the caller's file as it was.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/library/cm_internal.h"
#include "foundation/os/os_host.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"

namespace {

enum class Tool { Form, Menu, Ksl, Middleware, Hex };

Tool tool_of(int kind)
{
    switch (kind) {
    case KW_KIND_SCREEN:
    case KW_KIND_SERVER_SCREEN:
    case KW_KIND_REPORT:
        return Tool::Form;
    case KW_KIND_MENU:
        return Tool::Menu;
    case KW_KIND_KSL:
        return Tool::Ksl;
    case KW_KIND_MIDDLEWARE:
        return Tool::Middleware;
    default:
        return Tool::Hex;
    }
}

// The prefix of the name line, or null when the kind's text has none.
const char *name_line_prefix(int kind)
{
    switch (kind) {
    case KW_KIND_SCREEN:
    case KW_KIND_SERVER_SCREEN:
        return "S:";
    case KW_KIND_REPORT:
        return "R:";
    case KW_KIND_MENU:
        return "FILE:";
    default:
        return nullptr;
    }
}

// A file name as an argument: a relative name that starts with "-" would read as an option.
std::string argument(const std::string &name) { return !name.empty() && name[0] == '-' ? "./" + name : name; }

bool run(const std::vector<std::string> &arguments) { return os_spawn(arguments, true) == 0; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The name with its extension replaced.
std::string with_extension(const std::string &name, const char *extension)
{
    char *made = fname_make(name.c_str(), nullptr, extension, FN_STRIP_EXT | FN_ADD_EXT);
    std::string result = made ? made : "";
    sm_ffree(made);
    return result;
}

// The file's name without directory and extension.
std::string base_name(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char *made = fname_make(name.c_str(), nullptr, nullptr, FN_STRIP_EXT | FN_WHOLE_NAME);
    std::string result = made ? made : name;
    sm_ffree(made);
    return result;
}

// Claims a name that a program will write: the file is created here, exclusively, so that an
// existing file of that name is never overwritten or removed.
bool claim(const std::string &name)
{
    if (name.empty())
        return false;
    int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

std::string temporary(int kind)
{
    char name[CM_PATH_SIZE];
    return kw_bin_tmp_name(name, sizeof name, kind) ? name : "";
}

void remove_file(const std::string &name)
{
    if (!name.empty())
        std::remove(name.c_str());
}

bool fits(const std::string &name, size_t size) { return name.size() + 1 <= size; }

// Reads one line with its end ("\n" kept); false at the end of the stream.
bool read_line(FILE *stream, std::string &line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(stream)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !line.empty();
}

// The position of the old name in a name line, or npos when the line is none.
size_t name_position(const std::string &line, const char *prefix, const char *old_name)
{
    const size_t prefix_length = std::strlen(prefix);
    const size_t name_length = std::strlen(old_name);
    if (name_length == 0 || line.size() < prefix_length ||
        sm_nistrcmp(line.c_str(), prefix, static_cast<int>(prefix_length)) != 0)
        return std::string::npos;
    size_t at = prefix_length;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        at++;
    if (line.size() - at < name_length || sm_nistrcmp(line.c_str() + at, old_name, static_cast<int>(name_length)) != 0)
        return std::string::npos;
    size_t rest = at + name_length;
    if (rest < line.size() && !is_space(line[rest]) && line[rest] != '#' && line[rest] != '/')
        return std::string::npos; // the name only begins with the old name
    while (rest < line.size() && is_space(line[rest]))
        rest++;
    if (rest == line.size() || line[rest] == '#' || line.compare(rest, 2, "//") == 0 || line.compare(rest, 2, "/*") == 0)
        return at;
    return std::string::npos;
}

} // namespace

extern "C" {

int sm_cm_rename_lines(const char *source, const char *target, const char *prefix, const char *old_name,
                       const char *new_name)
{
    if (!source || !target || !prefix || !old_name || !new_name)
        return -1;
    FILE *in = std::fopen(source, "rb");
    if (!in)
        return -1;
    FILE *out = std::fopen(target, "wb");
    if (!out) {
        std::fclose(in);
        return -1;
    }
    std::string line;
    bool failed = false;
    while (!failed && read_line(in, line)) {
        size_t at = name_position(line, prefix, old_name);
        if (at != std::string::npos)
            line.replace(at, std::strlen(old_name), new_name);
        failed = std::fwrite(line.data(), 1, line.size(), out) != line.size();
    }
    failed = failed || std::ferror(in) || std::ferror(out);
    std::fclose(in);
    if (std::fclose(out) != 0)
        failed = true;
    return failed ? -1 : 0;
}

int sm_cm_to_ascii(const char *member, char *file, size_t file_size, int kind)
{
    if (!member || !file)
        return -1;
    if (kind == KW_KIND_TEXT)
        return 0;
    const std::string binary = file;
    const Tool tool = tool_of(kind);
    std::string text = tool == Tool::Ksl ? with_extension(binary, "asc") : temporary(KW_KIND_TEXT);
    if (text.empty() || (tool == Tool::Ksl && !claim(text)))
        return -1;
    bool done;
    switch (tool) {
    case Tool::Form:
        done = run({"f2asc", "-af", argument(text), argument(binary)});
        break;
    case Tool::Menu:
        done = run({"m2asc", "-af", argument(text), argument(binary)});
        break;
    case Tool::Ksl:
        done = run({"ksl2bin", "-afp", "-easc", argument(binary)});
        break;
    case Tool::Middleware:
        done = run({"sif2asc", "-af", argument(text), argument(binary)});
        break;
    default:
        done = run({"bin2hex", "-cf", argument(text), argument(binary)});
        break;
    }
    if (done) {
        if (const char *prefix = name_line_prefix(kind)) {
            // The program named the work file; the source-control system keeps the member's name.
            std::string renamed = temporary(KW_KIND_TEXT);
            done = !renamed.empty() &&
                   sm_cm_rename_lines(text.c_str(), renamed.c_str(), prefix, base_name(binary).c_str(), member) == 0;
            remove_file(text);
            text = renamed;
        }
    }
    if (!done || !fits(text, file_size)) {
        remove_file(text);
        return -1;
    }
    remove_file(binary);
    std::memcpy(file, text.c_str(), text.size() + 1);
    return 0;
}

int sm_cm_from_ascii(const char *member, char *file, size_t file_size, int kind)
{
    if (!member || !file)
        return -1;
    if (kind == KW_KIND_TEXT)
        return 0;
    const std::string text = file;
    const Tool tool = tool_of(kind);
    const std::string binary = tool == Tool::Ksl ? with_extension(text, "ksl") : temporary(kind);
    if (binary.empty() || (tool == Tool::Ksl && !claim(binary)))
        return -1;
    if (!fits(binary, file_size)) {
        remove_file(binary);
        return -1;
    }
    // The text handed to the program: with a name line, a copy naming the binary file.
    std::string input = text;
    const char *prefix = name_line_prefix(kind);
    if (prefix) {
        input = temporary(KW_KIND_TEXT);
        if (input.empty() || sm_cm_rename_lines(text.c_str(), input.c_str(), prefix, member, binary.c_str()) != 0) {
            remove_file(input);
            remove_file(binary);
            return -1;
        }
    }
    bool done;
    switch (tool) {
    case Tool::Form:
        done = run({"f2asc", "-bf", argument(input)});
        break;
    case Tool::Menu:
        done = run({"m2asc", "-bf", argument(input)});
        break;
    case Tool::Ksl:
        done = run({"ksl2bin", "-bfp", "-eksl", argument(input)});
        break;
    case Tool::Middleware:
        done = run({"sif2asc", "-bf", argument(input), argument(binary)});
        break;
    default:
        done = run({"bin2hex", "-xf", argument(input), argument(binary)});
        break;
    }
    if (prefix)
        remove_file(input);
    if (!done) {
        remove_file(binary);
        return -1;
    }
    remove_file(text);
    std::memcpy(file, binary.c_str(), binary.size() + 1);
    return 0;
}

} // extern "C"
