package com.vantorell.jni;

/** The runtime's TPFunctions service object, made once for the application. */
public class TPFunctions implements TPFunctionsInterface {
    protected final ApplicationInterface application;

    public TPFunctions(ApplicationInterface application) {
        this.application = application;
    }
}
