// termc: compiles the text source of a key file or a video file into the binary file with the
// runtime's own writers. Usage: termc SOURCE OUTPUT; an OUTPUT ending in ".key" is a key file
// (kind 7), one ending in ".vid" a video file (kind 8). The source forms are described in
// manager/term_file_write.h and at the top of every source in data/term/.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "manager/term/term_file_write.h"
#include "vnt/sm_kfile.h"

namespace {

bool ends_with(const std::string &text, const char *end)
{
    size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: termc SOURCE OUTPUT.key|OUTPUT.vid\n");
        return 2;
    }
    std::string output = argv[2];
    bool keys = ends_with(output, ".key");
    if (!keys && !ends_with(output, ".vid")) {
        std::fprintf(stderr, "termc: %s: the output ends in .key or .vid\n", argv[2]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "termc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(argv[2]);
    KFILE *out = kw_disk_open(argv[2], KF_WRITE | KF_CREATE);
    if (!out) {
        std::fprintf(stderr, "termc: cannot write %s\n", argv[2]);
        return 1;
    }
    char error[256] = "";
    int status = keys ? sm_keyfile_compile(source.data(), source.size(), out, error, sizeof error)
                      : sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    kw_close(out, status != 0);
    if (status != 0) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error + 5); // "line N: ..." -> "N: ..."
        return 1;
    }
    return 0;
}
