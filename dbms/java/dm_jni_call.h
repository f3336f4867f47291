// How a native method calls into the runtime, for the database manager's and the transaction
// manager's natives alike: the Java strings become runtime texts through the bridge's hook, the
// call runs inside the runtime lock and the lock object's monitor (so a Java thread never runs
// beside another Java thread nor beside the main thread), a text result becomes a Java string
// while both are held, and the texts are released after.
#pragma once

#include <jni.h>

#include <vector>

#include "foundation/os/os_runtime_lock.h"
#include "vnt/sm_jni.h"

class DmJniCall {
public:
    DmJniCall(JNIEnv *env, const SmJniRegistration &registration)
        : env_(env), registration_(registration)
    {
    }
    ~DmJniCall()
    {
        for (char *text : texts_)
            registration_.hook(SM_JNI_RELEASE_TEXT, text, nullptr, nullptr, 0);
    }
    DmJniCall(const DmJniCall &) = delete;
    DmJniCall &operator=(const DmJniCall &) = delete;

    // A runtime text of a Java string (a null string reads as the empty text); "" and a failed
    // call when the hook cannot convert it.
    const char *text(jstring string)
    {
        char *text = nullptr;
        if (!registration_.hook ||
            registration_.hook(SM_JNI_STRING_TO_TEXT, &text, env_, string, 0) != 0 || !text) {
            failed_ = true;
            return "";
        }
        texts_.push_back(text);
        return text;
    }
    bool failed() const { return failed_ || !registration_.hook; }

    // Runs the call inside the monitor and the runtime lock.
    template <class Call> auto locked(Call call) -> decltype(call())
    {
        Monitor monitor(env_, static_cast<jobject>(registration_.lock));
        return call();
    }
    // The same for a call whose text result becomes a Java string before the lock is left.
    template <class Call> jstring locked_text(Call call)
    {
        Monitor monitor(env_, static_cast<jobject>(registration_.lock));
        const char *result = call();
        jstring string = nullptr;
        registration_.hook(SM_JNI_TEXT_TO_STRING, &string, env_, const_cast<char *>(result ? result : ""), 0);
        return string;
    }

private:
    struct Monitor {
        // The runtime lock first: the runtime thread holds it while a Java handler it runs calls
        // back into a native, so a Java thread must not hold the monitor while it waits for it.
        Monitor(JNIEnv *env, jobject lock) : env(env), lock(lock)
        {
            os_runtime_enter();
            if (lock)
                entered = env->MonitorEnter(lock) == JNI_OK;
        }
        ~Monitor()
        {
            if (entered)
                env->MonitorExit(lock);
            os_runtime_leave();
        }
        JNIEnv *env;
        jobject lock;
        bool entered = false;
    };

    JNIEnv *env_;
    const SmJniRegistration &registration_;
    std::vector<char *> texts_;
    bool failed_ = false;
};
