package com.vantorell.jni;

/** A screen: its fields by number and its widgets by name. */
public interface ScreenInterface extends WidgetInterface {
    FieldInterface getField(int number);
    WidgetInterface getWidget(String name);
}
