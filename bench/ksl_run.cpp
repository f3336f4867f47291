// Runs one KSL benchmark program: makes the module of a .ksl file public, calls its "main" a
// number of times and prints the result and the best time of one run in seconds. The
// comparison script (bench/ksl_compare.sh) times Lua and Tcl doing the same work beside it.
// A program whose name begins with "form" runs over the fields of an order form built in
// memory (the current screen), as a screen's procedure does. With VNT_BENCH_NO_PURE set, the
// number-only engine is off and every procedure runs on the general path.
//   vnt_kslrun FILE.ksl [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ksl/slots/ksl_pure.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

std::string module_dir;

const char *setting(int which) { return which == SM_OS_PATH ? module_dir.c_str() : nullptr; }

// The order form: a dozen input fields with their values, the result fields, and a due date
// field that shows a day number as a date.
SmScreen *order_form()
{
    const struct Field {
        const char *name;
        const char *value;
        int length;
    } fields[] = {
        {"qty1", "3", 6},        {"qty2", "12", 6},        {"qty3", "1", 6},
        {"qty4", "7", 6},        {"price1", "4.25", 10},   {"price2", "0.80", 10},
        {"price3", "129.00", 10}, {"price4", "2.15", 10},  {"discount", "5", 4},
        {"taxrate", "8.25", 6},  {"customer", "Harbour Clinic", 30}, {"invoiced", "12/25/2024", 10},
        {"terms", "30", 4},      {"subtotal", "", 12},     {"tax", "", 12},
        {"total", "", 12},       {"label", "", 40},        {"due", "", 10},
    };
    const int count = static_cast<int>(sizeof fields / sizeof fields[0]);
    SmScreen *screen = screen_new("order", 24, 80);
    if (!screen || screen_elements_reserve(screen, count) != 0)
        return nullptr;
    for (int i = 0; i < count; i++) {
        SmWidget *widget = widget_new(screen, i + 1, 1, i + 1, 2, 1, 0, fields[i].length, 0);
        if (!widget || edit_set_str(widget, 1, fields[i].name) != 0)
            return nullptr;
        if (std::string(fields[i].name) == "due") {
            // the date edit: two bytes of flags, then the format
            static const char edit[] = "\0\0n%0m/%0d/%4y";
            if (edit_set(widget, 45, edit, static_cast<int>(sizeof edit - 1)) != 0)
                return nullptr;
        }
        if (screen_putfield_by_name(screen, fields[i].name, 1, fields[i].value) != 0)
            return nullptr;
    }
    screen_build_name_index(screen); // as the screen loader leaves a screen read from its file
    return screen;
}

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
    if (std::getenv("VNT_BENCH_NO_PURE"))
        ksl_pure_enable(false);
    SmScreen *form = nullptr;
    if (name.compare(0, 4, "form") == 0) {
        form = order_form();
        if (!form) {
            std::fprintf(stderr, "%s: the order form cannot be built\n", file.c_str());
            return 1;
        }
        sm_cur_screen = form;
    }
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
    if (form && std::getenv("VNT_BENCH_SHOW")) {
        // what the procedure wrote, for checking it against the Lua and Tcl versions
        for (const char *field : {"subtotal", "tax", "total", "label", "due"}) {
            char text[256] = {};
            screen_getfield_by_name(text, form, field, 1);
            std::printf("%s=%s\n", field, text);
        }
    }
    sm_kslunload(name.c_str());
    if (form) {
        sm_cur_screen = nullptr;
        screen_free(form);
    }
    return 0;
}
