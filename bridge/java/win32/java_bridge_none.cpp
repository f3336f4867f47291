// The Windows build has no Java bridge yet: nothing converts and nothing registers.
#include "vnt/sm_jni.h"

extern "C" int java_bridge_hook(int, void *, void *, void *, long) { return -1; }
extern "C" int jni_register_natives(void *, void *) { return -1; }
