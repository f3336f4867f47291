/* The machine-dependent part of the JNI headers for 64-bit Windows, which the JDK's jni.h
 * includes: the Windows build compiles the Java bridge against the host JDK's jni.h (the same
 * on every platform) with these sizes, those of a Windows virtual machine: jint 32 bits, jlong
 * 64 bits (Windows' long has 32), and the Windows export and calling-convention words (the
 * latter a no-op on x64). */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
