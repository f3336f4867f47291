// Java peers of runtime objects: one per object, made on first request and kept in the object's
// extension 27 until the object is destroyed, with the object's Java handler once it is asked
// for.
#pragma once

#include <jni.h>

#include "screen/objects/sm_screen.h"

struct JavaPeerExt {
    ExtRecord head;   // type 27
    jobject peer;     // global reference
    jobject handler;  // global reference, null until first needed
};

// The peer of an object id (a global reference the object owns), or null after a message.
jobject java_peer_of_id(jint id);
// The peer of an object record, or null.
jobject java_peer_of_object(void *object);
// The id a peer holds, using the environment of the calling thread.
jint java_peer_id(JNIEnv *env, jobject peer);
// The object's peer extension, or null.
JavaPeerExt *java_peer_ext(void *object);
