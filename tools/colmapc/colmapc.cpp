// colmapc: compiles the text source of a colour map into the colour-map file (kind 15) with
// the runtime's own writer. Usage: colmapc SOURCE OUTPUT. The source form is described in
// manager/colour_map_file.h and at the top of data/colour/vntcolor.txt.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "manager/display/colour_map_file.h"
#include "vnt/sm_kfile.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: colmapc SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "colmapc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(argv[2]);
    KFILE *out = kw_disk_open(argv[2], KF_WRITE | KF_CREATE);
    if (!out) {
        std::fprintf(stderr, "colmapc: cannot write %s\n", argv[2]);
        return 1;
    }
    std::string error;
    int status = sm_colormap_compile(source, out, error);
    kw_close(out, status != 0);
    if (status != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
