package com.vantorell.jni;

/**
 * A runtime object seen from Java: its properties by the script's property numbers (one
 * occurrence; 0 for the object itself), the application and the runtime's service objects.
 */
public interface WidgetInterface {
    int getId();
    int get_int(int property, int occurrence);
    String get_str(int property, int occurrence);
    double get_dbl(int property, int occurrence);
    int set_int(int property, int occurrence, int value);
    int set_str(int property, int occurrence, String value);
    int set_dbl(int property, int occurrence, double value);
    ApplicationInterface getApplication();
    ComFunctionsInterface getComFunctions();
    WLEServerFunctionsInterface getWLEServerFunctions();
    WSFunctionsInterface getWSFunctions();
    TPFunctionsInterface getTPFunctions();
}
