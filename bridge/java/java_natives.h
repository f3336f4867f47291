// The natives of the runtime's object classes (Application, Screen, Widget, Field, Grid,
// Group) and of CFunctions, registered with the virtual machine when the bridge starts.
#pragma once

#include <jni.h>

struct JavaNativeRow {
    const char *class_name;
    const JNINativeMethod *methods;
    int count;
};

// The rows in registration order; count receives their number.
const JavaNativeRow *java_object_natives(int *count);
// The rows of com.vantorell.jni.CFunctions (made from bridge/java/cfunctions.txt): the first
// names the class, the others (class name null) register into it as well.
const JavaNativeRow *java_cfunction_rows(int *count);
