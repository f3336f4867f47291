// colmapc: compiles the text source of a colour map into the colour-map file (kind 15) with
// the runtime's own writer. Usage: colmapc SOURCE... OUTPUT: several sources make one map, read
// one after the other (the runtime's map and the names an installation adds to it). The source
// form is described in manager/colour_map_file.h and at the top of data/colour/vntcolor.txt.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "manager/display/colour_map_file.h"
#include "vnt/sm_kfile.h"

namespace {

int lines_in(const std::string &text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Where a line of the joined sources came from: "FILE: line N" for the compiler's "line M".
std::string located(const std::string &error, const std::vector<std::string> &names, const std::vector<int> &firsts)
{
    int line = 0;
    if (std::sscanf(error.c_str(), "line %d", &line) != 1)
        return names.back() + ": " + error;
    size_t file = 0;
    while (file + 1 < firsts.size() && line > firsts[file + 1])
        file++;
    const std::string rest = error.substr(error.find(':') == std::string::npos ? error.size() : error.find(':'));
    return names[file] + ": line " + std::to_string(line - firsts[file]) + rest;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: colmapc SOURCE... OUTPUT\n");
        return 2;
    }
    std::string source;
    std::vector<std::string> names;
    std::vector<int> firsts; // the lines of the joined text before each source
    for (int i = 1; i < argc - 1; i++) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "colmapc: cannot read %s\n", argv[i]);
            return 1;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        names.emplace_back(argv[i]);
        firsts.push_back(lines_in(source));
        source += text;
    }
    const char *output = argv[argc - 1];
    std::remove(output);
    KFILE *out = kw_disk_open(output, KF_WRITE | KF_CREATE);
    if (!out) {
        std::fprintf(stderr, "colmapc: cannot write %s\n", output);
        return 1;
    }
    std::string error;
    int status = sm_colormap_compile(source, out, error);
    kw_close(out, status != 0);
    if (status != 0) {
        std::fprintf(stderr, "%s\n", located(error, names, firsts).c_str());
        return 1;
    }
    return 0;
}
