// scrc: compiles screen sources (text, see docs/screen-source.md) into screen files with the
// runtime's own screen writer, or into a library holding one member per source.
// Usage: scrc [--check] SOURCE... OUTPUT (scrc --help says so). An OUTPUT ending in ".lib" is a library whose members
// are named after the sources without their ".txt"; otherwise one SOURCE makes one screen file.
// Every source is compiled, and every error of each is told with its file and line, before
// anything is written: a run with an error writes nothing and ends with status 1. Warnings
// (a field outside the screen, overlapping fields, numflds not matching the fields) are told
// and do not fail the run. With --check every compiled screen is read back and printed, and the
// compile fails unless that gives the source again, which keeps the sources in data/ in their
// printed form.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "report/source/rw_source.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"

namespace {

constexpr char kUsage[] = "usage: scrc [--check] SOURCE... OUTPUT\n";
constexpr char kHelp[] =
    "Compiles screen sources (text) into a screen file, or into a library of screens when OUTPUT\n"
    "ends in .lib (one member per SOURCE, named after it without .txt). Every error of every\n"
    "source is told with its file and line before anything is written; a run with an error\n"
    "writes nothing and ends with status 1. docs/screen-source.md describes the sources.\n"
    "\n"
    "  --check   read each compiled screen back and fail unless it prints as its source\n"
    "  --help    print this help and exit\n";

bool read_file(const char *path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string member_name(const std::string &path)
{
    std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
        name.erase(name.size() - 4);
    return name;
}

// Compiles one source into a fresh memory file; null after telling its errors.
KFILE *compile(const char *path, bool check)
{
    std::string source;
    if (!read_file(path, source)) {
        std::fprintf(stderr, "scrc: cannot read %s\n", path);
        return nullptr;
    }
    KFILE *screen = kw_mem_new();
    if (!screen) {
        std::fprintf(stderr, "scrc: out of memory\n");
        return nullptr;
    }
    std::vector<std::string> errors, warnings;
    const bool built = screen_source_compile_all(source, screen, &errors, &warnings) == 0;
    for (const std::string &warning : warnings)
        std::fprintf(stderr, "%s: warning: %s\n", path, warning.c_str());
    for (const std::string &error : errors)
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    if (!built) {
        kw_close(screen, 0);
        return nullptr;
    }
    if (check) {
        std::string message;
        if (screen_source_check(source, screen, &message) != 0) {
            std::fprintf(stderr, "%s: not in printed form: %s\n", path, message.c_str());
            kw_close(screen, 0);
            return nullptr;
        }
    }
    kw_seek(screen, 0, SEEK_SET);
    return screen;
}

bool copy_out(KFILE *from, const char *path)
{
    std::remove(path);
    KFILE *out = kw_disk_open(path, KF_WRITE | KF_CREATE);
    if (!out)
        return false;
    bool ok = kw_copy_file(from, out) == 0;
    kw_close(out, !ok);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<const char *> sources;
    bool check = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else
            sources.push_back(argv[i]);
    }
    if (sources.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char *output = sources.back();
    sources.pop_back();
    screen_source_hooks_install();
    rw_source_install();
    std::size_t length = std::strlen(output);
    bool library = length > 4 && std::strcmp(output + length - 4, ".lib") == 0;
    if (!library && sources.size() != 1) {
        std::fprintf(stderr, "scrc: several sources go into a library (OUTPUT ending in .lib)\n");
        return 2;
    }
    // Every source first, so that one run tells every error; nothing is written unless all
    // of them compiled.
    std::vector<KFILE *> screens;
    bool ok = true;
    for (const char *path : sources) {
        KFILE *screen = compile(path, check);
        ok = ok && screen;
        screens.push_back(screen);
    }
    if (ok && !library) {
        ok = copy_out(screens[0], output);
        if (!ok)
            std::fprintf(stderr, "scrc: cannot write %s\n", output);
    } else if (ok) {
        std::remove(output);
        kw_lib_install();
        LibError error{};
        KLIB *lib = kw_lib_open(output, KF_WRITE | KF_CREATE, &error);
        if (!lib) {
            std::fprintf(stderr, "scrc: cannot create %s (error %d)\n", output, error.code);
            ok = false;
        }
        for (std::size_t i = 0; ok && i < sources.size(); i++) {
            if (kw_lib_put_file(lib, member_name(sources[i]).c_str(), screens[i]) != 0) {
                std::fprintf(stderr, "scrc: cannot store %s in %s\n", sources[i], output);
                ok = false;
            }
        }
        if (lib)
            kw_lib_close(lib);
        if (!ok)
            std::remove(output);
    }
    for (KFILE *screen : screens)
        if (screen)
            kw_close(screen, 0);
    return ok ? 0 : 1;
}
