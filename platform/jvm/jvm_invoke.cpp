// The stand-in machine's invocation interface: the three entry points a program looks up in a
// virtual machine's library (JNI_GetDefaultJavaVMInitArgs, JNI_GetCreatedJavaVMs,
// JNI_CreateJavaVM), the machine's own functions (destroy, attach, detach, the environment of a
// thread) and the controls the tests use (vntjvm.h).
//
// One machine per process, as in a real one; unlike a real one it can be created again after it
// was destroyed, with the classes (and their natives) it had. Built without JNI_CreateJavaVM
// (VNTJVM_NO_CREATE) it is a library that lacks an entry point.
#include <cstring>
#include <mutex>
#include <string>

#include "platform/jvm/jvm_model.h"
#include "platform/jvm/vntjvm.h"

using namespace standin;

namespace {

// The argument block of a JNI 1.1 machine (current JDK headers no longer declare it).
struct InitArgs11 {
    jint version;
    char **properties;
    jint check_source, native_stack_size, java_stack_size, min_heap_size, max_heap_size, verify_mode;
    char *classpath;
    void *vfprintf_hook, *exit_hook, *abort_hook;
    jint enable_class_gc, enable_verbose_gc, disable_async_gc, verbose;
    jboolean debugging;
    jint debug_port;
};

constexpr jint kVersion11 = 0x00010001;

std::mutex machine_lock;
bool alive = false;
bool only_11 = false;
bool refuse = false;
std::string given_class_path = "(none)";
char default_class_path[] = "standin\\default.jar";

bool version_known(jint version)
{
    switch (version) {
    case kVersion11:
    case JNI_VERSION_1_2:
    case JNI_VERSION_1_4:
    case JNI_VERSION_1_6:
    case JNI_VERSION_1_8:
        return true;
    default:
        return false;
    }
}

jint JNICALL destroy_vm(JavaVM *)
{
    std::lock_guard<std::mutex> guard(machine_lock);
    if (!alive)
        return JNI_ERR;
    alive = false;
    attach_thread(false);
    return JNI_OK;
}

jint JNICALL attach_current_thread(JavaVM *, void **env, void *)
{
    std::lock_guard<std::mutex> guard(machine_lock);
    if (!alive || !env)
        return JNI_ERR;
    attach_thread(true);
    *env = thread_env();
    return JNI_OK;
}

jint JNICALL detach_current_thread(JavaVM *)
{
    attach_thread(false);
    return JNI_OK;
}

jint JNICALL get_env(JavaVM *, void **env, jint version)
{
    std::lock_guard<std::mutex> guard(machine_lock);
    *env = nullptr;
    if (!alive || !thread_attached())
        return JNI_EDETACHED;
    if (!version_known(version))
        return JNI_EVERSION;
    *env = thread_env();
    return JNI_OK;
}

const JNIInvokeInterface_ invoke_functions = {
    nullptr, nullptr, nullptr, destroy_vm, attach_current_thread, detach_current_thread, get_env,
    attach_current_thread,
};

JavaVM machine{&invoke_functions};

// Keeps a control's answer text until its next call.
const char *kept(std::string &slot, std::string text)
{
    slot = std::move(text);
    return slot.c_str();
}

} // namespace

JavaVM *standin_machine() { return &machine; }

extern "C" {

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void *arguments)
{
    auto *version = static_cast<jint *>(arguments);
    if (!version)
        return JNI_ERR;
    if (*version == kVersion11) {
        static_cast<InitArgs11 *>(arguments)->classpath = default_class_path;
        return JNI_OK;
    }
    return only_11 || !version_known(*version) ? JNI_EVERSION : JNI_OK;
}

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM **machines, jsize size, jsize *count)
{
    std::lock_guard<std::mutex> guard(machine_lock);
    if (count)
        *count = alive ? 1 : 0;
    if (alive && machines && size > 0)
        machines[0] = &machine;
    return JNI_OK;
}

#ifndef VNTJVM_NO_CREATE
JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM **made, void **env, void *arguments)
{
    define_classes();
    std::lock_guard<std::mutex> guard(machine_lock);
    const jint version = arguments ? *static_cast<jint *>(arguments) : 0;
    std::string class_path;
    if (version == kVersion11) {
        const char *path = static_cast<InitArgs11 *>(arguments)->classpath;
        class_path = path ? path : "";
        given_class_path = "1.1 " + class_path;
    } else if (version_known(version) && !only_11) {
        auto *args = static_cast<JavaVMInitArgs *>(arguments);
        given_class_path = "1.2 ";
        for (jint i = 0; i < args->nOptions; i++) {
            const char *option = args->options[i].optionString;
            if (option && std::strncmp(option, "-Djava.class.path=", 18) == 0) {
                class_path = option + 18;
                given_class_path = "1.2 " + class_path;
            }
        }
    } else {
        return JNI_EVERSION;
    }
    if (refuse)
        return JNI_ERR;
    if (alive)
        return JNI_EEXIST;
    set_class_path(class_path);
    alive = true;
    attach_thread(true);
    *made = &machine;
    *env = thread_env();
    return JNI_OK;
}
#endif

JNIEXPORT const char *vntjvm_class_path(void)
{
    std::lock_guard<std::mutex> guard(machine_lock);
    static std::string text;
    return kept(text, given_class_path);
}

JNIEXPORT void vntjvm_set_mode(int only_jni_11, int refuse_creation)
{
    std::lock_guard<std::mutex> guard(machine_lock);
    only_11 = only_jni_11 != 0;
    refuse = refuse_creation != 0;
}

JNIEXPORT int vntjvm_natives(const char *class_name)
{
    define_classes();
    std::string name = class_name ? class_name : "";
    for (char &c : name)
        if (c == '.')
            c = '/';
    Class *cls = class_named(name);
    return cls ? natives_of(cls) : -1;
}

JNIEXPORT int vntjvm_global_refs(void) { return global_refs(); }

JNIEXPORT int vntjvm_monitors_held(void) { return monitors_held(); }

JNIEXPORT int vntjvm_machines_alive(void)
{
    std::lock_guard<std::mutex> guard(machine_lock);
    return alive ? 1 : 0;
}

JNIEXPORT const char *vntjvm_take_calls(void)
{
    static std::string text;
    return kept(text, take_calls());
}

JNIEXPORT const char *vntjvm_take_misuse(void)
{
    static std::string text;
    return kept(text, take_misuse());
}

JNIEXPORT void vntjvm_handler_answer(int answer, const char *throw_message)
{
    set_handler_answer(answer, throw_message);
}

} // extern "C"
