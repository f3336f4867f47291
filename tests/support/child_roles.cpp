// The registry of child roles and the child's side of the start.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/child_process.h"

namespace test_support {

namespace {
// The table is a function-local static, so it is built on first use. Roles register while other
// files' static objects are initialised, in an order the language leaves open, and a plain global
// map might not be constructed yet.
std::map<std::string, ChildMain> &roles()
{
    static std::map<std::string, ChildMain> table;
    return table;
}
} // namespace

bool register_child_role(const char *name, ChildMain main)
{
    // Registering a name twice keeps the later function.
    roles()[name] = main;
    return true;
}

int run_child_role(int argc, char **argv)
{
    auto found = roles().find(argv[0]);
    if (found == roles().end()) {
        std::fprintf(stderr, "no child role %s\n", argv[0]);
        return 125;
    }
    Channel parent(std::strtoll(argv[1], nullptr, 10), std::strtoll(argv[2], nullptr, 10));
    // argc must be at least 3; with exactly 3 the role gets an empty list.
    std::vector<std::string> arguments(argv + 3, argv + argc);
    return found->second(parent, arguments);
}

} // namespace test_support
