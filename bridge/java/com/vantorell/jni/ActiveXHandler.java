package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface ActiveXHandler {
    default int activexEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int activexExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int activexValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int activexActivate(FieldInterface field, int value) { return 0; }
    default int activexDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
