package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface TogglebuttonHandler {
    default int togglebuttonEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int togglebuttonExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int togglebuttonValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int togglebuttonActivate(FieldInterface field, int value) { return 0; }
    default int togglebuttonDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
