package com.vantorell.jni;

/** The runtime's ComFunctions service object, made once for the application. */
public class ComFunctions implements ComFunctionsInterface {
    protected final ApplicationInterface application;

    public ComFunctions(ApplicationInterface application) {
        this.application = application;
    }
}
