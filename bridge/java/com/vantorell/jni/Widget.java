package com.vantorell.jni;

/**
 * The peer of a runtime object: the runtime makes it with the object's id and keeps one per
 * object for the object's life, so the same object always gives the same peer.
 */
public class Widget implements WidgetInterface {
    protected final int id;

    public Widget(int id) {
        this.id = id;
    }

    public final int getId() {
        return id;
    }

    public native int get_int(int property, int occurrence);
    public native String get_str(int property, int occurrence);
    public native double get_dbl(int property, int occurrence);
    public native int set_int(int property, int occurrence, int value);
    public native int set_str(int property, int occurrence, String value);
    public native int set_dbl(int property, int occurrence, double value);
    public native ApplicationInterface getApplication();
    public native ComFunctionsInterface getComFunctions();
    public native WLEServerFunctionsInterface getWLEServerFunctions();
    public native WSFunctionsInterface getWSFunctions();
    public native TPFunctionsInterface getTPFunctions();

    @Override
    public String toString() {
        return getClass().getSimpleName() + "(" + id + ")";
    }
}
