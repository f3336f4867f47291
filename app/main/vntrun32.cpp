// vntrun32: the Vellumcast forms runtime.
#include <cstdio>
#include <cstring>

#include "vnt/version.h"

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("vntrun32 %s\n", VNT_VERSION_TEXT);
            return 0;
        }
    }
    std::fprintf(stderr, "vntrun32 %s: the runtime cannot start yet (no display path)\n",
                 VNT_VERSION_TEXT);
    return 2;
}
