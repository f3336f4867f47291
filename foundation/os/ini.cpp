// Ini files: the runtime's own reader and writer in place of the Windows profile-string calls.
// The file is read whole for each call (ini files are small and read rarely), so there is no
// cache to go stale when another process changes the file. The writer keeps every line it does
// not change, comments included, and replaces the file by rename so a reader never sees a half
// written file.
#include "vnt/sm_ini.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/os/os_host.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

struct IniLine {
    std::string text;
    std::string section; // for a section line: its name
    std::string key;     // for a key line: its name
    std::string value;
    enum Kind { OTHER, SECTION, KEY } kind = OTHER;
};

std::string trim(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool same_name(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (sm_tolower(static_cast<unsigned char>(a[i])) != sm_tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<IniLine> read_lines(const char *file, bool *found)
{
    std::vector<IniLine> lines;
    std::ifstream in(os_host_path(sm_path_expand(file)), std::ios::binary);
    *found = static_cast<bool>(in);
    std::string raw;
    while (in && std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        IniLine line;
        line.text = raw;
        std::string t = trim(raw);
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            line.kind = IniLine::SECTION;
            line.section = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
            size_t eq = t.find('=');
            if (eq != std::string::npos) {
                line.kind = IniLine::KEY;
                line.key = trim(t.substr(0, eq));
                line.value = trim(t.substr(eq + 1));
                if (line.value.size() >= 2 && (line.value[0] == '"' || line.value[0] == '\'') &&
                    line.value.back() == line.value[0])
                    line.value = line.value.substr(1, line.value.size() - 2);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

int copy_out(const std::string &text, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// A list of names, each NUL-terminated, ended by another NUL; size - 2 when cut short.
int copy_list(const std::vector<std::string> &names, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    size_t at = 0;
    const size_t room = static_cast<size_t>(size) - 1; // keep one byte for the final NUL
    for (const std::string &name : names) {
        if (at + name.size() + 1 > room) {
            size_t n = room - at > 0 ? room - at - 1 : 0;
            std::memcpy(buffer + at, name.data(), n);
            buffer[at + n] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
    }
    buffer[at] = '\0';
    return static_cast<int>(at);
}

} // namespace

extern "C" int sm_ini_get_string(const char *file, const char *section, const char *key,
                                 const char *default_value, char *buffer, int size)
{
    bool found = false;
    std::vector<IniLine> lines = file ? read_lines(file, &found) : std::vector<IniLine>();
    std::vector<std::string> names;
    bool in_section = false;
    for (const IniLine &line : lines) {
        if (line.kind == IniLine::SECTION) {
            in_section = section && same_name(line.section, section);
            if (!section)
                names.push_back(line.section);
        } else if (line.kind == IniLine::KEY && in_section) {
            if (!key)
                names.push_back(line.key);
            else if (same_name(line.key, key))
                return copy_out(line.value, buffer, size);
        }
    }
    if (!section || !key)
        return copy_list(names, buffer, size);
    return copy_out(default_value ? default_value : "", buffer, size);
}

extern "C" int sm_ini_put_string(const char *file, const char *section, const char *key,
                                 const char *value)
{
    if (!file || !section || !*section)
        return -1;
    bool found = false;
    std::vector<IniLine> lines = read_lines(file, &found);
    std::vector<std::string> out;
    bool in_section = false, section_seen = false, done = false;
    // Insert a missing key after the last key line of the first matching section.
    size_t insert_at = std::string::npos;
    for (const IniLine &line : lines) {
        if (line.kind == IniLine::SECTION) {
            in_section = same_name(line.section, section);
            if (in_section && !section_seen) {
                section_seen = true;
                insert_at = out.size() + 1;
            } else if (in_section) {
                insert_at = std::string::npos; // a repeated section: keys go to the first one
            }
            if (in_section && !key)
                continue;
        } else if (in_section) {
            if (!key)
                continue;
            if (line.kind == IniLine::KEY && same_name(line.key, key) && !done) {
                done = true;
                if (value)
                    out.push_back(line.key + "=" + value);
                continue;
            }
            if (line.kind == IniLine::KEY && insert_at != std::string::npos)
                insert_at = out.size() + 1;
        }
        out.push_back(line.text);
    }
    if (key && value && !done) {
        std::string entry = std::string(key) + "=" + value;
        if (section_seen && insert_at != std::string::npos && insert_at <= out.size())
            out.insert(out.begin() + static_cast<long>(insert_at), entry);
        else {
            out.push_back("[" + std::string(section) + "]");
            out.push_back(entry);
        }
    }

    std::ostringstream text;
    for (const std::string &line : out)
        text << line << '\n';
    return os_write_file_atomic(sm_path_expand(file), text.str()) ? 0 : -1;
}
