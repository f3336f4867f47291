// The Java virtual machine of the bridge's tests: made once per process by the test program
// itself (a process can make only one), with the runtime's archive and the tests' Java classes
// on its class path; the bridge then starts by joining it.
#pragma once

#include <jni.h>

#include <string>

#include "vnt/sm_java.h"
#include "vnt/sm_setup.h"

namespace java_test {

inline JNIEnv *java()
{
    static JavaVM *vm = nullptr;
    static JNIEnv *env = nullptr;
    if (!vm) {
        std::string class_path = "-Djava.class.path=" VNT_JAVA_CLASS_PATH;
        JavaVMOption options[2];
        options[0].optionString = class_path.data();
        options[1].optionString = const_cast<char *>("-Xrs"); // the test program keeps its signals
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void **>(&env), &args) != JNI_OK)
            return nullptr;
    }
    return env;
}

// Starts the bridge on the test program's machine: sm_java_init's answer.
inline int start_bridge()
{
    if (!java())
        return -1;
    sm_soption(SO_JAVALIBRARY, VNT_JVM_LIBRARY);
    return sm_java_init();
}

} // namespace java_test
