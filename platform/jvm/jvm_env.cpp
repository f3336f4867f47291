// The stand-in machine's JNI functions: the table every environment points to. What the Java
// bridge and the managers' natives use is there (classes, objects, methods, fields of objects,
// strings, object arrays, references, exceptions, natives, monitors); every other slot records
// that it was called, as misuse, and answers zero.
//
// As a machine checking JNI would, a function called while an exception is pending is reported,
// except the ones JNI allows then (the exception functions, the releases, the deletion of
// references, MonitorExit and the local frames).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/jvm/jvm_model.h"

using namespace standin;

namespace {

// A jclass is a reference to a mirror object, and mirror_of leads from there to the Class it
// stands for. The result is null both for a reference that leads to no object and for an object
// that mirrors no class, so callers have one test to make before using it.
Class *class_of(jclass cls)
{
    Object *mirror = deref(cls);
    return mirror ? mirror->mirror_of : nullptr;
}

// A method or field ID is the address of the Method or Field itself, with no table in between.
// Those records must therefore stay where they are once an ID has been handed out: moving them
// would leave each ID held by native code pointing at the wrong place.
Method *method_of(jmethodID id) { return reinterpret_cast<Method *>(id); }
Field *field_of(jfieldID id) { return reinterpret_cast<Field *>(id); }

// Reads the variable arguments in the order of the method's parameters, one type character for
// each. The list can be walked just once, so after this call the caller may do no more with it
// than va_end.
std::vector<jvalue> arguments_of(const Method *method, va_list args)
{
    std::vector<jvalue> values;
    for (char type : method->parameters) {
        jvalue value{};
        switch (type) {
        // C promotes small integers to int and float to double when they pass through an ellipsis,
        // so they have to be read at the promoted type and narrowed afterwards. A jfloat of 1.5
        // arrives as a double and is cast back for 'F'; asking va_arg for a jfloat would be
        // undefined behaviour.
        case 'Z': value.z = static_cast<jboolean>(va_arg(args, int)); break;
        case 'B': value.b = static_cast<jbyte>(va_arg(args, int)); break;
        case 'C': value.c = static_cast<jchar>(va_arg(args, int)); break;
        case 'S': value.s = static_cast<jshort>(va_arg(args, int)); break;
        case 'I': value.i = va_arg(args, jint); break;
        case 'J': value.j = va_arg(args, jlong); break;
        case 'F': value.f = static_cast<jfloat>(va_arg(args, double)); break;
        case 'D': value.d = va_arg(args, double); break;
        // Objects and arrays alike arrive as a jobject, so each type character that is not a
        // primitive's ends here.
        default: value.l = va_arg(args, jobject); break;
        }
        values.push_back(value);
    }
    return values;
}

// The caller's array carries no length, so the count comes from the method: with two parameters,
// args[0] and args[1] are copied. A null args gives an empty list, since the range then runs from
// null to null.
std::vector<jvalue> arguments_of(const Method *method, const jvalue *args)
{
    return std::vector<jvalue>(args, args + (args ? method->parameters.size() : 0));
}

// One call of any kind: an instance method on obj, or a static method of the class cls.
template <class Args>
jvalue call(JNIEnv *env, jobject target, jmethodID id, Args args, bool is_static, const char *function)
{
    // The pending exception is looked at before the IDs or the target, so a report carries the
    // name of the JNI function that native code called, handed down in function.
    check_pending(function);
    Method *method = method_of(id);
    // An instance ID passed to a CallStatic function, or a static ID passed to a plain Call
    // function, is stopped here and nothing is invoked. The null test comes first because
    // is_static is read through the pointer; the message then tells the two cases apart.
    if (!method || method->is_static != is_static) {
        misuse(std::string(function) + (method ? " of a method of the other kind" : " without a method"));
        return jvalue{};
    }
    // The type of args picks the overload at compile time: va_list for the ellipsis and V forms, a
    // jvalue pointer for the A form. From here on the three forms are the same.
    std::vector<jvalue> values = arguments_of(method, args);
    Object *self = nullptr;
    // Only instance calls need a receiver. One that leads to no object raises NullPointerException
    // in the machine, with the method's name as its message, instead of being recorded as misuse.
    // For a static call self stays null.
    if (!is_static) {
        self = deref(target);
        if (!self) {
            throw_new("java/lang/NullPointerException", method->name);
            return jvalue{};
        }
    }
    // Both the object and the reference it came from are passed on; for a static call the
    // reference is the jclass and self is null.
    return invoke(env, method, self, target, values);
}

// ---- Classes and objects ----
jint JNICALL get_version(JNIEnv *) { return JNI_VERSION_1_8; }

jclass JNICALL find_class(JNIEnv *, const char *name)
{
    check_pending("FindClass");
    // The qualification is needed: inside this function the plain name means the JNI function
    // itself, which hides the machine's lookup.
    Class *cls = name ? standin::find_class(name) : nullptr;
    if (!cls) {
        throw_new("java/lang/NoClassDefFoundError", name ? name : "(null)");
        return nullptr;
    }
    return static_cast<jclass>(local_ref(cls->mirror));
}

jclass JNICALL get_superclass(JNIEnv *, jclass cls)
{
    check_pending("GetSuperclass");
    Class *c = class_of(cls);
    // An interface answers null even if its super is set, as JNI asks, and so does a class at the
    // top of the hierarchy, which has no super.
    return c && !c->is_interface && c->super ? static_cast<jclass>(local_ref(c->super->mirror)) : nullptr;
}

jboolean JNICALL is_assignable_from(JNIEnv *, jclass from, jclass to)
{
    check_pending("IsAssignableFrom");
    return assignable(class_of(from), class_of(to)) ? JNI_TRUE : JNI_FALSE;
}

jobject JNICALL alloc_object(JNIEnv *, jclass cls)
{
    check_pending("AllocObject");
    Class *c = class_of(cls);
    // The object is made without running a constructor, which is what sets AllocObject apart from
    // NewObject.
    return c ? local_ref(new_object(c)) : nullptr;
}

// The shared body of the three NewObject forms: it makes the object first, then runs the
// constructor on it. The constructor's own result is ignored, and the caller gets the reference
// made before the call.
template <class Args> jobject new_object_with(JNIEnv *env, jclass cls, jmethodID id, Args args)
{
    check_pending("NewObject");
    Class *c = class_of(cls);
    Method *constructor = method_of(id);
    // Any other method ID would run an ordinary method on an object that was never constructed, so
    // the name is checked before anything is allocated.
    if (!c || !constructor || constructor->name != "<init>") {
        misuse("NewObject without a class or a constructor");
        return nullptr;
    }
    Object *made = new_object(c);
    jobject ref = local_ref(made);
    invoke(env, constructor, made, ref, arguments_of(constructor, args));
    // A constructor that threw leaves a half-built object. Its local reference is dropped and null
    // returned, while the exception stays pending for the caller to find.
    if (pending()) {
        delete_ref(ref, false);
        return nullptr;
    }
    return ref;
}

jobject JNICALL new_object_v(JNIEnv *env, jclass cls, jmethodID id, va_list args)
{
    return new_object_with(env, cls, id, args);
}
jobject JNICALL new_object_a(JNIEnv *env, jclass cls, jmethodID id, const jvalue *args)
{
    return new_object_with(env, cls, id, args);
}
jobject JNICALL new_object(JNIEnv *env, jclass cls, jmethodID id, ...)
{
    va_list args;
    va_start(args, id);
    jobject made = new_object_with(env, cls, id, args);
    va_end(args);
    return made;
}

jclass JNICALL get_object_class(JNIEnv *, jobject object)
{
    check_pending("GetObjectClass");
    Object *o = deref(object);
    return o ? static_cast<jclass>(local_ref(o->cls->mirror)) : nullptr;
}

jboolean JNICALL is_instance_of(JNIEnv *, jobject object, jclass cls)
{
    check_pending("IsInstanceOf");
    Object *o = deref(object);
    // A null reference counts as an instance of every class, as JNI defines it. That test has to
    // come first, since o->cls is read only when there is an object.
    return !o || assignable(o->cls, class_of(cls)) ? JNI_TRUE : JNI_FALSE;
}

// Looks up instance and static methods by one path; is_static keeps the two apart, so asking
// GetMethodID for a static method does not find it. A null class, name or signature ends in the
// same NoSuchMethodError as a failed search.
jmethodID method_id(jclass cls, const char *name, const char *signature, bool is_static, const char *function)
{
    check_pending(function);
    Class *c = class_of(cls);
    Method *found = c && name && signature ? find_method(c, name, signature, is_static) : nullptr;
    if (!found) {
        throw_new("java/lang/NoSuchMethodError", name ? name : "(null)");
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(found);
}

jmethodID JNICALL get_method_id(JNIEnv *, jclass cls, const char *name, const char *signature)
{
    return method_id(cls, name, signature, false, "GetMethodID");
}

jmethodID JNICALL get_static_method_id(JNIEnv *, jclass cls, const char *name, const char *signature)
{
    return method_id(cls, name, signature, true, "GetStaticMethodID");
}

// ---- Calls: every result type, the three argument forms, virtual, non-virtual, static ----
#define STANDIN_CALLS(Name, Type, member)                                                                      \
    Type JNICALL call_##Name##_v(JNIEnv *env, jobject obj, jmethodID id, va_list args)                         \
    {                                                                                                          \
        return call(env, obj, id, args, false, "Call" #Name "MethodV").member;                                 \
    }                                                                                                          \
    Type JNICALL call_##Name##_a(JNIEnv *env, jobject obj, jmethodID id, const jvalue *args)                   \
    {                                                                                                          \
        return call(env, obj, id, args, false, "Call" #Name "MethodA").member;                                 \
    }                                                                                                          \
    Type JNICALL call_##Name(JNIEnv *env, jobject obj, jmethodID id, ...)                                      \
    {                                                                                                          \
        va_list args;                                                                                          \
        va_start(args, id);                                                                                    \
        Type result = call(env, obj, id, args, false, "Call" #Name "Method").member;                           \
        va_end(args);                                                                                          \
        return result;                                                                                         \
    }                                                                                                          \
    Type JNICALL call_nonvirtual_##Name##_v(JNIEnv *env, jobject obj, jclass, jmethodID id, va_list args)      \
    {                                                                                                          \
        return call(env, obj, id, args, false, "CallNonvirtual" #Name "MethodV").member;                       \
    }                                                                                                          \
    Type JNICALL call_nonvirtual_##Name##_a(JNIEnv *env, jobject obj, jclass, jmethodID id, const jvalue *args) \
    {                                                                                                          \
        return call(env, obj, id, args, false, "CallNonvirtual" #Name "MethodA").member;                       \
    }                                                                                                          \
    Type JNICALL call_nonvirtual_##Name(JNIEnv *env, jobject obj, jclass, jmethodID id, ...)                   \
    {                                                                                                          \
        va_list args;                                                                                          \
        va_start(args, id);                                                                                    \
        Type result = call(env, obj, id, args, false, "CallNonvirtual" #Name "Method").member;                 \
        va_end(args);                                                                                          \
        return result;                                                                                         \
    }                                                                                                          \
    Type JNICALL call_static_##Name##_v(JNIEnv *env, jclass cls, jmethodID id, va_list args)                   \
    {                                                                                                          \
        return call(env, cls, id, args, true, "CallStatic" #Name "MethodV").member;                            \
    }                                                                                                          \
    Type JNICALL call_static_##Name##_a(JNIEnv *env, jclass cls, jmethodID id, const jvalue *args)             \
    {                                                                                                          \
        return call(env, cls, id, args, true, "CallStatic" #Name "MethodA").member;                            \
    }                                                                                                          \
    Type JNICALL call_static_##Name(JNIEnv *env, jclass cls, jmethodID id, ...)                                \
    {                                                                                                          \
        va_list args;                                                                                          \
        va_start(args, id);                                                                                    \
        Type result = call(env, cls, id, args, true, "CallStatic" #Name "Method").member;                      \
        va_end(args);                                                                                          \
        return result;                                                                                         \
    }

// Each line makes nine functions: virtual, non-virtual and static, each with an ellipsis, a
// va_list and an array form. The last argument names the jvalue member that holds the result, so
// Int reads i and Long reads j; a member that does not match the type would read the wrong part of
// the union.
STANDIN_CALLS(Object, jobject, l)
STANDIN_CALLS(Boolean, jboolean, z)
STANDIN_CALLS(Byte, jbyte, b)
STANDIN_CALLS(Char, jchar, c)
STANDIN_CALLS(Short, jshort, s)
STANDIN_CALLS(Int, jint, i)
STANDIN_CALLS(Long, jlong, j)
STANDIN_CALLS(Float, jfloat, f)
STANDIN_CALLS(Double, jdouble, d)
#undef STANDIN_CALLS

void JNICALL call_Void_v(JNIEnv *env, jobject obj, jmethodID id, va_list args)
{
    // The Void functions are written out by hand because the macro ends each call by selecting a
    // jvalue member, and void has none. Whatever call returns is dropped.
    call(env, obj, id, args, false, "CallVoidMethodV");
}
void JNICALL call_Void_a(JNIEnv *env, jobject obj, jmethodID id, const jvalue *args)
{
    call(env, obj, id, args, false, "CallVoidMethodA");
}
void JNICALL call_Void(JNIEnv *env, jobject obj, jmethodID id, ...)
{
    va_list args;
    va_start(args, id);
    call(env, obj, id, args, false, "CallVoidMethod");
    va_end(args);
}
// The class argument has no name because nothing reads it: the call hands the same values on as
// CallVoidMethodV does, and only the name used in reports differs.
void JNICALL call_nonvirtual_Void_v(JNIEnv *env, jobject obj, jclass, jmethodID id, va_list args)
{
    call(env, obj, id, args, false, "CallNonvirtualVoidMethodV");
}
void JNICALL call_nonvirtual_Void_a(JNIEnv *env, jobject obj, jclass, jmethodID id, const jvalue *args)
{
    call(env, obj, id, args, false, "CallNonvirtualVoidMethodA");
}
void JNICALL call_nonvirtual_Void(JNIEnv *env, jobject obj, jclass, jmethodID id, ...)
{
    va_list args;
    va_start(args, id);
    call(env, obj, id, args, false, "CallNonvirtualVoidMethod");
    va_end(args);
}
void JNICALL call_static_Void_v(JNIEnv *env, jclass cls, jmethodID id, va_list args)
{
    call(env, cls, id, args, true, "CallStaticVoidMethodV");
}
void JNICALL call_static_Void_a(JNIEnv *env, jclass cls, jmethodID id, const jvalue *args)
{
    call(env, cls, id, args, true, "CallStaticVoidMethodA");
}
void JNICALL call_static_Void(JNIEnv *env, jclass cls, jmethodID id, ...)
{
    va_list args;
    va_start(args, id);
    call(env, cls, id, args, true, "CallStaticVoidMethod");
    va_end(args);
}

// ---- Fields of objects (a field of object type holds the object itself) ----
jfieldID JNICALL get_field_id(JNIEnv *, jclass cls, const char *name, const char *signature)
{
    check_pending("GetFieldID");
    Class *c = class_of(cls);
    Field *found = c && name && signature ? find_field(c, name, signature) : nullptr;
    if (!found) {
        throw_new("java/lang/NoSuchFieldError", name ? name : "(null)");
        return nullptr;
    }
    return reinterpret_cast<jfieldID>(found);
}

// Gives the address of the field's slot inside the object, so that getters read and setters write
// through the same pointer. The slots are keyed by the Field's address, which is also the field's
// ID. After a misuse the result is null, and each caller tests for it.
jvalue *field_value(jobject object, jfieldID id, const char *function)
{
    check_pending(function);
    Object *o = deref(object);
    Field *f = field_of(id);
    if (!o || !f) {
        misuse(std::string(function) + " without an object or a field");
        return nullptr;
    }
    return &o->values[f];
}

jobject JNICALL get_object_field(JNIEnv *, jobject object, jfieldID id)
{
    jvalue *value = field_value(object, id, "GetObjectField");
    // The slot holds the address of an Object and not a JNI reference, so reading it has to wrap
    // it in a new local reference. Handing out value->l as it is would give native code something
    // that is no reference at all.
    return value ? local_ref(reinterpret_cast<Object *>(value->l)) : nullptr;
}
// The reference is resolved before it is stored, so the field keeps its object after the caller
// deletes the local reference it passed in.
void JNICALL set_object_field(JNIEnv *, jobject object, jfieldID id, jobject to)
{
    if (jvalue *value = field_value(object, id, "SetObjectField"))
        value->l = reinterpret_cast<jobject>(deref(to));
}

#define STANDIN_FIELDS(Name, Type, member)                                                   \
    Type JNICALL get_##Name##_field(JNIEnv *, jobject object, jfieldID id)                   \
    {                                                                                        \
        jvalue *value = field_value(object, id, "Get" #Name "Field");                        \
        return value ? value->member : Type{};                                               \
    }                                                                                        \
    void JNICALL set_##Name##_field(JNIEnv *, jobject object, jfieldID id, Type to)          \
    {                                                                                        \
        if (jvalue *value = field_value(object, id, "Set" #Name "Field"))                    \
            value->member = to;                                                              \
    }

// Primitive values are copied in and out of the slot unchanged. Object fields are kept out of this
// list because they need the conversion between object and reference done above. A getter that
// fails returns the type's zero.
STANDIN_FIELDS(Boolean, jboolean, z)
STANDIN_FIELDS(Byte, jbyte, b)
STANDIN_FIELDS(Char, jchar, c)
STANDIN_FIELDS(Short, jshort, s)
STANDIN_FIELDS(Int, jint, i)
STANDIN_FIELDS(Long, jlong, j)
STANDIN_FIELDS(Float, jfloat, f)
STANDIN_FIELDS(Double, jdouble, d)
#undef STANDIN_FIELDS

// ---- Strings ----
Object *string_of(jstring string, const char *function)
{
    Object *s = deref(string);
    if (!s)
        misuse(std::string(function) + " without a string");
    return s;
}

// A negative length, or null characters with a length above zero, gives null without raising an
// exception. Null characters with length 0 pass and make an empty string.
jstring JNICALL new_string(JNIEnv *, const jchar *chars, jsize length)
{
    check_pending("NewString");
    if (length < 0 || (!chars && length > 0))
        return nullptr;
    return static_cast<jstring>(local_ref(standin::new_string(std::u16string(reinterpret_cast<const char16_t *>(chars), length))));
}

jsize JNICALL get_string_length(JNIEnv *, jstring string)
{
    check_pending("GetStringLength");
    Object *s = string_of(string, "GetStringLength");
    return s ? static_cast<jsize>(s->chars.size()) : 0;
}

// Shared by GetStringChars and GetStringCritical. The caller owns the buffer until it hands it to
// the matching release function, which frees it, so it must come from malloc. Writing into the
// buffer does not change the string.
const jchar *copy_chars(jstring string, jboolean *is_copy, const char *function)
{
    check_pending(function);
    Object *s = string_of(string, function);
    if (!s)
        return nullptr;
    // One jchar more than the string holds leaves room for the terminating zero: a string of 5
    // units takes 6 jchars, or 12 bytes.
    auto *chars = static_cast<jchar *>(std::malloc((s->chars.size() + 1) * sizeof(jchar)));
    if (!chars)
        return nullptr;
    std::memcpy(chars, s->chars.data(), s->chars.size() * sizeof(jchar));
    chars[s->chars.size()] = 0;
    if (is_copy)
        *is_copy = JNI_TRUE;
    return chars;
}

const jchar *JNICALL get_string_chars(JNIEnv *, jstring string, jboolean *is_copy)
{
    return copy_chars(string, is_copy, "GetStringChars");
}
// Does not look for a pending exception, because JNI lets native code release its characters on
// the way out after a failure. A null pointer is harmless here, as free ignores it.
void JNICALL release_string_chars(JNIEnv *, jstring, const jchar *chars) { std::free(const_cast<jchar *>(chars)); }
const jchar *JNICALL get_string_critical(JNIEnv *, jstring string, jboolean *is_copy)
{
    return copy_chars(string, is_copy, "GetStringCritical");
}
void JNICALL release_string_critical(JNIEnv *, jstring, const jchar *chars) { std::free(const_cast<jchar *>(chars)); }

jstring JNICALL new_string_utf(JNIEnv *, const char *text)
{
    check_pending("NewStringUTF");
    return text ? static_cast<jstring>(local_ref(new_string_utf8(text))) : nullptr;
}

// Converts the whole string just to count the bytes. The count leaves out the terminator, so a
// caller that sizes a buffer from it must add one.
jsize JNICALL get_string_utf_length(JNIEnv *, jstring string)
{
    check_pending("GetStringUTFLength");
    Object *s = string_of(string, "GetStringUTFLength");
    return s ? static_cast<jsize>(utf8_of(s->chars).size()) : 0;
}

const char *JNICALL get_string_utf_chars(JNIEnv *, jstring string, jboolean *is_copy)
{
    check_pending("GetStringUTFChars");
    Object *s = string_of(string, "GetStringUTFChars");
    if (!s)
        return nullptr;
    const std::string text = utf8_of(s->chars);
    // The terminator is copied along with the text, hence the extra byte in both the allocation
    // and the copy. The buffer goes back through ReleaseStringUTFChars.
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    if (is_copy)
        *is_copy = JNI_TRUE;
    return copy;
}
void JNICALL release_string_utf_chars(JNIEnv *, jstring, const char *text) { std::free(const_cast<char *>(text)); }

bool region_fits(Object *s, jsize start, jsize length)
{
    // The signs are checked before the casts, since a negative number would become a huge unsigned
    // one. The sum is taken in size_t so that two large jsize values cannot overflow. For a string
    // of 5 units, start 5 with length 0 fits, while start 3 with length 3 reaches 6 and throws.
    if (s && start >= 0 && length >= 0 && static_cast<std::size_t>(start) + static_cast<std::size_t>(length) <= s->chars.size())
        return true;
    // A null string lands here too, so it is recorded as misuse by string_of and then raises this
    // exception as well.
    throw_new("java/lang/StringIndexOutOfBoundsException", std::to_string(start));
    return false;
}

void JNICALL get_string_region(JNIEnv *, jstring string, jsize start, jsize length, jchar *buffer)
{
    check_pending("GetStringRegion");
    Object *s = string_of(string, "GetStringRegion");
    // Exactly length units are written and no terminator, so the caller's buffer needs no spare
    // element. When the region does not fit, the buffer is left untouched.
    if (region_fits(s, start, length))
        std::memcpy(buffer, s->chars.data() + start, static_cast<std::size_t>(length) * sizeof(jchar));
}

// Start and length count UTF-16 units, while the buffer is filled with bytes. It must hold the
// converted text plus the terminator written here, which can be more than length + 1 bytes.
void JNICALL get_string_utf_region(JNIEnv *, jstring string, jsize start, jsize length, char *buffer)
{
    check_pending("GetStringUTFRegion");
    Object *s = string_of(string, "GetStringUTFRegion");
    if (region_fits(s, start, length)) {
        const std::string text = utf8_of(s->chars.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
}

// ---- Object arrays ----
Object *array_of(jarray array, const char *function)
{
    Object *a = deref(array);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the class name begins with a bracket, as the JVM's array class names do:
    // "[Ljava/lang/String;" passes, "java/lang/String" does not.
    if (!a || a->cls->name.rfind("[", 0) != 0) {
        misuse(std::string(function) + " without an array");
        return nullptr;
    }
    return a;
}

jsize JNICALL get_array_length(JNIEnv *, jarray array)
{
    check_pending("GetArrayLength");
    Object *a = array_of(array, "GetArrayLength");
    return a ? static_cast<jsize>(a->elements.size()) : 0;
}

jobjectArray JNICALL new_object_array(JNIEnv *, jsize length, jclass element, jobject initial)
{
    check_pending("NewObjectArray");
    Class *c = class_of(element);
    if (length < 0 || !c) {
        throw_new("java/lang/NegativeArraySizeException", std::to_string(length));
        return nullptr;
    }
    Object *a = standin::new_object(array_class(c));
    // Every element gets the same object, not a copy of it, so a change made through one element
    // shows in all of them. The reference is resolved once, and the array does not depend on it
    // afterwards.
    a->elements.assign(static_cast<std::size_t>(length), deref(initial));
    return static_cast<jobjectArray>(local_ref(a));
}

bool index_fits(Object *a, jsize index)
{
    // The sign is tested before the cast to size_t. With 3 elements, index 2 fits, while 3 and -1
    // throw. A null array, already recorded as misuse by array_of, throws too.
    if (a && index >= 0 && static_cast<std::size_t>(index) < a->elements.size())
        return true;
    throw_new("java/lang/ArrayIndexOutOfBoundsException", std::to_string(index));
    return false;
}

jobject JNICALL get_object_array_element(JNIEnv *, jobjectArray array, jsize index)
{
    check_pending("GetObjectArrayElement");
    Object *a = array_of(array, "GetObjectArrayElement");
    return index_fits(a, index) ? local_ref(a->elements[static_cast<std::size_t>(index)]) : nullptr;
}

void JNICALL set_object_array_element(JNIEnv *, jobjectArray array, jsize index, jobject value)
{
    check_pending("SetObjectArrayElement");
    Object *a = array_of(array, "SetObjectArrayElement");
    // Like object fields, elements hold objects and not references, so the value is resolved on
    // the way in and wrapped again by GetObjectArrayElement on the way out.
    if (index_fits(a, index))
        a->elements[static_cast<std::size_t>(index)] = deref(value);
}

// ---- References ----
jobject JNICALL new_global_ref(JNIEnv *, jobject object)
{
    check_pending("NewGlobalRef");
    // Resolving first means that a reference of either kind can be the source; the new one leads
    // straight to the object and does not rest on the old one.
    return global_ref(deref(object));
}
// The flag says which kind of reference the caller claims to delete: true for global, false for
// local. Neither function checks for a pending exception, so clean-up after a failure is not
// reported.
void JNICALL delete_global_ref(JNIEnv *, jobject object) { delete_ref(object, true); }
void JNICALL delete_local_ref(JNIEnv *, jobject object) { delete_ref(object, false); }
jobject JNICALL new_local_ref(JNIEnv *, jobject object)
{
    check_pending("NewLocalRef");
    return local_ref(deref(object));
}
jboolean JNICALL is_same_object(JNIEnv *, jobject a, jobject b)
{
    check_pending("IsSameObject");
    // Compares the objects and not the references, so a local and a global reference to one object
    // are the same. Two references that both lead to no object also compare equal.
    return deref(a) == deref(b) ? JNI_TRUE : JNI_FALSE;
}
// No frame is recorded here, so PopLocalFrame has none to release. It only makes a fresh local
// reference to the result, which the caller must use from then on.
jint JNICALL push_local_frame(JNIEnv *, jint) { return JNI_OK; }
jobject JNICALL pop_local_frame(JNIEnv *, jobject result) { return local_ref(deref(result)); }
jint JNICALL ensure_local_capacity(JNIEnv *, jint) { return JNI_OK; }

// ---- Exceptions ----
jint JNICALL throw_object(JNIEnv *, jthrowable thrown)
{
    check_pending("Throw");
    Object *t = deref(thrown);
    if (!t)
        return JNI_ERR;
    // pending() gives access to the slot itself, so assigning to it is what throws. Native code
    // runs on after this; the exception waits until someone looks at it.
    pending() = t;
    return JNI_OK;
}

// Builds the exception directly, without running any of its class's constructors. The message goes
// through a temporary string object only to be converted from UTF-8 to the machine's characters.
jint JNICALL throw_new_object(JNIEnv *, jclass cls, const char *message)
{
    check_pending("ThrowNew");
    Class *c = class_of(cls);
    if (!c)
        return JNI_ERR;
    Object *t = standin::new_object(c);
    if (message) {
        t->chars = new_string_utf8(message)->chars;
        // Keeps an exception with an empty message apart from one without a message, which the
        // characters alone could not show.
        t->has_message = true;
    }
    pending() = t;
    return JNI_OK;
}

// The exception stays pending: this only makes a local reference to it, a new one at each call,
// and ExceptionClear is still needed before other JNI functions may be called.
jthrowable JNICALL exception_occurred(JNIEnv *) { return static_cast<jthrowable>(local_ref(pending())); }
void JNICALL exception_describe(JNIEnv *)
{
    if (Object *t = pending()) {
        std::fprintf(stderr, "Exception in the stand-in machine: %s%s%s\n", t->cls->name.c_str(),
                     t->has_message ? ": " : "", t->has_message ? utf8_of(t->chars).c_str() : "");
        // Describing an exception also clears it, as JNI specifies, so a caller that still needs
        // it must take it with ExceptionOccurred first.
        pending() = nullptr;
    }
}
void JNICALL exception_clear(JNIEnv *) { pending() = nullptr; }
jboolean JNICALL exception_check(JNIEnv *) { return pending() ? JNI_TRUE : JNI_FALSE; }
void JNICALL fatal_error(JNIEnv *, const char *message)
{
    std::fprintf(stderr, "Fatal error in the stand-in machine: %s\n", message ? message : "");
    std::abort();
}

// ---- Natives, monitors, the machine ----
jint JNICALL register_natives(JNIEnv *, jclass cls, const JNINativeMethod *methods, jint count)
{
    check_pending("RegisterNatives");
    Class *c = class_of(cls);
    for (jint i = 0; i < count; i++) {
        // Stops at the first entry that cannot be bound and raises an exception with its name.
        // Entries before it stay bound: if the third of five fails, the first two are in place and
        // the last two were never tried.
        if (!c || !methods || register_native(c, methods[i].name, methods[i].signature, methods[i].fnPtr) != 0) {
            throw_new("java/lang/NoSuchMethodError", methods && methods[i].name ? methods[i].name : "(null)");
            return JNI_ERR;
        }
    }
    return JNI_OK;
}

jint JNICALL unregister_natives(JNIEnv *, jclass cls)
{
    check_pending("UnregisterNatives");
    Class *c = class_of(cls);
    if (!c)
        return JNI_ERR;
    // Iterates by reference so that the class's own records change, not copies. Only methods
    // listed in this class are unbound; those of its superclass keep their natives.
    for (Method &m : c->methods)
        m.native = nullptr;
    return JNI_OK;
}

jint JNICALL monitor_enter(JNIEnv *, jobject object)
{
    check_pending("MonitorEnter");
    return standin::monitor_enter(deref(object));
}
// Makes no check for a pending exception, so native code can unlock on its way out after a Java
// call has thrown.
jint JNICALL monitor_exit(JNIEnv *, jobject object) { return standin::monitor_exit(deref(object)); }

jint JNICALL get_java_vm(JNIEnv *, JavaVM **vm)
{
    check_pending("GetJavaVM");
    *vm = standin_machine();
    return JNI_OK;
}

jobjectRefType JNICALL get_object_ref_type(JNIEnv *, jobject object)
{
    check_pending("GetObjectRefType");
    const int kind = ref_kind(object);
    // Kind 2 is a global reference and kind 1 a local one; any other number is reported as
    // invalid. The weak global type is never returned.
    return kind == 2 ? JNIGlobalRefType : kind == 1 ? JNILocalRefType : JNIInvalidRefType;
}

// Slots the stand-in lacks: each says which it is.
template <std::size_t N> void *JNICALL missing(JNIEnv *)
{
    misuse("JNI function " + std::to_string(N) + " is not in the stand-in");
    return nullptr;
}

// The fold expression stores missing<0> in slot 0, missing<1> in slot 1 and so on, which makes the
// compiler instantiate one function for each index in the sequence.
template <std::size_t... N> void fill_missing(void **slots, std::index_sequence<N...>)
{
    ((slots[N] = reinterpret_cast<void *>(&missing<N>)), ...);
}

// Order matters: every slot first gets its reporting function, and the implemented ones are then
// written over it by name. Filling the slots last would wipe out the real functions.
JNINativeInterface_ make_table()
{
    // The interface structure is made up of pointers only, so its size divided by that of one
    // pointer is the number of slots. It follows the jni.h in use, with no count to keep up by
    // hand.
    constexpr std::size_t kSlots = sizeof(JNINativeInterface_) / sizeof(void *);
    void *slots[kSlots] = {};
    fill_missing(slots, std::make_index_sequence<kSlots>{});
    slots[0] = slots[1] = slots[2] = slots[3] = nullptr; // reserved
    JNINativeInterface_ t;
    // The array treats all slots alike, while the structure gives each its own function type.
    // Copying the bytes turns one into the other.
    std::memcpy(&t, slots, sizeof t);
    t.GetVersion = get_version;
    t.FindClass = find_class;
    t.GetSuperclass = get_superclass;
    t.IsAssignableFrom = is_assignable_from;
    t.Throw = throw_object;
    t.ThrowNew = throw_new_object;
    t.ExceptionOccurred = exception_occurred;
    t.ExceptionDescribe = exception_describe;
    t.ExceptionClear = exception_clear;
    t.FatalError = fatal_error;
    t.PushLocalFrame = push_local_frame;
    t.PopLocalFrame = pop_local_frame;
    t.NewGlobalRef = new_global_ref;
    t.DeleteGlobalRef = delete_global_ref;
    t.DeleteLocalRef = delete_local_ref;
    t.IsSameObject = is_same_object;
    t.NewLocalRef = new_local_ref;
    t.EnsureLocalCapacity = ensure_local_capacity;
    t.AllocObject = alloc_object;
    t.NewObject = new_object;
    t.NewObjectV = new_object_v;
    t.NewObjectA = new_object_a;
    t.GetObjectClass = get_object_class;
    t.IsInstanceOf = is_instance_of;
    t.GetMethodID = get_method_id;
    t.GetStaticMethodID = get_static_method_id;
// Name is pasted into both the JNI member and the function made above, so Int sets t.CallIntMethod
// to call_Int along with its eight siblings. The members are typed, so a function with the wrong
// signature does not compile.
#define STANDIN_SLOTS(Name)                                               \
    t.Call##Name##Method = call_##Name;                                   \
    t.Call##Name##MethodV = call_##Name##_v;                              \
    t.Call##Name##MethodA = call_##Name##_a;                              \
    t.CallNonvirtual##Name##Method = call_nonvirtual_##Name;              \
    t.CallNonvirtual##Name##MethodV = call_nonvirtual_##Name##_v;         \
    t.CallNonvirtual##Name##MethodA = call_nonvirtual_##Name##_a;         \
    t.CallStatic##Name##Method = call_static_##Name;                      \
    t.CallStatic##Name##MethodV = call_static_##Name##_v;                 \
    t.CallStatic##Name##MethodA = call_static_##Name##_a;
    STANDIN_SLOTS(Object)
    STANDIN_SLOTS(Boolean)
    STANDIN_SLOTS(Byte)
    STANDIN_SLOTS(Char)
    STANDIN_SLOTS(Short)
    STANDIN_SLOTS(Int)
    STANDIN_SLOTS(Long)
    STANDIN_SLOTS(Float)
    STANDIN_SLOTS(Double)
    STANDIN_SLOTS(Void)
#undef STANDIN_SLOTS
    t.GetFieldID = get_field_id;
    // Set by hand because these two functions were not made by the field macro, and their names do
    // not follow its pattern.
    t.GetObjectField = get_object_field;
    t.SetObjectField = set_object_field;
#define STANDIN_FIELD_SLOTS(Name)             \
    t.Get##Name##Field = get_##Name##_field;  \
    t.Set##Name##Field = set_##Name##_field;
    STANDIN_FIELD_SLOTS(Boolean)
    STANDIN_FIELD_SLOTS(Byte)
    STANDIN_FIELD_SLOTS(Char)
    STANDIN_FIELD_SLOTS(Short)
    STANDIN_FIELD_SLOTS(Int)
    STANDIN_FIELD_SLOTS(Long)
    STANDIN_FIELD_SLOTS(Float)
    STANDIN_FIELD_SLOTS(Double)
#undef STANDIN_FIELD_SLOTS
    t.NewString = new_string;
    t.GetStringLength = get_string_length;
    t.GetStringChars = get_string_chars;
    t.ReleaseStringChars = release_string_chars;
    t.NewStringUTF = new_string_utf;
    t.GetStringUTFLength = get_string_utf_length;
    t.GetStringUTFChars = get_string_utf_chars;
    t.ReleaseStringUTFChars = release_string_utf_chars;
    t.GetStringRegion = get_string_region;
    t.GetStringUTFRegion = get_string_utf_region;
    t.GetStringCritical = get_string_critical;
    t.ReleaseStringCritical = release_string_critical;
    t.GetArrayLength = get_array_length;
    t.NewObjectArray = new_object_array;
    t.GetObjectArrayElement = get_object_array_element;
    t.SetObjectArrayElement = set_object_array_element;
    t.RegisterNatives = register_natives;
    t.UnregisterNatives = unregister_natives;
    t.MonitorEnter = monitor_enter;
    t.MonitorExit = monitor_exit;
    t.GetJavaVM = get_java_vm;
    t.ExceptionCheck = exception_check;
    t.GetObjectRefType = get_object_ref_type;
    // Slots not named above, such as those for static fields, primitive arrays and weak
    // references, still hold their reporting functions. Supporting one takes a function and an
    // assignment here.
    return t;
}

} // namespace

// The table is filled by running make_table during static initialization. Code in another source
// file that runs during that phase may come first and find null pointers in it, so environments
// should not be used before main begins.
const JNINativeInterface_ standin_jni_functions = make_table();
