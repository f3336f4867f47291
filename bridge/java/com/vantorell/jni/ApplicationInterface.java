package com.vantorell.jni;

/** The application: its screens by name or by window level, and any object by its id. */
public interface ApplicationInterface extends WidgetInterface {
    ScreenInterface getScreenByName(String name, int instance);
    ScreenInterface getScreenByLevel(int level);
    WidgetInterface getWidget(int id);
}
