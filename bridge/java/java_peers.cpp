// Peers of runtime objects. A peer is made with the object's id by the constructor "(I)V" of
// the class that stands for the object's kind; the class and its constructor are kept for the
// life of the process. The object owns its peer: its destruction releases the peer (and the
// handler the object was given), so a later request for a new object with the same id gets a
// new peer.
#include <string>

#include "bridge/java/java_peers.h"
#include "bridge/java/java_state.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"

namespace {

struct PeerClass {
    const char *name;
    jclass cls;          // global reference, made on first use
    jmethodID constructor;
};

PeerClass peer_classes[] = {
    {"com.vantorell.jni.Screen", nullptr, nullptr},      // 0 screen
    {"com.vantorell.jni.Group", nullptr, nullptr},       // 1 group
    {"com.vantorell.jni.Field", nullptr, nullptr},       // 2 widget
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 3 display text
    {"com.vantorell.jni.Grid", nullptr, nullptr},        // 4 container
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 5
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 6
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 7
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 8
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 9
    {"com.vantorell.jni.Application", nullptr, nullptr}, // 10 application
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 11
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 12
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 13
    {"com.vantorell.jni.Widget", nullptr, nullptr},      // 14
};

int java_peer_release(int code, void *object, void *)
{
    if (code != 2 || !object)
        return 0;
    auto *ext = reinterpret_cast<JavaPeerExt *>(ext_unlink(&obj_chain(object), EXT_JAVA_PEER, false));
    if (!ext)
        return 0;
    if (java_running()) {
        if (JNIEnv *env = java_env()) {
            if (ext->peer)
                env->DeleteGlobalRef(ext->peer);
            if (ext->handler)
                env->DeleteGlobalRef(ext->handler);
        }
    }
    ext_free(&ext->head);
    return 0;
}

} // namespace

JavaPeerExt *java_peer_ext(void *object)
{
    return object ? reinterpret_cast<JavaPeerExt *>(ext_find(obj_chain(object), EXT_JAVA_PEER)) : nullptr;
}

jobject java_peer_of_object(void *object)
{
    if (!object)
        return nullptr;
    if (JavaPeerExt *ext = java_peer_ext(object))
        return ext->peer;
    int id = pr_obj_id(0, object);
    return id > 0 ? java_peer_of_id(id) : nullptr;
}

jobject java_peer_of_id(jint id)
{
    JNIEnv *env = java_env();
    if (!env)
        return nullptr;
    void *object = pr_id_to_obj(0, id);
    if (!object) {
        java_msg(JV_NO_OBJECT, {std::to_string(id)});
        return nullptr;
    }
    if (JavaPeerExt *ext = java_peer_ext(object))
        return ext->peer;
    int kind = obj_kind(object) & 0xffff;
    if (kind < 0 || kind >= static_cast<int>(std::size(peer_classes)))
        return nullptr;
    PeerClass &row = peer_classes[kind];
    if (!row.cls) {
        jclass cls = java_find_class(java_state().application_loader, row.name);
        if (!cls)
            return nullptr;
        jmethodID constructor = env->GetMethodID(cls, "<init>", "(I)V");
        if (!constructor) {
            env->ExceptionClear();
            java_msg(JV_NO_CTOR, {"...(int)", row.name});
            env->DeleteLocalRef(cls);
            return nullptr;
        }
        row.cls = static_cast<jclass>(env->NewGlobalRef(cls));
        row.constructor = constructor;
        env->DeleteLocalRef(cls);
    }
    jobject local = env->NewObject(row.cls, row.constructor, id);
    if (!local) {
        java_report_exception();
        java_msg(JV_NEW_OBJECT, {row.name});
        return nullptr;
    }
    auto *ext = reinterpret_cast<JavaPeerExt *>(ext_new(EXT_JAVA_PEER, sizeof(JavaPeerExt)));
    if (!ext) {
        env->DeleteLocalRef(local);
        return nullptr;
    }
    ext->peer = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    ext_push(&obj_chain(object), &ext->head);
    obj_add_callback(object, java_peer_release, nullptr);
    return ext->peer;
}

jint java_peer_id(JNIEnv *env, jobject peer)
{
    if (!env || !peer)
        return 0;
    jclass cls = env->GetObjectClass(peer);
    jfieldID field = cls ? env->GetFieldID(cls, "id", "I") : nullptr;
    jint id = field ? env->GetIntField(peer, field) : 0;
    if (!field)
        env->ExceptionClear();
    if (cls)
        env->DeleteLocalRef(cls);
    return id;
}
