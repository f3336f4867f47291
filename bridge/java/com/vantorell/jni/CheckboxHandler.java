package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface CheckboxHandler {
    default int checkboxEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int checkboxExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int checkboxValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int checkboxActivate(FieldInterface field, int value) { return 0; }
    default int checkboxDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
