package com.vantorell.jni;

/** Events of a widget whose Java tag names this handler; the answer goes back to the screen manager. */
public interface OptionmenuHandler {
    default int optionmenuEntry(FieldInterface field, int occurrence, int flags) { return 0; }
    default int optionmenuExit(FieldInterface field, int occurrence, int flags) { return 0; }
    default int optionmenuValidate(FieldInterface field, int occurrence, int flags) { return 0; }
    default int optionmenuActivate(FieldInterface field, int value) { return 0; }
    default int optionmenuDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
