// Java objects and enterprise beans of scripts (component systems 8 and 9 of the object
// interface): their runtime records and what the rest of the bridge asks of them.
#pragma once

#include <jni.h>

#include "bridge/objects/obj_systems.h"

// A Java object or bean as a runtime object (kind 16): the object interface's header with the
// bean flag, and the global reference that keeps the Java object alive.
struct JavaObjectRecord {
    SmForeignObjHead head;
    jobject object;
};

// Registers systems 8 and 9 with the object interface (they stay registered).
void java_objects_register();
// Drops the helper classes' references and ids (the bridge ends).
void java_objects_forget_classes(JNIEnv *env);
// A Java object as a new runtime object: its id, or a negative code.
int java_obj_register_object(JNIEnv *env, jobject object, int bean);
// The layer's last error code and message number (0 when the last operation went well).
int java_obj_last_error();
int java_obj_last_message();
