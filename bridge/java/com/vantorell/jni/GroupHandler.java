package com.vantorell.jni;

/** Events of a group; the answer goes back to the screen manager (negative fails the step). */
public interface GroupHandler {
    default int groupEntry(GroupInterface group, int flags) { return 0; }
    default int groupExit(GroupInterface group, int flags) { return 0; }
    default int groupValidate(GroupInterface group, int flags) { return 0; }
}
