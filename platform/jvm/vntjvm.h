/* The stand-in Java virtual machine (vntjvm.dll): the three JNI invocation entry points over a
 * small machine of our own, for the Java bridge's tests on Windows, where no JDK exists. Its
 * classes are those of the runtime's archive and of java.lang that the bridge uses, written in
 * C++ (platform/jvm/jvm_classes.cpp); the runtime's classes are found only while the class path
 * it was given names vnt4.jar. Natives are registered and called as a virtual machine does.
 *
 * Besides JNI the library exports the controls below, which tests find with GetProcAddress.
 * Texts returned stay valid until the next call of the same control. */
#ifndef VNT_STANDIN_JVM_H
#define VNT_STANDIN_JVM_H

#ifdef __cplusplus
extern "C" {
#endif

/* What the last JNI_CreateJavaVM was given: "1.2 " and the -Djava.class.path value, "1.1 "
 * and the class path of a JNI 1.1 block, or "(none)". */
typedef const char *(*VntJvmClassPath)(void);
/* only_11: the machine offers JNI 1.1 only (default class path "standin\default.jar");
 * refuse: JNI_CreateJavaVM fails after recording the class path. */
typedef void (*VntJvmSetMode)(int only_11, int refuse);
/* The natives registered into a class (dotted or slashed name); -1 for a class it lacks. */
typedef int (*VntJvmNatives)(const char *class_name);
/* Global references alive; monitors held (all threads, counting re-entries). */
typedef int (*VntJvmCount)(void);
/* Takes what happened since the last take, entries separated by "|": the calls of the
 * recording handler ("method id-or-value ..."), or the misuse of JNI seen (a call with an
 * exception pending, a deleted reference used, a function the stand-in lacks). */
typedef const char *(*VntJvmTake)(void);
/* The recording handler's answer to methods with an int result, and a message that makes its
 * next calls throw java.lang.IllegalStateException with it (null: they do not throw). */
typedef void (*VntJvmHandlerAnswer)(int answer, const char *throw_message);

#define VNTJVM_CLASS_PATH "vntjvm_class_path"
#define VNTJVM_SET_MODE "vntjvm_set_mode"
#define VNTJVM_NATIVES "vntjvm_natives"
#define VNTJVM_GLOBAL_REFS "vntjvm_global_refs"
#define VNTJVM_MONITORS_HELD "vntjvm_monitors_held"
#define VNTJVM_MACHINES_ALIVE "vntjvm_machines_alive"
#define VNTJVM_TAKE_CALLS "vntjvm_take_calls"
#define VNTJVM_TAKE_MISUSE "vntjvm_take_misuse"
#define VNTJVM_HANDLER_ANSWER "vntjvm_handler_answer"

/* The class of the recording handler: a Java tag naming it gets it from the class tag factory.
 * It has every method asked for; each records its call. */
#define VNTJVM_HANDLER_TAG "com.vantorell.standin.RecordingHandler"

#ifdef __cplusplus
}
#endif

#endif
