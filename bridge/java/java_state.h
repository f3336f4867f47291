// The Java bridge's state and the services every part of the bridge uses: the process-wide
// record of the virtual machine, the runtime's loader and factory records, class lookup,
// instance creation, text conversion, exception reports and the bridge's messages.
//
// One virtual machine per process. The bridge either created it (and destroys it at its end)
// or attached the runtime thread to one the program made itself (and then leaves it running).
// Every JNI call uses the environment of the calling thread (java_env), so a native running on
// a Java thread never uses the runtime thread's environment.
#pragma once

#include <jni.h>

#include <initializer_list>
#include <string>

struct JavaLoaderRecord {
    jclass loader_class;          // global reference
    jobject loader;               // global reference to a com.vantorell.jni.Loader
    jmethodID load_class;         // Class loadClass(String, boolean)
    jmethodID set_vtl_loader;     // void setVtlLoader(Loader)
    jmethodID add_path;           // void addPath(String)
};

struct JavaFactoryRecord {
    jclass factory_class;         // global reference
    jobject factory;              // global reference to the class tag factory
};

using JavaGetDefaultArgs = jint (*)(void *arguments);
using JavaGetCreatedVms = jint (*)(JavaVM **vms, jsize size, jsize *count);
using JavaCreateVm = jint (*)(JavaVM **vm, void **env, void *arguments);

struct JavaBridgeState {
    JavaVM *vm;
    JNIEnv *env;                  // the runtime thread's; null while the bridge is not running
    bool vm_created;              // ours to destroy at the end
    bool thread_attached;         // the runtime thread was attached by the bridge
    JavaGetDefaultArgs get_default_args;
    JavaGetCreatedVms get_created_vms;
    JavaCreateVm create_vm;
    JavaLoaderRecord *system_loader;
    JavaLoaderRecord *application_loader;
    JavaFactoryRecord *factory;
    jobject application;          // the application's peer, also the natives' monitor
    jobject wle_server_functions;
    jobject ws_functions;
    jobject com_functions;
    jobject tp_functions;
    int natives_registered;
    bool hook_installed;
};

JavaBridgeState &java_state();
// Whether the bridge runs (an environment is held).
bool java_running();
// The calling thread's environment, null when it has none or no machine is held.
JNIEnv *java_env();

// The application's peer id.
constexpr jint kJavaApplicationId = 0x7fffffff;

// Starts the machine or attaches to it, and makes what the bridge needs; 0 or -1 (then the
// bridge is ended).
int java_start_vm();
// The class path given to a machine the bridge creates (after prefix when not empty); it is put
// into the process environment as CLASSPATH too.
std::string java_class_path(const char *prefix);

// Loader records (kind 1 system, 0 application) and the factory record: 0 or -1.
int java_loader_new(int kind);
int java_factory_new();
// Calls discard on the loader and releases it; the record is the caller's to free.
void java_discard_loader(JavaLoaderRecord *loader);
void java_free_loader(JavaLoaderRecord *&loader);
void java_free_factory();

// Classes (dotted or slashed names) and instances; every failure shows its message.
jclass java_find_class(JavaLoaderRecord *loader, const char *name);
// The same without a message (the caller reports in its own terms).
jclass java_find_class_quiet(JavaLoaderRecord *loader, const char *name);
jobject java_new_object(JavaLoaderRecord *loader, jclass cls, const char *name);
jobject java_new_app_object(JavaLoaderRecord *loader, jclass cls, const char *name);

// Texts: a new Windows-1252 text (sm_fmalloc, the caller frees it) or null for a null string;
// a new local string or null for a null text.
char *java_string_to_c(JNIEnv *env, jstring string);
jstring java_string_from_c(JNIEnv *env, const char *text);

// 0 nothing pending, 1 described (text is the caller's to free), -1 taken without a text.
int java_describe_exception(char **text);
void java_report_exception();

// Shows a bridge message with its arguments put for its "%s" and "%d" in order.
void java_msg(int number, std::initializer_list<std::string> arguments = {});

// Fills the event slot and the engine block's word, and empties the slot again.
void java_bridge_install();
void java_bridge_remove();

// Registration of the natives: the runtime's own tables, then the hand-over of the hook.
int jni_register_natives();
int java_register_class_natives(const char *name, jclass cls, const JNINativeMethod *table, int count);

// The bridge's message numbers.
enum JavaMessage {
    JV_LOAD_DLL = 33228,
    JV_NO_SYMBOL = 33229,
    JV_INIT_JVM = 33230,
    JV_NO_CLASS = 33231,
    JV_NO_METHOD = 33232,
    JV_NO_CTOR = 33233,
    JV_NEW_OBJECT = 33234,
    JV_NO_ASSIGN = 33235,
    JV_NO_OBJECT = 33236,
    JV_NO_TAG = 33237,
    JV_REGISTER = 33238,
    JV_NO_HOOK = 33239,
    // The Java component systems (their details follow the text).
    JV_NOJAVA = 33239,
    JV_NOCLASS = 33240,
    JV_NOMETHOD = 33241,
    JV_EXCEPTION = 33243,
};
