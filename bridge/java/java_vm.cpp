// The Java bridge's life: sm_java_init loads the virtual machine's library, attaches the runtime
// thread to a machine the program already runs or creates one with the runtime's class path,
// makes the runtime's loader, class tag factory and application peer, registers the natives and
// hands the hook to the managers; sm_java_end releases all of it again.
//
// A machine the bridge attached to belongs to the program that made it: the end detaches the
// runtime thread only when the bridge attached it, and never destroys that machine.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/java/java_objects.h"
#include "bridge/java/java_platform.h"
#include "bridge/java/java_peers.h"
#include "bridge/java/java_state.h"
#include "foundation/hooks/slib_os.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_ini.h"
#include "vnt/sm_install.h"
#include "vnt/sm_java.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_setup.h"
#include "vnt/sm_startup.h"

// The argument block a JNI 1.1 machine takes at creation (current JDK
// headers no longer declare it).
struct JavaInitArgs11 {
    jint version;
    char **properties;
    jint check_source;
    jint native_stack_size;
    jint java_stack_size;
    jint min_heap_size;
    jint max_heap_size;
    jint verify_mode;
    char *classpath;
    void *vfprintf_hook;
    void *exit_hook;
    void *abort_hook;
    jint enable_class_gc;
    jint enable_verbose_gc;
    jint disable_async_gc;
    jint verbose;
    jboolean debugging;
    jint debug_port;
};

namespace {

JavaBridgeState state;
char *class_path_entry; // the CLASSPATH= block the environment holds

void *library_just_loaded(const char *, void *module, int, void *) { return module; }

int java_load_library()
{
    const char *configured = sm_soption_value(SO_JAVALIBRARY);
    std::string name = configured && *configured ? configured : "";
    if (sm_slib_load(name.empty() ? kJavaDefaultLibrary : name.c_str()) != 0) {
        if (!name.empty())
            java_msg(JV_LOAD_DLL, {name});
        return -1;
    }
    if (name.empty())
        name = kJavaDefaultLibrary;
    // The entry points of this library, not of another one loaded before it.
    void *module = sm_slib_each(library_just_loaded, nullptr);
    const char *symbols[] = {"JNI_GetDefaultJavaVMInitArgs", "JNI_GetCreatedJavaVMs", "JNI_CreateJavaVM"};
    void *found[3] = {};
    for (int i = 0; i < 3; i++) {
        found[i] = slib_os_symbol(module, symbols[i]);
        if (!found[i]) {
            java_msg(JV_NO_SYMBOL, {symbols[i], name});
            return -1;
        }
    }
    state.get_default_args = reinterpret_cast<JavaGetDefaultArgs>(found[0]);
    state.get_created_vms = reinterpret_cast<JavaGetCreatedVms>(found[1]);
    state.create_vm = reinterpret_cast<JavaCreateVm>(found[2]);
    return 0;
}

void attach_to_running_vm()
{
    JavaVM *vm = nullptr;
    jsize count = 0;
    if (state.get_created_vms(&vm, 1, &count) != JNI_OK || count != 1 || !vm)
        return;
    JNIEnv *env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_2) == JNI_OK && env) {
        // The program's own thread: it stays attached as the program left it.
        state.vm = vm;
        state.env = env;
        return;
    }
    JavaVMAttachArgs attach{JNI_VERSION_1_2, nullptr, nullptr};
    if (vm->AttachCurrentThread(reinterpret_cast<void **>(&env), &attach) != JNI_OK || !env) {
        env = nullptr;
        if (vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) != JNI_OK)
            env = nullptr;
    }
    if (env) {
        state.vm = vm;
        state.env = env;
        state.thread_attached = true;
    }
}

void create_vm()
{
    union {
        JavaVMInitArgs v12;
        JavaInitArgs11 v11;
        unsigned char bytes[sizeof(JavaInitArgs11) > 72 ? sizeof(JavaInitArgs11) : 72];
    } block;
    std::memset(&block, 0, sizeof block);
    block.v12.version = JNI_VERSION_1_2;
    JavaVM *vm = nullptr;
    JNIEnv *env = nullptr;
    jint result = JNI_ERR;
    if (state.get_default_args(&block) == JNI_OK && block.v12.version >= JNI_VERSION_1_2) {
        std::string path = java_class_path("");
        std::string option = "-Djava.class.path=" + path;
        // -Xrs: the runtime keeps its own handlers of the signals that end it, which give the
        // terminal back.
        JavaVMOption options[2];
        options[0].optionString = const_cast<char *>("-Xrs");
        options[0].extraInfo = nullptr;
        options[1].optionString = option.data();
        options[1].extraInfo = nullptr;
        JavaVMInitArgs arguments{};
        arguments.version = JNI_VERSION_1_2;
        arguments.nOptions = path.empty() ? 1 : 2;
        arguments.options = options;
        arguments.ignoreUnrecognized = JNI_TRUE;
        result = state.create_vm(&vm, reinterpret_cast<void **>(&env), &arguments);
    } else {
        std::memset(&block, 0, sizeof block);
        block.v11.version = 0x00010001;
        if (state.get_default_args(&block) == JNI_OK) {
            std::string path = java_class_path(block.v11.classpath ? block.v11.classpath : "");
            // The block keeps the text only for the call; the environment's copy outlives it.
            block.v11.classpath = path.data();
            result = state.create_vm(&vm, reinterpret_cast<void **>(&env), &block);
        }
    }
    if (result == JNI_OK && vm && env) {
        state.vm = vm;
        state.env = env;
        state.vm_created = true;
    }
}

} // namespace

JavaBridgeState &java_state() { return state; }

bool java_running() { return state.env != nullptr; }

JNIEnv *java_env()
{
    JNIEnv *env = nullptr;
    if (!state.vm || state.vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_2) != JNI_OK)
        return nullptr;
    return env;
}

std::string java_class_path(const char *prefix)
{
    std::string path = prefix ? prefix : "";
    char value[2048] = "";
    const char *ini = sm_ini_file_name();
    if (ini && *ini)
        sm_ini_get_string(ini, "Environment", "CLASSPATH", "", value, sizeof value);
    std::string found = value;
    if (found.empty()) {
        const char *environment = std::getenv("CLASSPATH");
        found = environment ? environment : "";
    }
    if (!found.empty()) {
        if (!path.empty())
            path += kJavaPathSeparator;
        path += found;
    }
    if (!path.empty())
        path += kJavaPathSeparator;
    path += std::string(sm_smbase()) + kJavaArchive;
    // Paths written for the other platform work here too.
    java_class_path_host(path);
    std::string entry = "CLASSPATH=" + path;
    if (char *block = static_cast<char *>(std::malloc(entry.size() + 1))) {
        std::memcpy(block, entry.c_str(), entry.size() + 1);
        if (putenv(block) == 0) {
            std::free(class_path_entry);
            class_path_entry = block;
        } else {
            std::free(block);
        }
    }
    return path;
}

int java_start_vm()
{
    if (!state.env)
        attach_to_running_vm();
    if (!state.env)
        create_vm();
    if (!state.env) {
        java_msg(JV_INIT_JVM);
        sm_java_end();
        return -1;
    }
    if (!state.system_loader && java_loader_new(1) != 0) {
        sm_java_end();
        return -1;
    }
    if (!state.factory && java_factory_new() != 0) {
        sm_java_end();
        return -1;
    }
    if (state.system_loader)
        state.env->CallVoidMethod(state.system_loader->loader, state.system_loader->set_vtl_loader,
                                  state.application_loader ? state.application_loader->loader : nullptr);
    if (!state.application) {
        // A reference of the bridge's own: the application record's extension keeps its own.
        jobject peer = java_peer_of_id(kJavaApplicationId);
        state.application = peer ? state.env->NewGlobalRef(peer) : nullptr;
        if (!state.application) {
            sm_java_end();
            return -1;
        }
    }
    // The runtime's own natives once per process; the hand-over to the managers on every start,
    // as an end took the hook from them.
    if (jni_register_natives() != 0) {
        sm_java_end();
        return -1;
    }
    return 0;
}

extern "C" int sm_java_init(void)
{
    if (sm_option(JAVA_USE, SM_OPTION_QUERY) == JAVA_NOT_USED)
        return -1;
    if (state.hook_installed)
        return 0;
    if (java_load_library() != 0)
        return -1;
    state.hook_installed = true;
    java_bridge_install();
    // The component systems before the machine: a script that names them after a failed start
    // hears that Java does not run, not that the system is unknown.
    java_objects_register();
    return java_start_vm();
}

extern "C" int sm_java_end(void)
{
    if (state.env) {
        JNIEnv *env = state.env;
        for (jobject *slot : {&state.application, &state.wle_server_functions, &state.ws_functions,
                              &state.com_functions, &state.tp_functions}) {
            if (*slot)
                env->DeleteGlobalRef(*slot);
            *slot = nullptr;
        }
        java_objects_forget_classes(env);
        java_free_loader(state.application_loader);
        java_free_factory();
        java_free_loader(state.system_loader);
        state.env = nullptr;
    }
    if (state.vm) {
        if (state.vm_created)
            state.vm->DestroyJavaVM();
        else if (state.thread_attached)
            state.vm->DetachCurrentThread();
        state.vm = nullptr;
        state.vm_created = false;
        state.thread_attached = false;
    }
    if (state.hook_installed)
        java_bridge_remove();
    state.hook_installed = false;
    return 0;
}
