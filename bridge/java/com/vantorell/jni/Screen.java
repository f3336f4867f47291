package com.vantorell.jni;

/** A screen's peer. */
public class Screen extends Widget implements ScreenInterface {
    public Screen(int id) {
        super(id);
    }

    public native FieldInterface getField(int number);
    public native WidgetInterface getWidget(String name);
}
