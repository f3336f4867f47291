// A Java virtual machine library that makes no machine: the bridge's tests choose its answers.
// FAKE_JVM_ONLY_11=1 in the environment: it offers JNI 1.1 only, with the default class path
// "fake/default.jar". Creating a machine always fails, after the class path it was given has
// been kept for fake_jvm_class_path.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The argument block a JNI 1.1 machine takes at creation.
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

std::string class_path = "(none)";
char default_path[] = "fake/default.jar";

bool only_11()
{
    const char *value = std::getenv("FAKE_JVM_ONLY_11");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

extern "C" {

JNIEXPORT const char *fake_jvm_class_path() { return class_path.c_str(); }

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void *arguments)
{
    auto *version = static_cast<jint *>(arguments);
    if (*version == 0x00010001) {
        static_cast<InitArgs11 *>(arguments)->classpath = default_path;
        return JNI_OK;
    }
    return only_11() ? JNI_EVERSION : JNI_OK;
}

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM **, jsize, jsize *count)
{
    *count = 0;
    return JNI_OK;
}

#ifndef FAKE_NO_CREATE
JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM **, void **, void *arguments)
{
    auto *version = static_cast<jint *>(arguments);
    class_path = "(none)";
    if (*version == 0x00010001) {
        const char *path = static_cast<InitArgs11 *>(arguments)->classpath;
        class_path = std::string("1.1 ") + (path ? path : "");
    } else {
        auto *args = static_cast<JavaVMInitArgs *>(arguments);
        for (int i = 0; i < args->nOptions; i++)
            if (std::strncmp(args->options[i].optionString, "-Djava.class.path=", 18) == 0)
                class_path = std::string("1.2 ") + (args->options[i].optionString + 18);
    }
    return JNI_ERR;
}
#endif
}
