package com.vantorell.jni;

/** A grid: its columns, from 1. */
public interface GridInterface extends WidgetInterface {
    int numColumns();
    FieldInterface getColumn(int column);
}
