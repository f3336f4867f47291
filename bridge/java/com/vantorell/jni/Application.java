package com.vantorell.jni;

/** The application's peer; Java threads calling into the runtime take turns on it. */
public class Application extends Widget implements ApplicationInterface {
    public Application(int id) {
        super(id);
    }

    public native ScreenInterface getScreenByName(String name, int instance);
    public native ScreenInterface getScreenByLevel(int level);
    public native WidgetInterface getWidget(int id);
}
