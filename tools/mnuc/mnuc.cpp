// mnuc: compiles menu sources (text, see manager/menu/menu_source.cpp) into menu files with the
// runtime's own menu file writer.
// Usage: mnuc SOURCE OUTPUT writes one menu file; mnuc --lib LIBRARY SOURCE... adds one member
// per source to an existing library, named after the source without its ".txt". Every file
// written is read back with the runtime's reader before it is kept.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "manager/menu/menu_file.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"

namespace {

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
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0)
        base.erase(base.size() - 4);
    return base;
}

void script_clear(SmMenuScript *script)
{
    while (SmMenu *menu = script->menus) {
        script->menus = menu->next;
        mn_menu_free_plain(menu);
    }
    script->menu_count = 0;
}

// The compiled menu file in memory, read back once; null with a message on failure.
KFILE *compile(const char *path)
{
    std::string text, error;
    if (!read_file(path, text)) {
        std::fprintf(stderr, "mnuc: cannot read %s\n", path);
        return nullptr;
    }
    SmMenuScript script{};
    if (mn_source_build(text, &script, &error) != 0) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        script_clear(&script);
        return nullptr;
    }
    KFILE *file = kw_mem_new();
    bool ok = file && mn_file_write(file, &script) == 0;
    script_clear(&script);
    SmMenuScript check{};
    ok = ok && kw_seek(file, 0, SEEK_SET) == 0 && mn_file_read(file, &check) == 0;
    script_clear(&check);
    if (!ok) {
        std::fprintf(stderr, "mnuc: %s cannot be written as a menu file\n", path);
        if (file)
            kw_close(file, 0);
        return nullptr;
    }
    kw_seek(file, 0, SEEK_SET);
    return file;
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
    if (argc == 3 && std::strcmp(argv[1], "--lib") != 0) {
        KFILE *menu = compile(argv[1]);
        if (!menu)
            return 1;
        bool ok = copy_out(menu, argv[2]);
        kw_close(menu, 0);
        if (!ok)
            std::fprintf(stderr, "mnuc: cannot write %s\n", argv[2]);
        return ok ? 0 : 1;
    }
    if (argc < 4 || std::strcmp(argv[1], "--lib") != 0) {
        std::fprintf(stderr, "usage: mnuc SOURCE OUTPUT | mnuc --lib LIBRARY SOURCE...\n");
        return 2;
    }
    kw_lib_install();
    LibError error{};
    KLIB *lib = kw_lib_open(argv[2], KF_WRITE, &error);
    if (!lib) {
        std::fprintf(stderr, "mnuc: cannot open %s (error %d)\n", argv[2], error.code);
        return 1;
    }
    bool ok = true;
    for (int i = 3; i < argc && ok; i++) {
        KFILE *menu = compile(argv[i]);
        if (!menu) {
            ok = false;
            break;
        }
        if (kw_lib_put_file(lib, member_name(argv[i]).c_str(), menu) != 0) {
            std::fprintf(stderr, "mnuc: cannot store %s in %s\n", argv[i], argv[2]);
            ok = false;
        }
        kw_close(menu, 0);
    }
    kw_lib_close(lib);
    return ok ? 0 : 1;
}
