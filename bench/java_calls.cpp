// The cost of one call across the Java bridge, both ways, in one Java virtual machine:
//   - Java to the runtime: a loop in Java of 10^6 calls of CFunctions.sm_n_putfield and
//     CFunctions.sm_n_fptr (half each) on a field of a form built in memory;
//   - the runtime to Java: a KSL procedure making 10^4 sm_obj_call appends to a Java
//     StringBuilder (component system 8), each returned builder's id deleted again.
// Prints the time per call of each, the best of three runs. Run on demand (bench/java_calls.sh).
//   vnt_java_bench [CALLS]
#include <jni.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "property/core/pr_shared.h"
#include "screen/field/field_text.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_install.h"
#include "vnt/sm_java.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

namespace {

// Empty until main has finished the Java rounds. setting() hands out a pointer into this string,
// so it has to be filled before the hook is installed and left alone afterwards.
std::string module_dir;

const char *setting(int which) { return which == SM_OS_PATH ? module_dir.c_str() : nullptr; }

// Builds the form in memory with one widget named "note", the name main passes to the Java loop.
// Null comes back if any step fails.
SmScreen *one_field_form()
{
    SmScreen *screen = screen_new("bench", 24, 80);
    if (!screen || screen_elements_reserve(screen, 1) != 0)
        return nullptr;
    SmWidget *widget = widget_new(screen, 1, 1, 1, 2, 1, 0, 20, 0);
    if (!widget || edit_set_str(widget, 1, "note") != 0)
        return nullptr;
    // Indexed last, once the widget carries its name.
    screen_build_name_index(screen);
    return screen;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    int calls = argc > 1 ? std::atoi(argv[1]) : 1000000;
    sm_msgread("SM", 8, MSG_FILENAME, VNT_BENCH_MESSAGES);
    pr_builtin_install();
    sm_install_lib_functions();
    SmScreen *form = one_field_form();
    if (!form) {
        std::fprintf(stderr, "the form cannot be built\n");
        return 1;
    }
    // The Java loop is given only a field name, so the form has to be the current screen before
    // the first round.
    sm_cur_screen = form;

    // Kept in a variable because options[0] points into its buffer, which must outlive
    // JNI_CreateJavaVM.
    std::string class_path = "-Djava.class.path=" VNT_BENCH_CLASS_PATH;
    JavaVMOption options[2];
    options[0].optionString = class_path.data();
    // -Xrs reduces the virtual machine's own use of operating system signals.
    options[1].optionString = const_cast<char *>("-Xrs");
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    JavaVM *vm = nullptr;
    JNIEnv *env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void **>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "no Java virtual machine\n");
        return 1;
    }
    sm_soption(SO_JAVALIBRARY, VNT_BENCH_JVM_LIBRARY);
    if (sm_java_init() != 0) {
        std::fprintf(stderr, "the Java bridge did not start\n");
        return 1;
    }
    jclass loop = env->FindClass("JavaCallLoop");
    // The signature asks for a static method taking a String and an int and returning an int. A
    // class that was not found skips the lookup, so one test of run covers both failures.
    jmethodID run = loop ? env->GetStaticMethodID(loop, "run", "(Ljava/lang/String;I)I") : nullptr;
    if (!run) {
        std::fprintf(stderr, "JavaCallLoop is missing\n");
        return 1;
    }
    jstring field = env->NewStringUTF("note");
    // Larger than any real round, so the first round always replaces it.
    double best = 1e30;
    for (int round = 0; round < 3; round++) {
        auto start = std::chrono::steady_clock::now();
        int made = env->CallStaticIntMethod(loop, run, field, calls);
        double took = seconds_since(start);
        // The calls come in pairs, so an odd count is rounded down: 7 gives 7 / 2 * 2 = 6. Any
        // other count ends the run before a figure is printed.
        if (made != calls / 2 * 2) {
            std::fprintf(stderr, "the Java loop made %d calls\n", made);
            return 1;
        }
        best = took < best ? took : best;
    }
    // Seconds over calls, scaled to nanoseconds: a best round of 0.05 s for 1,000,000 calls prints
    // 50.
    std::printf("Java to the runtime (sm_n_putfield, sm_n_fptr): %d calls, %.0f ns a call\n", calls / 2 * 2,
                best / (calls / 2 * 2) * 1e9);

    // The KSL side: a module in a folder of its own.
    module_dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    // The stream is a temporary, destroyed at the end of this statement, so the module is flushed
    // and closed before sm_kslpublic looks for it.
    std::ofstream(module_dir + "/vntjavabench") << "proc main\n"
                                                   "vars id i r\n"
                                                   "@app()->current_component_system = 8\n"
                                                   "id = sm_obj_create(\"java.lang.StringBuilder\")\n"
                                                   "for i = 1 while i <= 10000\n"
                                                   "{\n"
                                                   "r = sm_obj_call(id, \"append\", \"x\")\n"
                                                   "call sm_obj_delete_id(r)\n"
                                                   "}\n"
                                                   "r = sm_obj_call(id, \"length\")\n"
                                                   "call sm_obj_delete_id(id)\n"
                                                   "return r\n";
    // Installed once module_dir is set: the module is loaded by bare name, and this supplies its
    // folder as the path.
    sm_os_setting_hook(setting);
    if (sm_kslpublic("vntjavabench") != 0) {
        std::fprintf(stderr, "the KSL module does not load\n");
        return 1;
    }
    best = 1e30;
    for (int round = 0; round < 3; round++) {
        auto start = std::chrono::steady_clock::now();
        int length = sm_kslcall("main");
        double took = seconds_since(start);
        // Each run of main creates its own builder, so the length is 10000 in every round and does
        // not grow to 20000 in the second.
        if (length != 10000) {
            std::fprintf(stderr, "the builder holds %d characters\n", length);
            return 1;
        }
        best = took < best ? took : best;
    }
    // The round also holds the builder's creation, the length call and the final delete, spread
    // over the 10000 appends: 0.02 s prints 2000 ns.
    std::printf("KSL to Java (sm_obj_call append, with its id deleted): 10000 calls, %.0f ns a call\n",
                best / 10000 * 1e9);
    std::remove((module_dir + "/vntjavabench").c_str());
    sm_java_end();
    return 0;
}
