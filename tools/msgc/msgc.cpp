// msgc: compiles a message-file text source into a message file (file kind 5) with the
// runtime's own writer. Usage: msgc SOURCE OUTPUT. The source form is described at the top of
// foundation/messages/msg_files_write.cpp and of every source in data/msg/.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "vnt/sm_kfile.h"
#include "vnt/sm_messages.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: msgc SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "msgc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(argv[2]);
    KFILE *out = kw_disk_open(argv[2], KF_WRITE | KF_CREATE);
    if (!out) {
        std::fprintf(stderr, "msgc: cannot write %s\n", argv[2]);
        return 1;
    }
    char error[256] = "";
    int status = sm_msg_compile(source.data(), source.size(), out, error, sizeof error);
    kw_close(out, status != 0);
    if (status != 0) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error + 5); // "line N: ..." -> "N: ..."
        return 1;
    }
    return 0;
}
