package com.vantorell.jni;

/** The peer of a field, an array element or a control. */
public class Field extends Widget implements FieldInterface {
    public Field(int id) {
        super(id);
    }

    public native ScreenInterface getScreen();
    public native int amt_format(int occurrence, String text);
    public native int clear_array();
    public native int ioccur(int occurrence, int count);
    public native double dblval(int occurrence);
    public native int dtofield(int occurrence, double value, String format);
    public native int fval(int occurrence);
    public native String getfield(int occurrence);
    public native int gofield(int occurrence);
    public native int intval(int occurrence);
    public native boolean is_no(int occurrence);
    public native boolean is_yes(int occurrence);
    public native boolean is_null(int occurrence);
    public native int off_gofield(int occurrence, int offset);
    public native int putfield(int occurrence, String text);
    public native int itofield(int occurrence, int value);
}
