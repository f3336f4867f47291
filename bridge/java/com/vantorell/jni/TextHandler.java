package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface TextHandler {
    default int textEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int textExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int textValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int textActivate(FieldInterface field, int value) { return 0; }
    default int textDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
