package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface DynamicLabelHandler {
    default int labelEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int labelExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int labelValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int labelActivate(FieldInterface field, int value) { return 0; }
    default int labelDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
