package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface ComboboxHandler {
    default int comboboxEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int comboboxExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int comboboxValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int comboboxActivate(FieldInterface field, int value) { return 0; }
    default int comboboxDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
