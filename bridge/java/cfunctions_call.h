// What the natives of com.vantorell.jni.CFunctions share (their wrappers are made from
// bridge/java/cfunctions.txt by scripts/make-cfunctions.py): the texts of one call and the lock
// it runs under, and the declarations of every runtime function they call.
//
// A call converts its String arguments through the Java hook before it takes any lock, holds
// the runtime lock and then the application peer's monitor (the order every native keeps, so
// a Java thread never waits for the lock inside the monitor) while the runtime function runs
// and its text result becomes a Java string, and releases the converted texts after both are
// let go. A null String reaches the function as a null pointer; a null text comes back as a
// null String.
#pragma once

#include <jni.h>

#include <iterator>
#include <vector>

#include "bridge/java/java_natives.h"
#include "bridge/java/java_state.h"
#include "foundation/os/os_runtime_lock.h"
#include "vnt/sm_jni.h"
#include "vnt_all_headers.h"

// The functions of the list that the screen manager declares beside its own modules.
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "manager/messages/help_screens.h"
#include "manager/messages/sm_msgline.h"
#include "manager/widgets/option_menu.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_setup.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"

// The converted String arguments of one call, released when it ends.
class CFunctionTexts {
public:
    explicit CFunctionTexts(JNIEnv *env) : env_(env) {}
    ~CFunctionTexts()
    {
        for (char *text : texts_)
            java_hook(SM_JNI_RELEASE_TEXT, text, nullptr, nullptr, 0);
    }
    CFunctionTexts(const CFunctionTexts &) = delete;
    CFunctionTexts &operator=(const CFunctionTexts &) = delete;

    char *text(jstring string)
    {
        if (!string)
            return nullptr;
        char *text = nullptr;
        if (java_hook(SM_JNI_STRING_TO_TEXT, &text, env_, string, 0) != 0 || !text)
            return nullptr;
        texts_.push_back(text);
        return text;
    }

private:
    JNIEnv *env_;
    std::vector<char *> texts_;
};

// The runtime lock and the application peer's monitor for the runtime function's call.
class CFunctionLock {
public:
    explicit CFunctionLock(JNIEnv *env) : env_(env)
    {
        os_runtime_enter();
        monitor_ = java_state().application;
        if (monitor_ && env_->MonitorEnter(monitor_) != JNI_OK)
            monitor_ = nullptr;
    }
    ~CFunctionLock()
    {
        if (monitor_)
            env_->MonitorExit(monitor_);
        os_runtime_leave();
    }
    CFunctionLock(const CFunctionLock &) = delete;
    CFunctionLock &operator=(const CFunctionLock &) = delete;

    // A new Java string of a runtime text (which stays the runtime's), null for none.
    jstring string(const char *text)
    {
        if (!text)
            return nullptr;
        jstring made = nullptr;
        if (java_hook(SM_JNI_TEXT_TO_STRING, &made, env_, const_cast<char *>(text), 0) != 0)
            return nullptr;
        return made;
    }

private:
    JNIEnv *env_;
    jobject monitor_ = nullptr;
};
