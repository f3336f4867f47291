package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface RadiobuttonHandler {
    default int radiobuttonEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int radiobuttonExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int radiobuttonValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int radiobuttonActivate(FieldInterface field, int value) { return 0; }
    default int radiobuttonDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
