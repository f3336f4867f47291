// The services every part of the Java bridge uses: the runtime's loader and factory records,
// class lookup, instance creation, text conversion, exception reports, messages and the
// registration of natives.
//
// Texts cross as Windows-1252 on the runtime's side (the hook's conversion): a character the
// code page lacks arrives as '?', never as the low byte of its code.
#include <cstring>
#include <string>
#include <vector>

#include "bridge/java/java_peers.h"
#include "bridge/java/java_state.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_setup.h"

namespace {

// Builds and tears down the loader and factory records in the shared bridge state, and wraps the
// JNI calls the rest of the bridge needs, turning their failures into messages. Lookups go through
// a loader record or, without one, through FindClass, and give local references; object creation
// builds on them and gives global ones. The factory is looked up through the system loader and
// built with the application peer, so both are set up before it. Text conversion goes through
// java_hook, which itself comes back here to report a pending exception.
constexpr const char *kLoaderClass = "com.vantorell.jni.Loader";
constexpr const char *kFactoryInterface = "com.vantorell.jni.FactoryInterface";
constexpr const char *kDefaultFactory = "com.vantorell.jni.ClassTagFactory";
constexpr int kLoaderHookCode = 35;

// Gives the form that loadClass and the messages use: "com/vantorell/jni/Loader" becomes
// "com.vantorell.jni.Loader". A null name becomes the empty text.
std::string dotted(const char *name)
{
    std::string text = name ? name : "";
    for (char &c : text)
        if (c == '/')
            c = '.';
    return text;
}

// Nulls the caller's own pointer, even without an environment, so a second call does nothing.
void delete_global(JNIEnv *env, jobject &object)
{
    if (object && env)
        env->DeleteGlobalRef(object);
    object = nullptr;
}

// Shared by both public creators. A class passed in is borrowed and name then serves only the
// messages; with a null class the name is looked up and that local reference dropped before
// returning. The result is a global reference the caller must delete, or null after a message.
jobject new_instance(JavaLoaderRecord *loader, jclass cls, const char *name, bool with_application)
{
    JNIEnv *env = java_env();
    if (!env)
        return nullptr;
    jclass found = nullptr;
    if (!cls) {
        found = java_find_class(loader, name);
        if (!found)
            return nullptr;
        cls = found;
    }
    const char *signature = with_application ? "(Lcom/vantorell/jni/ApplicationInterface;)V" : "()V";
    jobject result = nullptr;
    jmethodID constructor = env->GetMethodID(cls, "<init>", signature);
    if (!constructor) {
        // GetMethodID leaves a NoSuchMethodError pending, and further JNI calls are not allowed
        // until it is cleared.
        env->ExceptionClear();
        java_msg(JV_NO_CTOR, {with_application ? "...(com.vantorell.jni.ApplicationInterface)" : "...()",
                              dotted(name)});
    } else {
        jobject local = with_application
                            ? env->NewObject(cls, constructor, java_state().application)
                            : env->NewObject(cls, constructor);
        if (!local) {
            // The constructor's own exception is shown and cleared first, then the message naming
            // the class.
            java_report_exception();
            java_msg(JV_NEW_OBJECT, {dotted(name)});
        } else {
            // A local reference would die when the native call returns; the records keep their
            // objects far longer.
            result = env->NewGlobalRef(local);
            env->DeleteLocalRef(local);
        }
    }
    if (found)
        env->DeleteLocalRef(found);
    return result;
}

} // namespace

// Accepts dotted or slashed names and returns a local reference the caller deletes. Failure is a
// plain null without a message, for callers to whom a missing class may be no error.
jclass java_find_class_quiet(JavaLoaderRecord *loader, const char *name)
{
    JNIEnv *env = java_env();
    if (!env || !name)
        return nullptr;
    jclass cls = nullptr;
    // A record whose loader was discarded has a null loader and falls back to FindClass, just as a
    // null record does.
    if (loader && loader->loader) {
        jstring text = env->NewStringUTF(dotted(name).c_str());
        if (text) {
            cls = static_cast<jclass>(env->CallObjectMethod(loader->loader, loader->load_class, text, JNI_TRUE));
            env->DeleteLocalRef(text);
        }
    } else {
        // FindClass wants slashes where loadClass wants dots, so the name is converted the
        // opposite way here.
        std::string path = name;
        for (char &c : path)
            if (c == '.')
                c = '/';
        cls = env->FindClass(path.c_str());
    }
    if (env->ExceptionCheck()) {
        // ClassNotFoundException or NoClassDefFoundError: the caller's message says it.
        env->ExceptionClear();
        if (cls)
            env->DeleteLocalRef(cls);
        cls = nullptr;
    }
    return cls;
}

jclass java_find_class(JavaLoaderRecord *loader, const char *name)
{
    if (!java_env() || !name)
        return nullptr;
    jclass cls = java_find_class_quiet(loader, name);
    if (!cls)
        java_msg(JV_NO_CLASS, {dotted(name)});
    return cls;
}

jobject java_new_object(JavaLoaderRecord *loader, jclass cls, const char *name)
{
    return new_instance(loader, cls, name, false);
}

jobject java_new_app_object(JavaLoaderRecord *loader, jclass cls, const char *name)
{
    return new_instance(loader, cls, name, true);
}

// A nonzero kind makes the system loader, zero the application loader. The record enters the
// bridge state only once it is complete, so a failure leaves the state as it was.
int java_loader_new(int kind)
{
    JNIEnv *env = java_env();
    auto *record = static_cast<JavaLoaderRecord *>(sm_alloc_or_msg(sizeof(JavaLoaderRecord)));
    if (!record || !env) {
        sm_ffree(record);
        return -1;
    }
    // The fail path below reads both references, so they must be null before anything can go
    // wrong.
    std::memset(record, 0, sizeof *record);
    auto fail = [&]() {
        delete_global(env, record->loader);
        if (record->loader_class)
            env->DeleteGlobalRef(record->loader_class);
        sm_ffree(record);
        return -1;
    };
    // No loader record is passed, since this class is what makes loaders and has to come from
    // FindClass.
    jclass cls = java_find_class(nullptr, kLoaderClass);
    if (!cls)
        return fail();
    // The global reference also keeps the class from being unloaded, which would invalidate the
    // method ids stored next.
    record->loader_class = static_cast<jclass>(env->NewGlobalRef(cls));
    env->DeleteLocalRef(cls);
    struct Method {
        jmethodID *slot;
        const char *name, *signature, *declaration;
    } methods[] = {
        {&record->load_class, "loadClass", "(Ljava/lang/String;Z)Ljava/lang/Class;", "Class loadClass(String, boolean)"},
        {&record->set_vtl_loader, "setVtlLoader", "(Lcom/vantorell/jni/Loader;)V",
         "void setVtlLoader(com.vantorell.jni.Loader)"},
        {&record->add_path, "addPath", "(Ljava/lang/String;)V", "void addPath(String)"},
    };
    for (const Method &method : methods) {
        *method.slot = env->GetMethodID(record->loader_class, method.name, method.signature);
        if (!*method.slot) {
            env->ExceptionClear();
            java_msg(JV_NO_METHOD, {method.declaration, kLoaderClass});
            return fail();
        }
    }
    record->loader = java_new_object(nullptr, record->loader_class, kLoaderClass);
    if (!record->loader)
        return fail();
    if (SmMiddlewareHook hook = sm_get_middleware_hook()) {
        // The middleware hook may claim the finished record: below zero fails and frees it, above
        // zero leaves it with the hook and the bridge state untouched, and zero lets the bridge
        // store it.
        int answer = hook(kLoaderHookCode, kind, record);
        if (answer < 0)
            return fail();
        if (answer > 0)
            return 0; // the hook took the record
    }
    (kind ? java_state().system_loader : java_state().application_loader) = record;
    return 0;
}

// Lets the Java loader clean up, then drops both references. The record itself stays allocated,
// and a second call finds nothing left to do.
void java_discard_loader(JavaLoaderRecord *loader)
{
    JNIEnv *env = java_env();
    if (!loader || !env)
        return;
    if (loader->loader) {
        jclass cls = env->GetObjectClass(loader->loader);
        jmethodID discard = cls ? env->GetMethodID(cls, "discard", "()V") : nullptr;
        if (discard)
            env->CallVoidMethod(loader->loader, discard);
        // Covers both a loader class without discard and a discard that threw; neither stops the
        // release.
        env->ExceptionClear();
        if (cls)
            env->DeleteLocalRef(cls);
    }
    delete_global(env, loader->loader);
    if (loader->loader_class)
        env->DeleteGlobalRef(loader->loader_class);
    loader->loader_class = nullptr;
}

// Takes the pointer by reference so that the bridge state's own field becomes null; the hook's
// reload tests that field to decide whether to start again.
void java_free_loader(JavaLoaderRecord *&loader)
{
    if (!loader)
        return;
    java_discard_loader(loader);
    sm_ffree(loader);
    loader = nullptr;
}

// Stores a factory in the bridge state, or returns -1 and leaves the state's pointer alone.
int java_factory_new()
{
    JNIEnv *env = java_env();
    JavaBridgeState &state = java_state();
    auto *record = static_cast<JavaFactoryRecord *>(sm_alloc_or_msg(sizeof(JavaFactoryRecord)));
    if (!record || !env) {
        sm_ffree(record);
        return -1;
    }
    std::memset(record, 0, sizeof *record);
    const char *configured = sm_soption_value(SO_JAVAFACTORY);
    std::string name = configured && *configured ? configured : kDefaultFactory;
    // Interface and factory are looked up through the same loader, because the same class name
    // from two loaders gives two unrelated classes and the assignability test would fail.
    jclass interface_class = java_find_class(state.system_loader, kFactoryInterface);
    jclass cls = interface_class ? java_find_class(state.system_loader, name.c_str()) : nullptr;
    if (cls && !env->IsAssignableFrom(cls, interface_class))
        java_msg(JV_NO_ASSIGN, {dotted(name.c_str()), kFactoryInterface});
    else if (cls)
        record->factory = java_new_app_object(state.system_loader, cls, name.c_str());
    if (record->factory)
        record->factory_class = static_cast<jclass>(env->NewGlobalRef(cls));
    if (cls)
        env->DeleteLocalRef(cls);
    if (interface_class)
        env->DeleteLocalRef(interface_class);
    // Every failed step above ends here with a null factory, after the local references are gone.
    if (!record->factory) {
        sm_ffree(record);
        return -1;
    }
    state.factory = record;
    return 0;
}

void java_free_factory()
{
    JavaBridgeState &state = java_state();
    if (!state.factory)
        return;
    JNIEnv *env = java_env();
    delete_global(env, state.factory->factory);
    if (state.factory->factory_class && env)
        env->DeleteGlobalRef(state.factory->factory_class);
    sm_ffree(state.factory);
    state.factory = nullptr;
}

// A null string gives null, whereas the hook alone would give an empty text. The caller frees the
// result with sm_ffree.
char *java_string_to_c(JNIEnv *env, jstring string)
{
    if (!env || !string)
        return nullptr;
    char *text = nullptr;
    if (java_hook(SM_JNI_STRING_TO_TEXT, &text, env, string, 0) != 0 || !text)
        return nullptr;
    // The hook's text is the C library's; the runtime's allocator owns what callers get.
    char *copy = sm_strdup(text);
    java_hook(SM_JNI_RELEASE_TEXT, text, nullptr, nullptr, 0);
    return copy;
}

// Null text stays a null string here; passed on to the hook it would become an empty one. The
// result is a local reference.
jstring java_string_from_c(JNIEnv *env, const char *text)
{
    if (!env || !text)
        return nullptr;
    jstring string = nullptr;
    java_hook(SM_JNI_TEXT_TO_STRING, &string, env, const_cast<char *>(text), 0);
    return string;
}

// Returns 0 when nothing was pending, 1 when *text holds a description the caller frees with
// sm_ffree, and -1 when an exception was there but no text could be given. The exception is
// cleared in each case, even with a null text pointer.
int java_describe_exception(char **text)
{
    JNIEnv *env = java_env();
    if (text)
        *text = nullptr;
    if (!env)
        return 0;
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown)
        return 0;
    // Must come before the lookups, which may not run with an exception pending. It also keeps the
    // nested java_hook call in java_string_to_c from reporting this same exception again.
    env->ExceptionClear();
    JavaBridgeState &state = java_state();
    jclass describer = nullptr;
    const char *name = "com/vantorell/jni/ExceptionDescriber";
    if (state.application_loader && state.application_loader->loader) {
        jstring class_name = env->NewStringUTF("com.vantorell.jni.ExceptionDescriber");
        describer = static_cast<jclass>(env->CallObjectMethod(state.application_loader->loader,
                                                              state.application_loader->load_class,
                                                              class_name, JNI_TRUE));
        env->DeleteLocalRef(class_name);
    } else {
        describer = env->FindClass(name);
    }
    int result = -1;
    jmethodID describe = describer && !env->ExceptionCheck()
                             ? env->GetStaticMethodID(describer, "describe",
                                                      "(Ljava/lang/Throwable;)Ljava/lang/String;")
                             : nullptr;
    if (!describe && describer) {
        env->ExceptionClear();
        java_msg(JV_NO_METHOD, {"String describe(Throwable)", "com.vantorell.jni.ExceptionDescriber"});
    }
    if (describe) {
        auto described = static_cast<jstring>(env->CallStaticObjectMethod(describer, describe, thrown));
        if (described && !env->ExceptionCheck()) {
            char *copy = java_string_to_c(env, described);
            if (copy && text) {
                *text = copy;
                result = 1;
            } else {
                sm_ffree(copy);
            }
        }
        if (described)
            env->DeleteLocalRef(described);
    }
    // Drops whatever the describer itself threw, so that describing one exception never leaves
    // another.
    env->ExceptionClear();
    env->DeleteLocalRef(thrown);
    if (describer)
        env->DeleteLocalRef(describer);
    return result;
}

// Shows nothing for a result of -1, though the exception is cleared by then.
void java_report_exception()
{
    char *text = nullptr;
    if (java_describe_exception(&text) == 1) {
        sm_qui_msg(text);
        sm_ffree(text);
    }
}

void java_msg(int number, std::initializer_list<std::string> arguments)
{
    // The text comes from a message file: only "%s" and "%d" take arguments, in order, so a
    // text with more of them than the message passes cannot read past the arguments.
    const char *format = sm_msg_get(number);
    std::string text;
    auto next = arguments.begin();
    for (const char *p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            // Both placeholders insert the argument as text. One without an argument left
            // vanishes: "%s in %s" with only "A" gives "A in ".
            if (next != arguments.end())
                text += *next++;
            ++p;
        } else {
            text += *p;
        }
    }
    sm_femsg(number, text.c_str());
}

// The class must already be found; name serves only the message. Returns 0 or, after a message,
// the JNI error, and -1 without an environment or class.
int java_register_class_natives(const char *name, jclass cls, const JNINativeMethod *table, int count)
{
    JNIEnv *env = java_env();
    if (!env || !cls)
        return -1;
    jint result = env->RegisterNatives(cls, table, count);
    if (result != 0) {
        env->ExceptionClear();
        java_msg(JV_REGISTER, {dotted(name)});
    }
    return result;
}
