package com.vantorell.jni;

/** The runtime's WSFunctions service object; the runtime makes one and hands out that one. */
public class WSFunctions implements WSFunctionsInterface {
    public WSFunctions() {
    }
}
