// The Windows build has no Java natives yet: registration answers that nothing was registered.
#include "vnt/sm_jni.h"

extern "C" const SmJniNative *tm_java_natives(int *count)
{
    if (count)
        *count = 0;
    return nullptr;
}

extern "C" int tm_java_register(const SmJniRegistration *) { return -1; }
