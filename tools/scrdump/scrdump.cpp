// scrdump: prints a screen file, or a screen member of a library, as screen source text (see
// screen/screenfile/screen_source.cpp) with the runtime's own screen reader. Compiling what it
// prints with scrc gives the same screen file.
// Usage: scrdump SCREENFILE, or scrdump LIBRARY MEMBER.
#include <cstdio>
#include <string>

#include "report/source/rw_source.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: scrdump SCREENFILE | scrdump LIBRARY MEMBER\n");
        return 2;
    }
    screen_source_hooks_install();
    rw_source_install();
    KLIB *lib = nullptr;
    KFILE *file = nullptr;
    if (argc == 3) {
        kw_lib_install();
        LibError error{};
        lib = kw_lib_open(argv[1], 0, &error);
        if (!lib) {
            std::fprintf(stderr, "scrdump: cannot open %s (error %d)\n", argv[1], error.code);
            return 1;
        }
        file = kw_lib_open_member(lib, argv[2], 0, -1);
    } else {
        file = kw_disk_open(argv[1], 0);
    }
    if (!file) {
        std::fprintf(stderr, "scrdump: cannot open %s\n", argc == 3 ? argv[2] : argv[1]);
        if (lib)
            kw_lib_close(lib);
        return 1;
    }
    std::string text;
    int result = screen_source_dump(file, &text);
    kw_close(file, 0);
    if (lib)
        kw_lib_close(lib);
    if (result != 0) {
        std::fprintf(stderr, "scrdump: not a readable screen file (%d)\n", result);
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
