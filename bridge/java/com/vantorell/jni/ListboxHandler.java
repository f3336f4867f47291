package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface ListboxHandler {
    default int listboxEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int listboxExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int listboxValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int listboxActivate(FieldInterface field, int value) { return 0; }
    default int listboxDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
