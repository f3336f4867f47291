// The stand-in virtual machine's model: classes with their methods and fields, objects,
// references, the pending exception of each thread, and the calls of methods (bodies written
// in C++ or registered natives).
//
// Nothing is ever freed: objects, classes and reference cells live as long as the process, so
// a deleted reference that is used again is seen (and reported as misuse) rather than reading
// freed memory, and a bridge that ends and starts again finds its classes as it left them. A
// machine that is destroyed can be created again; its heap stays.
#pragma once

#include <jni.h>

#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace standin {

struct Object;
struct Class;
struct Call;

// A method written in C++: its result (the member of its type), after throwing when it fails.
using Body = jvalue (*)(Call &call);

struct Method {
    Class *owner = nullptr;
    std::string name, signature;
    bool is_static = false;
    Body body = nullptr;     // null: a native
    void *native = nullptr;  // the registered function
    std::string parameters;  // one type letter each: Z B C S I J F D L
    char result = 'V';
};

struct Field {
    Class *owner = nullptr;
    std::string name, signature;
};

struct Class {
    std::string name;                 // slashed, "[L...;" for arrays
    Class *super = nullptr;
    std::vector<Class *> interfaces;
    bool is_interface = false;
    bool in_archive = false;          // found only while the class path names vnt4.jar
    bool open = false;                // has every instance method asked for (the handler)
    bool static_natives = false;      // its natives are static methods
    std::deque<Method> methods;
    std::deque<Field> fields;
    Object *mirror = nullptr;         // its java.lang.Class object
};

struct Object {
    Class *cls = nullptr;
    Class *mirror_of = nullptr;       // a Class object: the class it stands for
    std::u16string chars;             // a String's characters, a Throwable's message
    bool has_message = false;
    std::vector<Object *> elements;   // an object array
    std::map<const Field *, jvalue> values;
    // The object's monitor: its owner and how often it entered.
    std::thread::id owner;
    int depth = 0;
};

// One call of a method written in C++.
struct Call {
    JNIEnv *env;
    Method *method;
    Object *self;                     // null for a static method
    std::vector<jvalue> args;
};

// ---- Classes (jvm_classes.cpp) ----
// Makes the class library once.
void define_classes();
// The class path the machine was made with: whether it names vnt4.jar.
void set_class_path(const std::string &path);
// A class by its slashed name; archive classes only while the class path names vnt4.jar;
// null when there is none (nothing thrown).
Class *find_class(const std::string &slashed);
// A class by name whether the class path names it or not (the stand-in's own lookups).
Class *class_named(const std::string &slashed);
// The array class of an element class.
Class *array_class(Class *element);
// A method of the class or its superclasses; the open class makes one. Null when none.
Method *find_method(Class *cls, const std::string &name, const std::string &signature, bool is_static);
Field *find_field(Class *cls, const std::string &name, const std::string &signature);
// A native registered into the class: 0, or -1 for a name or signature it cannot take.
int register_native(Class *cls, const char *name, const char *signature, void *function);
int natives_of(Class *cls);
// Whether an object of from can be used as one of to.
bool assignable(const Class *from, const Class *to);
// Parses "(params)result" into the method's letters; false when malformed.
bool parse_signature(const std::string &signature, std::string &parameters, char &result);

// ---- Heap, references, exceptions, threads (jvm_heap.cpp) ----
Object *new_object(Class *cls);
Object *new_string(const std::u16string &chars);
Object *new_string_utf8(const char *text);
std::string utf8_of(const std::u16string &chars);
std::string text_of(const Object *string); // UTF-8, "" for null
jobject local_ref(Object *object);
jobject global_ref(Object *object);
bool delete_ref(jobject ref, bool global);
// The object of a reference; null for null, and for a deleted reference (reported).
Object *deref(jobject ref);
int global_refs();
// 1 local, 2 global, 0 deleted or null.
int ref_kind(jobject ref);

// The calling thread's environment and whether it is attached.
JNIEnv *thread_env();
bool thread_attached();
void attach_thread(bool attached);
// The pending exception of the calling thread.
Object *&pending();
// Throws a new exception of a java.lang or runtime class with a message.
void throw_new(const char *class_name, const std::string &message);
// Reports misuse (kept until taken): what the bridge did that a virtual machine forbids.
void misuse(const std::string &what);
// Reports misuse when an exception is pending in a function that must not run then.
void check_pending(const char *function);
std::string take_misuse();

// Monitors: 0 or a JNI error.
jint monitor_enter(Object *object);
jint monitor_exit(Object *object);
int monitors_held();

// Calls a method with its arguments: a body, or a native with the environment and the object
// (or class) reference. The result's member of the method's type; zero when it threw.
jvalue invoke(JNIEnv *env, Method *method, Object *self, jobject self_ref, const std::vector<jvalue> &args);

// ---- The recording handler (jvm_classes.cpp) ----
std::string take_calls();
void set_handler_answer(int answer, const char *throw_message);

} // namespace standin

// The function table of every environment (jvm_env.cpp) and the machine (jvm_invoke.cpp).
extern const JNINativeInterface_ standin_jni_functions;
JavaVM *standin_machine();
