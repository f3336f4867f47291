package com.vantorell.jni;

/** The peer of a grid or another container area. */
public class Grid extends Widget implements GridInterface {
    public Grid(int id) {
        super(id);
    }

    public native int numColumns();
    public native FieldInterface getColumn(int column);
}
