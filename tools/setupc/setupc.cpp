// setupc: compiles a setup-file text source into a setup file (file kind 9) with the runtime's
// own writer. Usage: setupc SOURCE OUTPUT. The source form is described at the top of every
// source in data/setup/ and beside sm_setup_compile in foundation/setup/setup_file.cpp.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "vnt/sm_kfile.h"
#include "vnt/sm_setup.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: setupc SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "setupc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(argv[2]);
    KFILE *out = kw_disk_open(argv[2], KF_WRITE | KF_CREATE);
    if (!out) {
        std::fprintf(stderr, "setupc: cannot write %s\n", argv[2]);
        return 1;
    }
    char error[256] = "";
    int status = sm_setup_compile(source.data(), source.size(), out, error, sizeof error);
    kw_close(out, status != 0);
    if (status != 0) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error + 5);
        return 1;
    }
    return 0;
}
