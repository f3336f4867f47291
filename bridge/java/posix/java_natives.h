// The natives of the runtime's object classes (Application, Screen, Widget, Field, Grid,
// Group), registered with the virtual machine when the bridge starts.
#pragma once

#include <jni.h>

struct JavaNativeRow {
    const char *class_name;
    const JNINativeMethod *methods;
    int count;
};

// The rows in registration order; count receives their number.
const JavaNativeRow *java_object_natives(int *count);
