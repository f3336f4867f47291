package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface ScaleHandler {
    default int scaleEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int scaleExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int scaleValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int scaleActivate(FieldInterface field, int value) { return 0; }
    default int scaleDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
