package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface ButtonHandler {
    default int buttonEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int buttonExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int buttonValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int buttonActivate(FieldInterface field, int value) { return 0; }
    default int buttonDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
