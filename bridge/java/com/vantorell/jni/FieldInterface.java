package com.vantorell.jni;

/** A field, an array element or a group's member: its data by occurrence (from 1). */
public interface FieldInterface extends WidgetInterface {
    ScreenInterface getScreen();
    int amt_format(int occurrence, String text);
    int clear_array();
    int ioccur(int occurrence, int count);
    double dblval(int occurrence);
    int dtofield(int occurrence, double value, String format);
    int fval(int occurrence);
    String getfield(int occurrence);
    int gofield(int occurrence);
    int intval(int occurrence);
    boolean is_no(int occurrence);
    boolean is_yes(int occurrence);
    boolean is_null(int occurrence);
    int off_gofield(int occurrence, int offset);
    int putfield(int occurrence, String text);
    int itofield(int occurrence, int value);
}
