// Java objects and enterprise beans as objects of the object interface: component systems 8
// and 9. Scripts create an object from a class name (a bean by its name), call its methods and
// read and set its properties by object id; the helper classes of the runtime's archive
// (com.vantorell.jni.UCIHelper, com.vantorell.ejb.UCIEJBHelper) choose the overload, convert the
// texts and invoke by reflection.
//
// Each object is a JavaObjectRecord (kind 16) holding a global reference, registered in the
// object-id registry; destroying it through the object interface releases the reference (and
// runs a bean's remove). Every object an operation returns, other than a String, is
// registered anew. Every failure is reported once (java_obj_error): the object interface's
// error handler with system 8 when the script named one, else a message.
//
// A failing text never changes what is registered: the text is read whole before any object
// or reference is made.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <string>
#include <vector>

#include "bridge/java/java_obj_text.h"
#include "bridge/java/java_objects.h"
#include "bridge/java/java_state.h"
#include "bridge/objects/obj_systems.h"
#include "foundation/messages/yes_no_decimal.h"
#include "ksl/builtins/ksl_automation.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/exec/ksl_ref.h"
#include "screen/field/field_array.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_com.h"
#include "vnt/sm_java.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace {

// JNI looks classes up by their slashed names, so these are not written with dots.
constexpr const char *kPlainHelper = "com/vantorell/jni/UCIHelper";
constexpr const char *kBeanHelper = "com/vantorell/ejb/UCIEJBHelper";
constexpr std::size_t kResultMost = 255;
constexpr std::size_t kHandlerTextMost = 254;
constexpr int kReferenceFlags = 0x40 | 0x100; // by element, occurrence given: not a whole array
// Negative, so that the callers of java_obj_register can tell it from an object id, which is
// positive.
constexpr int kNoMemory = -2;
constexpr int kNoObject = -3;

// ---- The layer's error state ----
struct ErrorState {
    // 0 means success, and operations that return an int hand this code on as their answer after a
    // failure.
    int code = 0;
    int message = 0;
    std::string details;
    std::string exception;
    // The mode of the running operation, not only a note for errors: it selects the helper class
    // and its member ids, and objects registered from results and arguments inherit it. It must be
    // set before a helper is made.
    int bean = 0;
} error_state;

// Stores the failure first, so that a handler or a later query sees it, then words it and hands it
// out. Code 0 only clears the state and reports nothing.
void java_obj_error(int code, int message, const std::string &details)
{
    error_state.code = code;
    error_state.message = message;
    error_state.details = details;
    if (code == 0) {
        error_state.exception.clear();
        return;
    }
    std::string text;
    if (char *formatted = ksl_format_error(message, details.empty() ? nullptr : details.c_str())) {
        text = formatted;
        sm_ffree(formatted);
    } else {
        const char *plain = sm_msg_get(message);
        text = plain ? plain : "";
    }
    // A formatted text that holds the "===>" marker gets no second copy of the details. Without
    // the marker they go on a line of their own.
    if (!details.empty() && text.find("===>") == std::string::npos)
        text += "\nDetails: " + details;
    // The handler gets at most 254 bytes and never the exception's text, which is added afterwards
    // for the message alone. An answer of 1 means the handler took the report, and no message
    // follows.
    std::string handed = text.substr(0, kHandlerTextMost);
    if (sm_obj_report_error(SM_OBJSYS_JAVA, message, handed.c_str()) == 1)
        return;
    if (!error_state.exception.empty())
        text += "\n\n" + error_state.exception;
    sm_qui_msg(text.c_str());
}

// Runs at the start of an operation. Without it, an exception text kept from an earlier failure
// would be appended to the message of the next one.
void reset_errors(int bean)
{
    error_state.code = 0;
    error_state.message = 0;
    error_state.details.clear();
    error_state.exception.clear();
    error_state.bean = bean;
}

// Marks KSL as running for one operation.
class InKsl {
public:
    // The earlier setting is kept and put back on every way out, so an operation that runs inside
    // another one does not end the outer one's mark.
    InKsl() : was_(sm_set_inksl(1)) {}
    ~InKsl() { sm_set_inksl(was_); }
    InKsl(const InKsl &) = delete;
    InKsl &operator=(const InKsl &) = delete;

private:
    int was_;
};

// The calling thread's environment while the bridge runs (the hook's answer says whether it
// does): a native on a Java thread reaches here too, and must not use the runtime thread's.
JNIEnv *java_obj_env()
{
    JNIEnv *runtime = nullptr;
    JNIEnv *env = nullptr;
    if (java_hook(SM_JNI_ENVIRONMENT, &runtime, nullptr, nullptr, 0) == 0 && runtime)
        env = java_env();
    if (!env) {
        // The callers need no report of their own: the code is now -1, and they return it or a
        // null.
        java_obj_error(-1, JV_NOJAVA, "");
        return nullptr;
    }
    return env;
}

// A local reference released at the end of its scope.
template <class T> class Local {
public:
    Local(JNIEnv *env, T object = nullptr) : env_(env), object_(object) {}
    ~Local() { reset(); }
    Local(const Local &) = delete;
    Local &operator=(const Local &) = delete;
    T get() const { return object_; }
    // The reference held so far is deleted before the new one is stored, so the new one must not
    // be the same reference.
    void reset(T object = nullptr)
    {
        if (object_)
            env_->DeleteLocalRef(object_);
        object_ = object;
    }
    // Gives the reference up without deleting it; from here on the caller owns it.
    T release()
    {
        T object = object_;
        object_ = nullptr;
        return object;
    }

private:
    JNIEnv *env_;
    T object_;
};

// The C text is a copy that has to be freed with sm_ffree; a null copy reads as an empty string.
std::string to_text(JNIEnv *env, jstring string)
{
    char *text = java_string_to_c(env, string);
    std::string out = text ? text : "";
    sm_ffree(text);
    return out;
}

// ---- The helper classes: their class references and member ids, kept for the process ----
struct HelperClass {
    // Set last, once every member id is known, so a class that is not null also says that the ids
    // beside it can be used.
    jclass cls = nullptr;
    jmethodID init = nullptr, resolve = nullptr, call = nullptr, get = nullptr, set = nullptr;
};
HelperClass helpers[2];
// These are looked up once, on the helper class found first, and then used for helpers of both
// classes. JNI allows that only for members both classes have from one declaring class.
jmethodID xlate_descriptor, create_ejb;
jfieldID last_obj_error, last_error, last_message, return_value;

// The helper class of the current mode, its members looked up once.
HelperClass *helper_class(JNIEnv *env)
{
    HelperClass &helper = helpers[error_state.bean ? 1 : 0];
    // The fast path: after the first success no lookup by name is made until
    // java_objects_forget_classes clears the entry.
    if (helper.cls)
        return &helper;
    const char *name = error_state.bean ? kBeanHelper : kPlainHelper;
    Local<jclass> found(env, java_find_class(java_state().application_loader, name));
    if (!found.get())
        return nullptr;
    struct Member {
        jmethodID *slot;
        const char *name, *signature;
    } members[] = {
        {&helper.init, "<init>", "()V"},
        {&helper.resolve, "resolveMethod", "(Ljava/lang/Class;Ljava/lang/Object;Ljava/lang/String;I)Ljava/lang/String;"},
        // The arguments go as an Object[]: arrays as String[] and objects as themselves.
        {&helper.call, "callMethod", "(Ljava/lang/Class;Ljava/lang/Object;[Ljava/lang/Object;)I"},
        {&helper.get, "getProperty", "(Ljava/lang/Object;Ljava/lang/String;)Ljava/lang/String;"},
        {&helper.set, "setProperty", "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)I"},
    };
    // A failure part way leaves some ids filled in but cls null, so the next use runs the whole
    // lookup again.
    for (const Member &member : members) {
        *member.slot = env->GetMethodID(found.get(), member.name, member.signature);
        if (!*member.slot) {
            // A failed GetMethodID leaves a Java exception pending, and hardly any JNI call is
            // allowed until it is cleared. The report comes after it, since a script's handler may
            // use Java itself.
            env->ExceptionClear();
            java_obj_error(-1, JV_NOMETHOD, member.name);
            return nullptr;
        }
    }
    // last_obj_error stands for the whole shared group: null means that none of the five ids may
    // be used.
    if (!last_obj_error) {
        xlate_descriptor = env->GetMethodID(found.get(), "xlateDescriptor", "(Ljava/lang/String;)I");
        last_obj_error = env->GetFieldID(found.get(), "lastObjError", "I");
        last_error = env->GetFieldID(found.get(), "lastError", "I");
        last_message = env->GetFieldID(found.get(), "lastMessage", "Ljava/lang/String;");
        return_value = env->GetFieldID(found.get(), "returnValue", "Ljava/lang/Object;");
        if (!xlate_descriptor || !last_obj_error || !last_error || !last_message || !return_value) {
            env->ExceptionClear();
            // Back to null, although this id itself may have been found, so that the next attempt
            // looks the group up again.
            last_obj_error = nullptr;
            java_obj_error(-1, JV_NOMETHOD, "xlateDescriptor");
            return nullptr;
        }
    }
    // The global reference keeps the class loaded, and the method and field ids stay valid only as
    // long as the class does. The local one ends with this scope.
    helper.cls = static_cast<jclass>(env->NewGlobalRef(found.get()));
    return helper.cls ? &helper : nullptr;
}

// Makes a new helper object for each operation, because the helper carries state between calls:
// the descriptor, the error fields and the return value. The caller owns the local reference and
// must release it.
jobject java_obj_helper_new(JNIEnv *env)
{
    HelperClass *helper = helper_class(env);
    jobject made = helper ? env->NewObject(helper->cls, helper->init) : nullptr;
    if (!made) {
        env->ExceptionClear();
        java_obj_error(-1, JV_NOCLASS, error_state.bean ? kBeanHelper : kPlainHelper);
    }
    return made;
}

// After a helper call: a pending exception is described and kept, the helper's error fields
// read. True when the call failed.
bool java_obj_helper_failed(JNIEnv *env, jobject helper)
{
    // The flag is taken before the exception is described, so the answer is true for an exception
    // even when the helper's own code field is 0.
    bool pending = env->ExceptionCheck();
    if (pending) {
        char *text = nullptr;
        if (java_describe_exception(&text) == 1)
            error_state.exception = text;
        sm_ffree(text);
    }
    // Both fields are copied on success too. After a good call the layer's code is therefore the
    // helper's 0, which java_svc_set_property relies on when it returns it.
    error_state.code = env->GetIntField(helper, last_obj_error);
    error_state.message = env->GetIntField(helper, last_error);
    if (error_state.code != 0) {
        Local<jstring> message(env, static_cast<jstring>(env->GetObjectField(helper, last_message)));
        error_state.details = message.get() ? to_text(env, message.get()) : "";
    }
    return error_state.code != 0 || pending;
}

// Reports the helper's failure with defaults for what it left empty.
void helper_error(const char *default_details)
{
    // A helper can fail by its answer or by an exception and leave its fields empty. Then the
    // report goes out as -1 with JV_EXCEPTION and the caller's text, such as "callMethod failed".
    int code = error_state.code ? error_state.code : -1;
    int message = error_state.message ? error_state.message : JV_EXCEPTION;
    std::string details = error_state.details.empty() ? default_details : error_state.details;
    java_obj_error(code, message, details);
}

// A new helper for a Java name and its descriptor; null after a report.
jobject java_obj_new_helper_for(JNIEnv *env, const std::string &value, std::string *name)
{
    std::string descriptor;
    // For "add(II)I" this gives the name "add" and the descriptor "(II)I". The name goes back to
    // the caller, the descriptor into the helper.
    if (!java_text_name(value, name, &descriptor)) {
        java_obj_error(-109, SM_NONAME, value);
        return nullptr;
    }
    jobject helper = java_obj_helper_new(env);
    if (!helper)
        return nullptr;
    // Beans take no descriptor: what follows the name is ignored.
    if (error_state.bean || descriptor.empty())
        return helper;
    std::string normalised;
    // The form is checked before the helper sees it, so a malformed descriptor is refused without
    // a call into Java.
    if (!java_text_descriptor(descriptor, &normalised)) {
        java_obj_error(-1, JV_EXCEPTION, "xlateDescriptor failed");
        env->DeleteLocalRef(helper);
        return nullptr;
    }
    Local<jstring> text(env, java_string_from_c(env, normalised.c_str()));
    // If the Java string could not be made, -1 stands in for the helper's answer and takes the
    // same way out as a refusal.
    jint answer = text.get() ? env->CallIntMethod(helper, xlate_descriptor, text.get()) : -1;
    if (java_obj_helper_failed(env, helper) || answer != 0) {
        helper_error("xlateDescriptor failed");
        env->DeleteLocalRef(helper);
        return nullptr;
    }
    // The same object must be used for resolveMethod and callMethod afterwards, since it is the
    // one that was given the descriptor.
    return helper;
}

// ---- Objects ----
JavaObjectRecord *record_of(int object_id)
{
    // Answers null both for an unknown id and for an object of another kind; object_for_call tells
    // the two apart.
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (!node || !node->object)
        return nullptr;
    // The registry holds the address of the record's innermost head (see java_obj_register). The
    // cast back works only while that head stays the first thing in JavaObjectRecord.
    auto *head = static_cast<SmObjHead *>(node->object);
    return head->kind == SM_OBJ_JAVA ? reinterpret_cast<JavaObjectRecord *>(head) : nullptr;
}

// The answer is the record's own global reference, lent to the caller: it must not be deleted and
// is good only while the object stays registered.
jobject java_obj_ref(int object_id)
{
    JavaObjectRecord *record = record_of(object_id);
    return record ? record->object : nullptr;
}

// The object's text for an exception report.
std::string object_text(JNIEnv *env, jobject object)
{
    if (!object)
        return "";
    Local<jclass> cls(env, env->GetObjectClass(object));
    // toString is the object's own code and may throw. Such an exception is cleared and the text
    // left empty, so that describing one failure does not cause another.
    jmethodID to_string = env->GetMethodID(cls.get(), "toString", "()Ljava/lang/String;");
    if (!to_string) {
        env->ExceptionClear();
        return "";
    }
    Local<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(object, to_string)));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "";
    }
    return text.get() ? to_text(env, text.get()) : "";
}

// A pending exception reported as the failure of an operation; true when there was one.
bool java_obj_check_exception(JNIEnv *env, jobject object, const std::string &operation)
{
    // java_describe_exception answers 0 when nothing is pending, which makes this the normal,
    // silent way out.
    char *text = nullptr;
    if (java_describe_exception(&text) == 0)
        return false;
    // Kept before java_obj_error runs, because that is where it is added to the message.
    error_state.exception = text ? text : "";
    sm_ffree(text);
    std::string details = operation + " failed";
    // With the operation "getTotal" and an object whose toString gives "Order 7", the details read
    // "getTotal failed for Order 7".
    std::string shown = object_text(env, object);
    if (!shown.empty())
        details += " for " + shown;
    java_obj_error(-1, JV_EXCEPTION, details);
    return true;
}

// ---- Arguments ----
struct JavaArg {
    // There is no destructor, and copying an argument copies only its handles. What value and ref
    // hold is released by free_args, or by java_obj_parse_args for an argument that never reached
    // the list, and must be released just once.
    KslValue value{};
    FieldRef ref{};
    bool is_ref = false;
    std::string text;    // a constant's text
    std::string source;  // the argument as written, for messages
};

void free_args(std::vector<JavaArg> &args)
{
    for (JavaArg &arg : args) {
        // The field reference was made from the one inside value, so it is released first.
        if (arg.is_ref)
            fref_release(&arg.ref, 0);
        ksl_value_free(&arg.value);
    }
    args.clear();
}

// Gives a constant the form arg_text expects: 0.1 becomes "0.1" (at most 15 significant digits),
// and an object becomes its id, which the "O" conversion looks up again. An object value without a
// reference becomes "0".
std::string constant_text(const KslValue &value)
{
    char number[64];
    switch (value.type) {
    case KSL_INTEGER:
    case KSL_TRUTH:
        std::snprintf(number, sizeof number, "%d", value.data.integer);
        return number;
    case KSL_DOUBLE:
        std::snprintf(number, sizeof number, "%.15g", value.data.real);
        return number;
    case KSL_OBJECT:
        return std::to_string(value.data.ref ? value.data.ref->object_id : 0);
    case KSL_TEXT:
    case KSL_STRING:
        return value.data.text ? value.data.text : "";
    default:
        return "";
    }
}

int current_occurrence()
{
    // 0 when no KSL frame is active, as when an operation is started from outside a script.
    KslFrame *frame = ksl_current_frame();
    return frame ? frame->context_occurrence : 0;
}

// The arguments after a ",": evaluated, references kept as field references. 0, or a report
// was made.
int java_obj_parse_args(const char **cursor, std::vector<JavaArg> &args)
{
    // Works on a copy of the cursor: the caller's is moved only when the whole list was read.
    // Arguments read before a failure stay in args, and the caller's guard frees them.
    const char *p = *cursor;
    for (;;) {
        p = java_text_skip(p);
        const char *start = p;
        JavaArg arg;
        int status = ksl_arg_read(&p, &arg.value);
        // The argument's text, at most a line of it, for the message.
        const char *end = p > start ? p : start + std::strlen(start);
        arg.source.assign(start, static_cast<std::size_t>(end - start > 80 ? 80 : end - start));
        // An argument that yields no value or uses up no text is a failure, so an empty place
        // between two commas is not passed on as an empty string.
        if (status != 0 || arg.value.type == KSL_EMPTY || p == start) {
            ksl_value_free(&arg.value);
            java_obj_error(-109, SM_MISSARGS, arg.source.empty() ? start : arg.source);
            return -1;
        }
        if (arg.value.type == KSL_REFERENCE) {
            int occurrence = (arg.value.data.ref->subscript_kind & 8) ? current_occurrence() : 0;
            // The reference is opened for writing although it is read first, because
            // java_obj_write_back may store into it after the call.
            if (!ksl_ref_make(arg.value.data.ref, &arg.ref, occurrence, FREF_WRITE)) {
                ksl_value_free(&arg.value);
                java_obj_error(-109, SM_FNUM, arg.source);
                return -1;
            }
            arg.is_ref = true;
        } else {
            arg.text = constant_text(arg.value);
        }
        // Until push_back has succeeded the argument is not in args, so free_args would miss it; a
        // failure has to release it here.
        try {
            args.push_back(arg);
        } catch (...) {
            if (arg.is_ref)
                fref_release(&arg.ref, 0);
            ksl_value_free(&arg.value);
            java_obj_error(-2, SM_MALLOC, arg.source);
            return -1;
        }
        p = java_text_skip(p);
        // The first character that is not a comma ends the list without being judged. Calls go on
        // to check for ")", and bean properties for "]".
        if (*p != ',')
            break;
        p++;
    }
    *cursor = p;
    return 0;
}

bool whole_array(const JavaArg &arg)
{
    // Three things make a whole array: it is a field, no element or occurrence was given, and it
    // is not word wrapped. A word wrapped field also has several occurrences but counts as one
    // text.
    return arg.is_ref && !(arg.ref.flags & kReferenceFlags) && fref_ww_length(&arg.ref) < 0;
}

bool word_wrapped(const JavaArg &arg) { return arg.is_ref && fref_ww_length(&arg.ref) >= 0; }

// The text of an argument's current occurrence as its conversion wants it.
std::string arg_text(JavaArg &arg, char conversion)
{
    std::string text;
    if (!arg.is_ref) {
        text = arg.text;
    } else if (word_wrapped(arg) && !(arg.ref.flags & kReferenceFlags)) {
        // All lines are read together as one text; the extra byte is for the terminator. A length
        // of 0 leaves the text empty.
        int length = fref_ww_length(&arg.ref);
        if (length > 0) {
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
            fref_ww_read(&arg.ref, buffer.data(), length + 1, 0);
            text = buffer.data();
        }
    } else {
        // One occurrence, the one the reference is set to. Callers that want a whole array move it
        // with fref_set_occ before each read.
        char buffer[SM_SCRATCH_SIZE + 1] = "";
        fref_get_text(buffer, &arg.ref);
        buffer[SM_SCRATCH_SIZE] = '\0';
        text = buffer;
    }
    // These two conversions take the text as it stands. The others go on to have yes letters or
    // amount formatting interpreted.
    if (conversion == '-' || conversion == 'O')
        return text;
    const char *yes = sm_yes_letters();
    if (conversion == 'B') {
        // Only the first character is compared with the two yes letters, so a longer word that
        // starts with one of them is true as well.
        if (!text.empty() && (text[0] == yes[0] || text[0] == yes[1]))
            return "true";
        if (strcasecmp(text.c_str(), "true") == 0)
            return "true";
    }
    // Amount formatting away (the field's own edit for a field).
    std::vector<char> work(text.begin(), text.end());
    work.push_back('\0');
    if (arg.is_ref) {
        unsigned char amount[AMT_SIZE];
        fref_strip_amount(&arg.ref, work.data(), fref_amount_format(&arg.ref, amount));
    }
    text = work.data();
    if (conversion == 'B') {
        // What is left for a truth value is a number: "2" and "0.5" are true, "0" and "0.0" are
        // false, and a text that is no number is false.
        int kind = ksl_numeric_kind(text.c_str(), nullptr);
        if (kind == KSL_DOUBLE)
            return std::strtod(text.c_str(), nullptr) != 0.0 ? "true" : "false";
        if (kind == KSL_INTEGER)
            return std::strtol(text.c_str(), nullptr, 10) != 0 ? "true" : "false";
        return "false";
    }
    if (conversion == 'I') {
        // An integer argument loses its fraction without rounding: with "." as the decimal point,
        // "12.75" is passed as "12".
        std::size_t cut = text.find(static_cast<char>(sm_decimal_point()));
        if (cut != std::string::npos)
            text.resize(cut);
    }
    return text;
}

// Both ways give a new local reference that the caller releases. That is why an object is passed
// through NewLocalRef: the record's global reference must survive the call. Null means a report
// was made.
jobject java_obj_arg_value(JNIEnv *env, JavaArg &arg, char conversion)
{
    std::string text = arg_text(arg, conversion);
    jobject value = nullptr;
    if (conversion == 'O') {
        int id = 0;
        jobject object = java_text_object_id(text, &id) ? java_obj_ref(id) : nullptr;
        value = object ? env->NewLocalRef(object) : nullptr;
    } else {
        value = java_string_from_c(env, text.c_str());
    }
    if (!value)
        java_obj_error(-2, SM_MALLOC, arg.source);
    return value;
}

// Declared ahead because storing a returned object registers it, while the definition stands
// further down with the other result code.
int java_obj_register(JNIEnv *env, jobject object, int bean);

// One value the method gave back into a field's occurrence.
void java_obj_store_value(JNIEnv *env, JavaArg &arg, jobject value, char conversion)
{
    if (conversion == 'O') {
        // The field receives an object id, not a text. Null and an object that could not be
        // registered both store 0.
        int id = value ? java_obj_register(env, value, error_state.bean) : 0;
        fref_put_int(&arg.ref, id > 0 ? id : 0);
        return;
    }
    std::string text = value ? to_text(env, static_cast<jstring>(value)) : "";
    // Stays negative for conversions that are not numeric, so they fall through to the text store.
    int written = -1;
    if (conversion == 'B')
        written = fref_put_int(&arg.ref, text == "true" ? 1 : 0);
    else if (conversion == 'F')
        written = fref_put_double(&arg.ref, std::strtod(text.c_str(), nullptr), nullptr);
    else if (conversion == 'L')
        written = fref_put_int(&arg.ref, std::strtol(text.c_str(), nullptr, 10));
    // A numeric store that succeeded ends here. If the field refused the number, the text is
    // stored instead, so the value still reaches the field.
    if (written >= 0 && (conversion == 'B' || conversion == 'F' || conversion == 'L'))
        return;
    if (word_wrapped(arg))
        fref_ww_put(&arg.ref, text.c_str());
    else
        fref_put_text(&arg.ref, text.c_str());
}

// What came back through in/out and array arguments, into their fields.
void java_obj_write_back(JNIEnv *env, jobjectArray array, std::vector<JavaArg> &args, const std::string &codes)
{
    jsize count = static_cast<jsize>(args.size());
    for (jsize i = 0; i < count; i++) {
        JavaArg &arg = args[static_cast<std::size_t>(i)];
        // The codes hold three characters per argument, the last argument first. With three
        // arguments, argument 0 is at offset 6, argument 1 at 3 and argument 2 at 0. The
        // characters are "I" for in/out, "A" for an array, and the conversion letter.
        const char *code = codes.c_str() + 3 * static_cast<std::size_t>(count - 1 - i);
        bool is_array = code[1] == 'A';
        // A constant has no field to receive anything, and a plain input argument keeps its field
        // as it was. Arrays are written back even without the "I".
        if (!arg.is_ref || (code[0] != 'I' && !is_array))
            continue;
        Local<jobject> element(env, env->GetObjectArrayElement(array, i));
        if (!is_array) {
            java_obj_store_value(env, arg, element.get(), code[2]);
            continue;
        }
        // Only an array of strings can be stored element by element; a null or anything else
        // leaves the field untouched.
        if (!element.get() || !env->IsInstanceOf(element.get(), env->FindClass("[Ljava/lang/String;"))) {
            env->ExceptionClear();
            continue;
        }
        auto strings = static_cast<jobjectArray>(element.get());
        jsize length = env->GetArrayLength(strings);
        bool ordinary = !(arg.ref.flags & kReferenceFlags);
        // Cleared first because the returned array may be shorter than the field: three strings
        // written into five occurrences leave the fourth and fifth empty, not holding old values.
        if (ordinary && fref_clear(&arg.ref, 1) != 0) // this array alone, not its partners
            continue;
        for (jsize n = 0; n < length; n++) {
            // Java counts elements from 0, occurrences count from 1. An array longer than the
            // field can take ends at the first occurrence that cannot be set; the call itself
            // still counts as done.
            if (ordinary && !fref_set_occ(&arg.ref, n + 1, FREF_WRITE)) {
                java_obj_error(-5, SM_FNUM, arg.source);
                break;
            }
            Local<jobject> value(env, env->GetObjectArrayElement(strings, n));
            java_obj_store_value(env, arg, value.get(), code[2]);
        }
    }
}

// Resolves, converts and invokes; the helper's returnValue as a new local reference, or null
// (*failed says whether that is a failure).
jobject java_obj_invoke(JNIEnv *env, jclass cls, jobject object, const std::string &method, jobject helper,
                        std::vector<JavaArg> &args, bool *failed)
{
    *failed = true;
    // The ids are filled in already, since making the helper went through helper_class. The mode
    // must still be the one the helper was made in.
    HelperClass &helper_class_ids = helpers[error_state.bean ? 1 : 0];
    jint count = static_cast<jint>(args.size());
    // A null method name asks the helper for a constructor; object is null in that case as well.
    Local<jstring> name(env, method == "<init>" ? nullptr : java_string_from_c(env, method.c_str()));
    // The helper picks the overload from the class, the name, the argument count and the
    // descriptor it was given before, and answers with the conversion codes.
    Local<jstring> answer(env, static_cast<jstring>(env->CallObjectMethod(helper, helper_class_ids.resolve, cls,
                                                                          object, name.get(), count)));
    if (java_obj_helper_failed(env, helper) || !answer.get()) {
        helper_error("resolveMethod failed");
        return nullptr;
    }
    std::string codes = to_text(env, answer.get());
    // The loops below and java_obj_write_back index the codes by argument without further tests,
    // so a text that is too short has to be refused here. Two arguments need at least six
    // characters.
    if (codes.size() < 3 * args.size()) {
        java_obj_error(-1, JV_EXCEPTION, "resolveMethod failed");
        return nullptr;
    }
    Local<jclass> object_class(env, env->FindClass("java/lang/Object"));
    Local<jclass> string_class(env, env->FindClass("java/lang/String"));
    Local<jobjectArray> array(env, env->NewObjectArray(count, object_class.get(), nullptr));
    if (!array.get()) {
        env->ExceptionClear();
        java_obj_error(-2, SM_MALLOC, args.empty() ? method : args.back().source);
        return nullptr;
    }
    for (jint i = 0; i < count; i++) {
        JavaArg &arg = args[static_cast<std::size_t>(i)];
        const char *code = codes.c_str() + 3 * static_cast<std::size_t>(count - 1 - i);
        Local<jobject> element(env);
        if (code[1] == 'A') {
            // A whole array gives one string per occurrence. A constant, a single element or a
            // word wrapped field becomes an array of length 1.
            int occurrences = whole_array(arg) ? fref_num_occurs(&arg.ref) : 1;
            if (occurrences < 0)
                occurrences = 0;
            Local<jobjectArray> strings(env, env->NewObjectArray(occurrences, string_class.get(), nullptr));
            if (!strings.get()) {
                env->ExceptionClear();
                java_obj_error(-2, SM_MALLOC, arg.source);
                return nullptr;
            }
            for (int n = 0; n < occurrences; n++) {
                // Moves the reference itself, so the read that follows sees occurrence n + 1.
                if (whole_array(arg) && !fref_set_occ(&arg.ref, n + 1, FREF_READ)) {
                    java_obj_error(-5, SM_FNUM, arg.source);
                    return nullptr;
                }
                Local<jobject> value(env, java_obj_arg_value(env, arg, code[2]));
                if (!value.get())
                    return nullptr;
                env->SetObjectArrayElement(strings.get(), n, value.get());
            }
            // Ownership moves from strings to element. With get() instead of release() both would
            // delete the same local reference.
            element.reset(strings.release());
        } else {
            element.reset(java_obj_arg_value(env, arg, code[2]));
            if (!element.get())
                return nullptr;
        }
        // The array now keeps the object alive, so the local reference may end with this turn of
        // the loop. Long argument lists therefore do not pile up local references.
        env->SetObjectArrayElement(array.get(), i, element.get());
    }
    // The answer says only whether the call worked. What the method returned waits in the helper's
    // returnValue field.
    jint called = env->CallIntMethod(helper, helper_class_ids.call, cls, object, array.get());
    if (java_obj_helper_failed(env, helper) || called != 0) {
        helper_error("callMethod failed");
        return nullptr;
    }
    // Fields are written only after a successful call, so a method that failed leaves the script's
    // fields as they were.
    if (!args.empty())
        java_obj_write_back(env, array.get(), args, codes);
    *failed = false;
    // Null is also a good result, from a void method or one that returned null, which is why
    // success is told through *failed. For a constructor this is the new object.
    return env->GetObjectField(helper, return_value);
}

// The text of a result: "" for null, a String's first 255 characters, else the id of the
// object registered anew. Null after a report.
const char *java_obj_result_text(JNIEnv *env, jobject result, const std::string &call_text)
{
    // The answer lies in the runtime's scratch buffer, so it is not the caller's to free.
    char *buffer = sm_scratch_buf();
    if (!result) {
        buffer[0] = '\0';
        return buffer;
    }
    Local<jclass> string_class(env, env->FindClass("java/lang/String"));
    if (env->IsInstanceOf(result, string_class.get())) {
        std::string text = to_text(env, static_cast<jstring>(result));
        if (text.size() > kResultMost)
            text.resize(kResultMost);
        std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text.c_str());
        return buffer;
    }
    // Objects such as an Integer are not turned into text but answered as an id. Returning the
    // same object twice gives two ids, each with its own record and reference to be destroyed.
    int id = java_obj_register(env, result, error_state.bean);
    if (id <= 0) {
        java_obj_error(-2, SM_MALLOC, call_text);
        return nullptr;
    }
    std::snprintf(buffer, SM_SCRATCH_SIZE, "%d", id);
    return buffer;
}

int java_obj_register(JNIEnv *env, jobject object, int bean)
{
    if (!object)
        return kNoMemory;
    // The registry outlives this call, so it needs a global reference; the caller's local one
    // stays the caller's to release.
    jobject global = env->NewGlobalRef(object);
    auto *record = new (std::nothrow) JavaObjectRecord{};
    int id = 0;
    if (global && record) {
        record->head.head.kind = SM_OBJ_JAVA;
        // The mode is kept with the object, so a later call by id knows which helper class to use.
        record->head.bean = bean ? 1 : 0;
        record->object = global;
        id = pr_make_id(0, SM_OBJ_JAVA, &record->head.head);
    }
    // One way out for three failures: no reference, no record or no id. Each part is released only
    // if it was made, and nothing stays registered.
    if (id <= 0) {
        if (record)
            obj_release_attachments(&record->head.head);
        delete record;
        if (global)
            env->DeleteGlobalRef(global);
        return kNoMemory;
    }
    return id;
}

// The object of an id as a call needs it: 0, or the report made (-3 none, -10 not Java).
int object_for_call(int object_id, JavaObjectRecord **record)
{
    // Looked up here as well as in record_of, because an unknown id and an object of the wrong
    // kind are reported with different codes.
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (!node || !node->object) {
        java_obj_error(-3, SM_PR_OBJID, "");
        return -1;
    }
    *record = record_of(object_id);
    if (!*record) {
        java_obj_error(-10, SM_PR_OBJ_TYPE, "");
        return -1;
    }
    return 0;
}

// ---- The component systems' operations ----
int create(const char *text, int bean)
{
    reset_errors(bean);
    InKsl in_ksl;
    JNIEnv *env = java_obj_env();
    if (!env)
        return error_state.code;
    bool parenthesised = false;
    // The command name may be missing, since the object interface can hand over just the
    // arguments. For a bean it was already taken off by sm_ejb_obj_create.
    const char *p = java_text_open(text, bean ? "sm_ejb_obj_create" : "sm_java_obj_create", &parenthesised);
    std::string value;
    if (!java_text_value(&p, &value)) {
        java_obj_error(-109, SM_MISSARGS, p);
        return error_state.code;
    }
    std::string name;
    Local<jobject> helper(env, java_obj_new_helper_for(env, value, &name));
    if (!helper.get())
        return error_state.code;
    std::vector<JavaArg> args;
    // Frees the arguments on each of the returns below, so none of them needs to call free_args
    // itself.
    struct Freed {
        std::vector<JavaArg> &args;
        ~Freed() { free_args(args); }
    } freed{args};
    // Beans are created without arguments: a "," after the bean's name is left in the text and
    // then refused as excess.
    if (!bean && *java_text_skip(p) == ',') {
        p = java_text_skip(p) + 1;
        if (java_obj_parse_args(&p, args) != 0)
            return error_state.code;
    }
    const char *rest = nullptr;
    if (int message = java_text_end(p, parenthesised, &rest)) {
        java_obj_error(-1, message, rest);
        return error_state.code;
    }
    // java_text_name turned each "/" into ".", and this turns them back for the bean's lookup:
    // both "shop/Cart" and "shop.Cart" arrive as "shop/Cart". Plain classes are searched by the
    // dotted name.
    std::string slashed = name;
    for (char &c : slashed)
        if (c == '.')
            c = '/';
    int id = 0;
    jobject made = nullptr;
    std::string operation;
    if (!bean) {
        operation = "new " + name;
        Local<jclass> cls(env, java_find_class_quiet(java_state().application_loader, name.c_str()));
        if (!cls.get()) {
            env->ExceptionClear();
            java_obj_error(-1, JV_NOCLASS, name);
            return error_state.code;
        }
        bool failed = false;
        // No object is passed, only the class and "<init>", and the new object comes back as the
        // invocation's result.
        made = java_obj_invoke(env, cls.get(), nullptr, "<init>", helper.get(), args, &failed);
        if (failed)
            return error_state.code;
    } else {
        operation = "createEJB";
        const char *url = sm_prop_get_str(PR_APPLICATION, PR_PROVIDER_URL);
        Local<jstring> name_string(env, java_string_from_c(env, slashed.c_str()));
        // An unset or empty provider URL is passed as a Java null, not as an empty string.
        Local<jstring> url_string(env, url && *url ? java_string_from_c(env, url) : nullptr);
        if (!create_ejb) {
            // Looked up on the bean helper's class, which is known to be loaded because the helper
            // was made in bean mode.
            create_ejb = env->GetMethodID(helpers[1].cls, "createEJB",
                                          "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;");
            if (!create_ejb) {
                env->ExceptionClear();
                java_obj_error(-1, JV_NOMETHOD, "createEJB");
                return error_state.code;
            }
        }
        made = env->CallObjectMethod(helper.get(), create_ejb, name_string.get(), url_string.get());
        // Unlike a plain call, a null result is a failure here even if the helper recorded no
        // error.
        if (java_obj_helper_failed(env, helper.get()) || !made) {
            if (made)
                env->DeleteLocalRef(made);
            helper_error("createEJB failed");
            return error_state.code;
        }
    }
    Local<jobject> object(env, made);
    if (object.get()) {
        id = java_obj_register(env, object.get(), bean);
        if (id <= 0)
            java_obj_error(-2, SM_MALLOC, name);
    }
    // Checked last, because an exception may still be pending after the object was registered. The
    // object is then taken out of the registry again, so a failed create leaves no id behind.
    if (java_obj_check_exception(env, object.get(), operation) && id > 0) {
        sm_obj_delete_id(id);
        id = 0;
    }
    // 0 is never answered: without an id the recorded code is returned, or -1 when none was
    // recorded.
    return id > 0 ? id : (error_state.code ? error_state.code : -1);
}

const char *call(const char *text, int bean_mode)
{
    reset_errors(bean_mode);
    InKsl in_ksl;
    JNIEnv *env = java_obj_env();
    if (!env)
        return nullptr;
    bool parenthesised = false;
    const char *p = java_text_open(text, bean_mode ? "sm_ejb_call" : "sm_java_call", &parenthesised);
    std::string value;
    int object_id = 0;
    // The id may be a quoted text or a number, since both pass through java_text_value first.
    if (!java_text_value(&p, &value) || !java_text_object_id(value, &object_id)) {
        java_obj_error(-109, SM_MISSARGS, p);
        return nullptr;
    }
    JavaObjectRecord *record = nullptr;
    if (object_for_call(object_id, &record) != 0)
        return nullptr;
    // The object's own mode replaces the caller's, and this must come before the helper is made.
    // It is what lets sm_ejb_call go through the plain entry.
    error_state.bean = record->head.bean;
    if (*p != ',') {
        java_obj_error(-109, SM_MISSCOMMA, p);
        return nullptr;
    }
    p++;
    if (!java_text_value(&p, &value)) {
        java_obj_error(-109, SM_MISSARGS, p);
        return nullptr;
    }
    // The name may carry a descriptor to choose an overload, as in "add(II)I"; without one the
    // helper goes by name and argument count.
    std::string method;
    Local<jobject> helper(env, java_obj_new_helper_for(env, value, &method));
    if (!helper.get())
        return nullptr;
    std::vector<JavaArg> args;
    struct Freed {
        std::vector<JavaArg> &args;
        ~Freed() { free_args(args); }
    } freed{args};
    if (*java_text_skip(p) == ',') {
        p = java_text_skip(p) + 1;
        if (java_obj_parse_args(&p, args) != 0)
            return nullptr;
    }
    const char *rest = nullptr;
    if (int message = java_text_end(p, parenthesised, &rest)) {
        java_obj_error(-1, message, rest);
        return nullptr;
    }
    // The handlers that ran while the arguments were read may have destroyed the object.
    record = record_of(object_id);
    if (!record) {
        java_obj_error(-3, SM_PR_OBJID, "");
        return nullptr;
    }
    // Fetched again through the new record: the pointer obtained before the arguments were read
    // must not be used from here on.
    jobject object = record->object;
    Local<jclass> cls(env, env->GetObjectClass(object));
    bool failed = false;
    Local<jobject> result(env, java_obj_invoke(env, cls.get(), object, method, helper.get(), args, &failed));
    // A failed invocation has already been reported, so the exception check runs only after a
    // successful one.
    if (failed || java_obj_check_exception(env, object, method))
        return nullptr;
    return java_obj_result_text(env, result.get(), text ? text : "");
}

const char *java_svc_get_property(int object_id, const char *name)
{
    JavaObjectRecord *record = record_of(object_id);
    // Answers null without a report, unlike the call operations, which report an unknown id.
    if (!record || !name)
        return nullptr;
    error_state.bean = record->head.bean;
    JNIEnv *env = java_obj_env();
    if (!env)
        return nullptr;
    Local<jobject> helper(env, java_obj_helper_new(env));
    if (!helper.get())
        return nullptr;
    Local<jstring> property(env, java_string_from_c(env, name));
    Local<jobject> answer(env, env->CallObjectMethod(helper.get(), helpers[error_state.bean ? 1 : 0].get,
                                                     record->object, property.get()));
    if (java_obj_check_exception(env, record->object, std::string("getProperty(") + name + ")"))
        return nullptr;
    // A property that is null gives a null answer, while java_obj_result_text alone would turn it
    // into an empty text.
    return answer.get() ? java_obj_result_text(env, answer.get(), name) : nullptr;
}

int java_svc_set_property(int object_id, const char *name, const char *value)
{
    JavaObjectRecord *record = record_of(object_id);
    if (!record || !name)
        return kNoObject;
    reset_errors(record->head.bean);
    JNIEnv *env = java_obj_env();
    if (!env)
        return error_state.code;
    Local<jobject> helper(env, java_obj_helper_new(env));
    if (!helper.get())
        return error_state.code;
    Local<jstring> property(env, java_string_from_c(env, name));
    // A null value sets the property to an empty string.
    Local<jstring> text(env, java_string_from_c(env, value ? value : ""));
    jint answer = env->CallIntMethod(helper.get(), helpers[error_state.bean ? 1 : 0].set, record->object,
                                     property.get(), text.get());
    if (java_obj_helper_failed(env, helper.get()) || answer != 0)
        helper_error("setProperty failed");
    // 0 after a success, because java_obj_helper_failed has just copied the helper's code.
    return error_state.code;
}

// A bean's property: "get"/"set" and the name as written, indexes in "[" "]" after it; for a
// set the value goes first, then the indexes.
const char *java_obj_bean_property(int *out_code, int object_id, const char *property, const char *value)
{
    reset_errors(1);
    InKsl in_ksl;
    JNIEnv *env = java_obj_env();
    // Every return goes through this, so the caller's code is set on success and failure alike;
    // the caller may pass no place for it.
    auto done = [&](const char *answer) {
        if (out_code)
            *out_code = error_state.code;
        return answer;
    };
    if (!env)
        return done(nullptr);
    const char *p = java_text_skip(property ? property : "");
    std::string written;
    // Only the part before "[" or a blank is the name; for "Price[2]" the indexes are read further
    // down.
    while (*p && *p != '[' && *p != ' ' && *p != '\t')
        written += *p++;
    std::string name, ignored;
    // Letters keep their case, so "Price" calls getPrice but "price" calls getprice. A descriptor
    // is not accepted here, and text behind the name makes it invalid.
    if (!java_text_name(written, &name, &ignored) || !ignored.empty()) {
        java_obj_error(-109, SM_NONAME, property ? property : "");
        return done(nullptr);
    }
    Local<jobject> helper(env, java_obj_helper_new(env));
    if (!helper.get())
        return done(nullptr);
    std::vector<JavaArg> args;
    struct Freed {
        std::vector<JavaArg> &args;
        ~Freed() { free_args(args); }
    } freed{args};
    // Setting "Price[2]" to "9.5" calls setPrice with "9.5" and then 2. The value is a constant,
    // so nothing is written back for it.
    if (value) {
        JavaArg arg;
        arg.text = value;
        arg.source = value;
        args.push_back(arg);
    }
    p = java_text_skip(p);
    if (*p == '[') {
        p++;
        if (java_obj_parse_args(&p, args) != 0)
            return done(nullptr);
        p = java_text_skip(p);
        if (*p != ']') {
            java_obj_error(-7, SM_PR_PROP_ITEM, p);
            return done(nullptr);
        }
        p++;
    }
    p = java_text_skip(p);
    if (*p) {
        java_obj_error(-1, SM_EXCESS, p);
        return done(nullptr);
    }
    JavaObjectRecord *record = nullptr;
    // Looked up only after the indexes were evaluated, because evaluating them can run script code
    // that destroys the object.
    if (object_for_call(object_id, &record) != 0)
        return done(nullptr);
    std::string method = (value ? "set" : "get") + name;
    Local<jclass> cls(env, env->GetObjectClass(record->object));
    bool failed = false;
    Local<jobject> result(env, java_obj_invoke(env, cls.get(), record->object, method, helper.get(), args, &failed));
    if (failed || java_obj_check_exception(env, record->object, method))
        return done(nullptr);
    // A set has no answer text; its outcome is in *out_code.
    if (value)
        return done(nullptr);
    return done(java_obj_result_text(env, result.get(), property ? property : ""));
}

int java_svc_destroy(void *record_pointer)
{
    auto *record = static_cast<JavaObjectRecord *>(record_pointer);
    JNIEnv *env = java_obj_env();
    if (!env)
        return error_state.code;
    // Copied out because the record is deleted before the reference is released.
    jobject object = record->object;
    if (record->head.bean && object) {
        Local<jclass> cls(env, env->GetObjectClass(object));
        jmethodID remove = env->GetMethodID(cls.get(), "remove", "()V");
        // A bean whose class has no remove is not an error: the exception from the lookup is
        // cleared and the release goes on.
        if (remove)
            env->CallVoidMethod(object, remove);
        else
            env->ExceptionClear();
    }
    obj_release_attachments(&record->head.head);
    // An exception from remove is reported but does not stop the release. It has to be checked
    // while the reference still exists, because the report calls the object's toString.
    java_obj_check_exception(env, object, "remove");
    delete record;
    if (object)
        env->DeleteGlobalRef(object);
    return 0;
}

int java_svc_create(const char *text) { return sm_java_obj_create(text, 0); }

// A bean request's text without its function name in front: blanks, the name, blanks.
const char *ejb_strip_name(const char *text, const char *name)
{
    const char *p = java_text_skip(text ? text : "");
    const std::size_t length = std::strlen(name);
    // Takes the name off only when it stands in front, so a text that already starts with the
    // arguments passes unchanged.
    if (std::strncmp(p, name, length) == 0)
        p = java_text_skip(p + length);
    return p;
}

const char *ejb_svc_get_property(int object_id, const char *name)
{
    return java_obj_bean_property(nullptr, object_id, name, nullptr);
}
int ejb_svc_set_property(int object_id, const char *name, const char *value)
{
    int code = 0;
    // A null value would make java_obj_bean_property read the property instead of setting it, so
    // it is replaced by an empty text.
    java_obj_bean_property(&code, object_id, name, value ? value : "");
    return code;
}

// A bean goes as a Java object does: java_svc_destroy calls its remove.
int ejb_svc_destroy(void *record) { return java_svc_destroy(record); }

// The entries are matched by position with the members of ObjectServiceOps; a null marks an
// operation this system does not supply.
const ObjectServiceOps kJavaSystem = {
    sm_java_call, java_svc_create, java_svc_destroy, nullptr, nullptr, nullptr, java_svc_get_property,
    java_svc_set_property, nullptr,
};
const ObjectServiceOps kBeanSystem = {
    sm_ejb_call, sm_ejb_obj_create, ejb_svc_destroy, nullptr, nullptr, nullptr, ejb_svc_get_property, ejb_svc_set_property,
    nullptr,
};

} // namespace

void java_objects_register()
{
    // The tables are constants of this unit, so the pointers handed over stay valid for the whole
    // run.
    sm_obj_register_service(SM_OBJSYS_JAVA, &kJavaSystem);
    sm_obj_register_service(SM_OBJSYS_EJB, &kBeanSystem);
}

// Needed before another virtual machine is used, since class references and member ids belong to
// the one that made them. With a null env the references are dropped without a JNI call.
void java_objects_forget_classes(JNIEnv *env)
{
    for (HelperClass &helper : helpers) {
        if (helper.cls && env)
            env->DeleteGlobalRef(helper.cls);
        helper = HelperClass{};
    }
    xlate_descriptor = nullptr;
    create_ejb = nullptr;
    // Clearing this one is enough for the five shared ids: helper_class looks them all up again
    // when it is null.
    last_obj_error = nullptr;
}

// Both values describe the latest operation that set them and are overwritten by the next one.
int java_obj_last_error() { return error_state.code; }
int java_obj_last_message() { return error_state.message; }

int java_obj_register_object(JNIEnv *env, jobject object, int bean) { return java_obj_register(env, object, bean); }

extern "C" int sm_java_obj_create(const char *text, int bean) { return create(text, bean); }
extern "C" const char *sm_java_call(const char *text) { return call(text, 0); }
// A bean is made and called as a Java object in bean mode; a call's mode is its object's.
extern "C" int sm_ejb_obj_create(const char *text)
{
    return sm_java_obj_create(ejb_strip_name(text, "sm_ejb_obj_create"), 1);
}
// The name has to be taken off here, because call runs in plain mode at first and would recognise
// only "sm_java_call" in front.
extern "C" const char *sm_ejb_call(const char *text) { return sm_java_call(ejb_strip_name(text, "sm_ejb_call")); }
