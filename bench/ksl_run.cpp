// Runs one KSL benchmark program: makes the module of a .ksl file public, calls its "main" a
// number of times and prints the result and the best time of one run in seconds. The
// comparison script (bench/ksl_compare.sh) times Lua and Tcl doing the same work beside it.
//   vnt_kslrun FILE.ksl [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

std::string module_dir;

const char *setting(int which) { return which == SM_OS_PATH ? module_dir.c_str() : nullptr; }

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.ksl [RUNS]\n", argv[0]);
        return 2;
    }
    std::string file = argv[1];
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::size_t slash = file.find_last_of('/');
    module_dir = slash == std::string::npos ? "." : file.substr(0, slash);
    std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ksl") == 0)
        name.resize(name.size() - 4);
    sm_msgread("SM", 8, MSG_FILENAME, VNT_BENCH_MESSAGES);
    sm_os_setting_hook(setting);
    if (sm_kslpublic(name.c_str()) != 0) {
        std::fprintf(stderr, "%s: the module does not load\n", file.c_str());
        return 1;
    }
    double best = 1e30;
    int result = 0;
    for (int i = 0; i < (runs < 1 ? 1 : runs); i++) {
        auto start = std::chrono::steady_clock::now();
        result = sm_kslcall("main");
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best)
            best = took.count();
    }
    std::printf("%d %.6f\n", result, best);
    sm_kslunload(name.c_str());
    return 0;
}
