// The Windows build has no Java bridge: there is no JDK to build it with, so it never starts
// and its hook answers every operation as a bridge that does not run.
#include "vnt/sm_java.h"
#include "vnt/sm_jni.h"

extern "C" int java_bridge_hook(int, void *, void *, void *, long) { return -1; }
extern "C" int sm_java_init(void) { return -1; }
extern "C" int sm_java_end(void) { return 0; }
extern "C" int sm_java_obj_create(const char *, int) { return -1; }
extern "C" const char *sm_java_call(const char *) { return nullptr; }
extern "C" int sm_ejb_obj_create(const char *) { return -1; }
extern "C" const char *sm_ejb_call(const char *) { return nullptr; }
