package com.vantorell.jni;

/** Events of a tab card: the card's changes, and the card's widget as a field. */
public interface TabCardHandler {
    default void cardCardEntry(FieldInterface card, int flags) {}
    default void cardExpose(FieldInterface card, int flags) {}
    default void cardCardExit(FieldInterface card, int flags) {}
    default void cardHide(FieldInterface card, int flags) {}
    default int cardTabEntry(FieldInterface card, int occurrence, int flags) { return 0; }
    default int cardTabExit(FieldInterface card, int occurrence, int flags) { return 0; }
    default int cardValidate(FieldInterface card, int occurrence, int flags) { return 0; }
    default int cardActivate(FieldInterface card, int value) { return 0; }
    default int cardDoubleClick(FieldInterface card, int occurrence) { return 0; }
}
