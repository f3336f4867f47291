// The natives of the object classes. Each converts its string arguments, then, inside the
// runtime lock and the monitor of the application's peer, reads the object id from the peer,
// calls one runtime function and converts a text result; objects come back as their peers.
//
// The runtime lock is taken before the monitor: the runtime thread holds the lock whenever it
// runs runtime code and may run a Java handler that calls back here, so a Java thread must
// never hold the monitor while it waits for the lock. Everything uses the environment the
// native was called with (or, for the shared services, that of the calling thread).
#include <string>
#include <vector>

#include "bridge/java/java_natives.h"
#include "bridge/java/java_peers.h"
#include "bridge/java/java_state.h"
#include "foundation/os/os_runtime_lock.h"
#include "manager/input/motion.h"
#include "property/core/pr_request.h"
#include "screen/field/field_obj.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_rules.h"

namespace {

// One native's call: the lock and the monitor for its life, and the texts it made.
class NativeCall {
public:
    // The runtime lock comes first, so the application's object and the peer's id are read under
    // it. A null self, as the application natives pass, gives id 0. Without an application object
    // the call runs under the lock alone; if the monitor cannot be entered, monitor_ is reset so
    // that the destructor does not leave a monitor this thread does not hold.
    NativeCall(JNIEnv *env, jobject self) : env_(env)
    {
        os_runtime_enter();
        monitor_ = java_state().application;
        if (monitor_ && env_->MonitorEnter(monitor_) != JNI_OK)
            monitor_ = nullptr;
        id_ = self ? java_peer_id(env_, self) : 0;
    }
    // Runs after the native's return value has been made, so peers and Java strings are still
    // produced under the lock. The monitor is left before the lock, the reverse of the way in. The
    // converted texts are freed last, after the runtime function they were passed to has returned.
    ~NativeCall()
    {
        if (monitor_)
            env_->MonitorExit(monitor_);
        os_runtime_leave();
        for (char *text : texts_)
            sm_ffree(text);
    }
    // A copy would leave the lock and the monitor twice and free the texts twice.
    NativeCall(const NativeCall &) = delete;
    NativeCall &operator=(const NativeCall &) = delete;

    int id() const { return id_; }
    // The result belongs to the call and is valid until it ends, so natives must not free or keep
    // it. It can be null, which the natives either pass on or replace.
    const char *text(jstring string)
    {
        char *text = java_string_to_c(env_, string);
        if (text)
            texts_.push_back(text);
        return text;
    }
    jstring string(const char *text) { return java_string_from_c(env_, text); }
    // Runtime functions answer with an id; 0 and negative values reach Java as null.
    jobject peer(int object_id) { return object_id > 0 ? java_peer_of_id(object_id) : nullptr; }

private:
    JNIEnv *env_;
    jobject monitor_ = nullptr;
    int id_ = 0;
    std::vector<char *> texts_;
};

// A positive answer is true. 0 and negative answers such as -1 both give JNI_FALSE, so Java cannot
// tell them apart.
jboolean boolean(int answer) { return answer > 0 ? JNI_TRUE : JNI_FALSE; }

// ---- Application ----
jobject JNICALL app_screen_by_name(JNIEnv *env, jobject, jstring name, jint instance)
{
    NativeCall call(env, nullptr);
    return call.peer(sm_prop_id_screen(call.text(name), instance));
}
jobject JNICALL app_screen_by_level(JNIEnv *env, jobject, jint level)
{
    NativeCall call(env, nullptr);
    return call.peer(sm_prop_id_screen_num(level));
}
jobject JNICALL app_widget(JNIEnv *env, jobject, jint id)
{
    NativeCall call(env, nullptr);
    // The id comes from the Java caller and goes straight to the peer lookup, with no runtime
    // function in between.
    return call.peer(id);
}

// ---- Screen ----
jobject JNICALL screen_field(JNIEnv *env, jobject self, jint number)
{
    NativeCall call(env, self);
    return call.peer(sm_prop_id_widget_num(call.id(), number));
}
jobject JNICALL screen_widget(JNIEnv *env, jobject self, jstring name)
{
    NativeCall call(env, self);
    const char *text = call.text(name);
    return call.peer(text ? sm_prop_id_widget(call.id(), text) : 0);
}

// ---- Widget ----
jint JNICALL widget_get_int(JNIEnv *env, jobject self, jint property, jint occurrence)
{
    NativeCall call(env, self);
    // Java passes the property before the occurrence, while the runtime function takes them the
    // other way round. Both are ints, so a mix-up would still compile; the same holds for the
    // other get and set natives here.
    return sm_prop_get_x_int(call.id(), occurrence, property);
}
jstring JNICALL widget_get_str(JNIEnv *env, jobject self, jint property, jint occurrence)
{
    NativeCall call(env, self);
    // The property's text becomes a Java string before the lock is released, so later runtime
    // calls cannot change what Java sees.
    return call.string(sm_prop_get_x_str(call.id(), occurrence, property));
}
jdouble JNICALL widget_get_dbl(JNIEnv *env, jobject self, jint property, jint occurrence)
{
    NativeCall call(env, self);
    return sm_prop_get_x_dbl(call.id(), occurrence, property);
}
jint JNICALL widget_set_int(JNIEnv *env, jobject self, jint property, jint occurrence, jint value)
{
    NativeCall call(env, self);
    return sm_prop_set_x_int(call.id(), occurrence, property, value);
}
jint JNICALL widget_set_str(JNIEnv *env, jobject self, jint property, jint occurrence, jstring value)
{
    NativeCall call(env, self);
    // The converted text is passed on as it is, null included, unlike in field_putfield, which
    // replaces null by an empty text.
    return sm_prop_set_x_str(call.id(), occurrence, property, call.text(value));
}
jint JNICALL widget_set_dbl(JNIEnv *env, jobject self, jint property, jint occurrence, jdouble value)
{
    NativeCall call(env, self);
    return sm_prop_set_x_dbl(call.id(), occurrence, property, value);
}
jobject JNICALL widget_application(JNIEnv *env, jobject self)
{
    NativeCall call(env, self);
    return call.peer(PR_APPLICATION);
}

// The four service objects: made on first request, kept until the bridge ends; a failed
// creation is tried again on the next request.
jobject service(JNIEnv *env, jobject self, jobject JavaBridgeState::*slot, const char *name, bool with_application)
{
    NativeCall call(env, self);
    JavaBridgeState &state = java_state();
    // Checked and filled inside the lock, so two Java threads asking at once do not make two
    // objects. slot points to a member of the state, which lets one function serve all four.
    // java_service_call also fills the ws and tp slots and must create them in the same way, since
    // whichever runs first decides the object both use.
    if (!(state.*slot)) {
        state.*slot = with_application ? java_new_app_object(state.application_loader, nullptr, name)
                                       : java_new_object(state.application_loader, nullptr, name);
    }
    return state.*slot;
}
jobject JNICALL widget_com(JNIEnv *env, jobject self)
{
    // service() makes the NativeCall, so these wrappers have none of their own.
    return service(env, self, &JavaBridgeState::com_functions, "com.vantorell.jni.ComFunctions", true);
}
jobject JNICALL widget_wle(JNIEnv *env, jobject self)
{
    return service(env, self, &JavaBridgeState::wle_server_functions, "com.vantorell.jni.WLEServerFunctions", false);
}
jobject JNICALL widget_ws(JNIEnv *env, jobject self)
{
    return service(env, self, &JavaBridgeState::ws_functions, "com.vantorell.jni.WSFunctions", false);
}
jobject JNICALL widget_tp(JNIEnv *env, jobject self)
{
    return service(env, self, &JavaBridgeState::tp_functions, "com.vantorell.jni.TPFunctions", true);
}

// ---- Field ----
jobject JNICALL field_screen(JNIEnv *env, jobject self)
{
    NativeCall call(env, self);
    return call.peer(pr_obj_screen_id(0, call.id()));
}
jint JNICALL field_amt_format(JNIEnv *env, jobject self, jint occurrence, jstring text)
{
    NativeCall call(env, self);
    return obj_amt_format(0, call.id(), occurrence, call.text(text));
}
jint JNICALL field_clear_array(JNIEnv *env, jobject self)
{
    NativeCall call(env, self);
    return obj_clear_array(0, call.id(), 1);
}
jint JNICALL field_ioccur(JNIEnv *env, jobject self, jint occurrence, jint count)
{
    NativeCall call(env, self);
    return obj_insdel_occurs(0, call.id(), occurrence, count);
}
jdouble JNICALL field_dblval(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    return obj_dblval(0, call.id(), occurrence);
}
jint JNICALL field_dtofield(JNIEnv *env, jobject self, jint occurrence, jdouble value, jstring format)
{
    NativeCall call(env, self);
    return obj_dtofield(0, call.id(), occurrence, value, call.text(format));
}
jint JNICALL field_fval(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    return obj_fval(0, call.id(), occurrence);
}
jstring JNICALL field_getfield(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    // Room for the whole data of the field, however long it shifts.
    int length = obj_length(0, call.id());
    // At least 256 bytes with the closing zero: a length of 40 gives 256, and a length of 1000
    // gives 1001. The buffer starts zeroed, so if obj_getfield writes nothing Java gets an empty
    // string.
    std::vector<char> buffer(static_cast<size_t>(length > 255 ? length : 255) + 1, '\0');
    obj_getfield(buffer.data(), 0, call.id(), occurrence);
    buffer.back() = '\0';
    return call.string(buffer.data());
}
jint JNICALL field_gofield(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    return sm_id_gofield(call.id(), 0, occurrence);
}
jint JNICALL field_intval(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    return static_cast<jint>(obj_intval(0, call.id(), occurrence));
}
jboolean JNICALL field_is_no(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    return boolean(obj_is_no(0, call.id(), occurrence));
}
jboolean JNICALL field_is_yes(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    return boolean(obj_is_yes(0, call.id(), occurrence));
}
jboolean JNICALL field_is_null(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    return boolean(obj_null(0, call.id(), occurrence));
}
jint JNICALL field_off_gofield(JNIEnv *env, jobject self, jint occurrence, jint offset)
{
    NativeCall call(env, self);
    return sm_id_off_gofield(call.id(), 0, occurrence, offset);
}
jint JNICALL field_putfield(JNIEnv *env, jobject self, jint occurrence, jstring text)
{
    NativeCall call(env, self);
    const char *value = call.text(text);
    // A null text is replaced by an empty one, so obj_putfield_by_id gets a string in either case.
    return obj_putfield_by_id(0, call.id(), occurrence, value ? value : "");
}
jint JNICALL field_itofield(JNIEnv *env, jobject self, jint occurrence, jint value)
{
    NativeCall call(env, self);
    return obj_itofield(0, call.id(), occurrence, value);
}

// ---- Grid and Group ----
jint JNICALL members_count(JNIEnv *env, jobject self)
{
    NativeCall call(env, self);
    return pr_num_items(0, call.id(), 0, PR_MEMBER);
}
jobject JNICALL member_peer(JNIEnv *env, jobject self, jint item)
{
    NativeCall call(env, self);
    return call.peer(sm_prop_get_m_int(call.id(), PR_MEMBER, item));
}
// The selection functions take a group's name, not its id. The name is copied, so it no longer
// depends on the runtime's text, and a missing name gives an empty one. It reads a property, so it
// must be called while a NativeCall is alive.
std::string group_name(int id)
{
    const char *name = sm_prop_get_str(id, PR_NAME);
    return name ? name : "";
}
jboolean JNICALL group_is_selected(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    // The answer 1 alone means selected; other values, positive ones included, give false, unlike
    // in boolean(). The temporary name lives until sm_isselected has returned.
    return sm_isselected(group_name(call.id()).c_str(), occurrence) == 1 ? JNI_TRUE : JNI_FALSE;
}
void JNICALL group_select(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    // The Java method is void, so the runtime's answer is dropped; group_deselect does the same.
    sm_select(group_name(call.id()).c_str(), occurrence);
}
void JNICALL group_deselect(JNIEnv *env, jobject self, jint occurrence)
{
    NativeCall call(env, self);
    sm_deselect(group_name(call.id()).c_str(), occurrence);
}

// JNINativeMethod holds a plain void pointer, so from here on the compiler cannot check a function
// against its signature text. A wrong pairing shows up only at run time.
template <class F> void *fn(F function) { return reinterpret_cast<void *>(function); }

// jni.h declares the name and signature as char pointers without const, hence the casts; the texts
// are literals and must not be written to.
#define NATIVE(name, signature, function) {const_cast<char *>(name), const_cast<char *>(signature), fn(function)}

const JNINativeMethod kApplication[] = {
    NATIVE("getScreenByName", "(Ljava/lang/String;I)Lcom/vantorell/jni/ScreenInterface;", app_screen_by_name),
    NATIVE("getScreenByLevel", "(I)Lcom/vantorell/jni/ScreenInterface;", app_screen_by_level),
    NATIVE("getWidget", "(I)Lcom/vantorell/jni/WidgetInterface;", app_widget),
};
const JNINativeMethod kScreen[] = {
    NATIVE("getField", "(I)Lcom/vantorell/jni/FieldInterface;", screen_field),
    NATIVE("getWidget", "(Ljava/lang/String;)Lcom/vantorell/jni/WidgetInterface;", screen_widget),
};
const JNINativeMethod kWidget[] = {
    NATIVE("get_int", "(II)I", widget_get_int),
    NATIVE("get_str", "(II)Ljava/lang/String;", widget_get_str),
    NATIVE("get_dbl", "(II)D", widget_get_dbl),
    NATIVE("set_int", "(III)I", widget_set_int),
    NATIVE("set_str", "(IILjava/lang/String;)I", widget_set_str),
    NATIVE("set_dbl", "(IID)I", widget_set_dbl),
    NATIVE("getApplication", "()Lcom/vantorell/jni/ApplicationInterface;", widget_application),
    NATIVE("getComFunctions", "()Lcom/vantorell/jni/ComFunctionsInterface;", widget_com),
    NATIVE("getWLEServerFunctions", "()Lcom/vantorell/jni/WLEServerFunctionsInterface;", widget_wle),
    NATIVE("getWSFunctions", "()Lcom/vantorell/jni/WSFunctionsInterface;", widget_ws),
    NATIVE("getTPFunctions", "()Lcom/vantorell/jni/TPFunctionsInterface;", widget_tp),
};
const JNINativeMethod kField[] = {
    NATIVE("getScreen", "()Lcom/vantorell/jni/ScreenInterface;", field_screen),
    NATIVE("amt_format", "(ILjava/lang/String;)I", field_amt_format),
    NATIVE("clear_array", "()I", field_clear_array),
    NATIVE("ioccur", "(II)I", field_ioccur),
    NATIVE("dblval", "(I)D", field_dblval),
    NATIVE("dtofield", "(IDLjava/lang/String;)I", field_dtofield),
    NATIVE("fval", "(I)I", field_fval),
    NATIVE("getfield", "(I)Ljava/lang/String;", field_getfield),
    NATIVE("gofield", "(I)I", field_gofield),
    NATIVE("intval", "(I)I", field_intval),
    NATIVE("is_no", "(I)Z", field_is_no),
    NATIVE("is_yes", "(I)Z", field_is_yes),
    NATIVE("is_null", "(I)Z", field_is_null),
    NATIVE("off_gofield", "(II)I", field_off_gofield),
    NATIVE("putfield", "(ILjava/lang/String;)I", field_putfield),
    NATIVE("itofield", "(II)I", field_itofield),
};
const JNINativeMethod kGrid[] = {
    NATIVE("numColumns", "()I", members_count),
    NATIVE("getColumn", "(I)Lcom/vantorell/jni/FieldInterface;", member_peer),
};
const JNINativeMethod kGroup[] = {
    NATIVE("numMembers", "()I", members_count),
    NATIVE("getMember", "(I)Lcom/vantorell/jni/FieldInterface;", member_peer),
    NATIVE("isSelected", "(I)Z", group_is_selected),
    NATIVE("select", "(I)V", group_select),
    NATIVE("deselect", "(I)V", group_deselect),
};

#undef NATIVE

// Takes the array by reference, so its length is known at compile time and a new entry is counted
// without further change.
template <size_t N> constexpr int count_of(const JNINativeMethod (&)[N]) { return static_cast<int>(N); }

// Class names use dots here, while the signatures above use slashes; the two forms are not
// interchangeable. A new table of natives needs a row here to be handed out.
const JavaNativeRow kRows[] = {
    {"com.vantorell.jni.Application", kApplication, count_of(kApplication)},
    {"com.vantorell.jni.Screen", kScreen, count_of(kScreen)},
    {"com.vantorell.jni.Widget", kWidget, count_of(kWidget)},
    {"com.vantorell.jni.Field", kField, count_of(kField)},
    {"com.vantorell.jni.Grid", kGrid, count_of(kGrid)},
    {"com.vantorell.jni.Group", kGroup, count_of(kGroup)},
};

} // namespace

const JavaNativeRow *java_object_natives(int *count)
{
    // count may be null. The rows are static data, valid for the whole program, and must not be
    // freed.
    if (count)
        *count = static_cast<int>(std::size(kRows));
    return kRows;
}
