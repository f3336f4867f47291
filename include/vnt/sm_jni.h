/* The Java bridge's hook and the registration of native methods. The bridge hands its hook and
 * a lock object to the database manager (database-interface hook operation 28) and to the
 * transaction manager (screen-event slot operation 13); each keeps both and asks the hook to
 * register its table of natives. Every native converts texts through the hook and runs its
 * runtime call inside the lock object's monitor and the runtime lock (foundation/os). */
#ifndef VNT_SM_JNI_H
#define VNT_SM_JNI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Hook operations; while the bridge does not run each answers -1. Operations 0-21 are the
 * events of vnt/sm_java.h (a: const SmJavaEvent *). */
#define SM_JNI_ENVIRONMENT 22      /* (JNIEnv **out): the runtime thread's environment */
#define SM_JNI_TEXT_TO_STRING 23   /* (jstring *out, JNIEnv *, const char *text, -, 0) */
#define SM_JNI_RELEASE_TEXT 24     /* (char *text, -, -, 0) */
#define SM_JNI_STRING_TO_TEXT 25   /* (char **out, JNIEnv *, jstring, 0): a Windows-1252 text */
#define SM_JNI_RELOAD 1000         /* (): loader and factory made again when dropped */
#define SM_JNI_DROP_LOADER 1001    /* (): loader and factory dropped */
#define SM_JNI_REGISTER 1002       /* (JNIEnv * ignored, class name, SmJniNative *table, count) */
#define SM_JNI_SERVICE_CALL 1005   /* (screen, method name, KslValue *result): 1 called, 0 not */

/* The hook: answers 0 on success, -1 on failure (1002: the registration's non-zero result). */
typedef int (*SmJniHook)(int operation, void *a, void *b, void *c, long count);

/* One native method; the layout of JNI's JNINativeMethod. */
typedef struct SmJniNative {
    char *name;
    char *signature;
    void *function;
} SmJniNative;

/* What the bridge hands over: its hook and the lock object (a global reference). */
typedef struct SmJniRegistration {
    SmJniHook hook;
    void *lock;
} SmJniRegistration;

/* The database-interface hook's operation and the screen-event slot's operation that carry a
 * registration record. */
#define DM_DBI_JAVA_NATIVES 28
#define SM_EVENT_JAVA_NATIVES 13

/* The natives' tables (the database manager's 18, the transaction manager's 49), for whoever
 * needs their names and signatures. */
const SmJniNative *dm_java_natives(int *count);
const SmJniNative *tm_java_natives(int *count);
/* Registration: keep the record, register the table through the hook; the hook's answer. */
int dm_java_register(const SmJniRegistration *registration);
int tm_java_register(const SmJniRegistration *registration);

/* The bridge's hook; the bridge hands it over when it starts (vnt/sm_java.h), with the
 * application's Java peer as the lock. */
int java_hook(int operation, void *a, void *b, void *c, long count);
/* The forwarder engine libraries find in word 66 of their globals block (vnt/dm_dll.h): the
 * hook's operation 22 (JNIEnv **out); while the bridge is not installed, message 33239 and -1. */
int java_bridge_forward(void *pointer);

#ifdef __cplusplus
}
#endif

#endif
