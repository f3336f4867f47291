// rwdevc: compiles the text source of a report output device's description (one entry a line,
// the form described in report/device/rw_devfile_source.cpp) into a description file (kind 14)
// with the runtime's own container writer, and prints a description file back as source.
//   rwdevc SOURCE OUTPUT
//   rwdevc --print FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "report/device/rw_device.h"
#include "vnt/sm_kfile.h"

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--print") {
        KFILE *file = kw_disk_open(argv[2], 0);
        if (!file) {
            std::fprintf(stderr, "rwdevc: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string text;
        std::string error;
        const int status = rw_devfile_print(file, text, error);
        kw_close(file, 0);
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (status != 0) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: rwdevc SOURCE OUTPUT\n       rwdevc --print FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "rwdevc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(argv[2]);
    KFILE *out = kw_disk_open(argv[2], KF_WRITE | KF_CREATE);
    if (!out) {
        std::fprintf(stderr, "rwdevc: cannot write %s\n", argv[2]);
        return 1;
    }
    std::string error;
    const int status = rw_devfile_compile(source, out, error);
    kw_close(out, status != 0);
    if (status != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
