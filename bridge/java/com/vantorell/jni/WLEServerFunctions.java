package com.vantorell.jni;

/** The runtime's WLEServerFunctions service object; the runtime makes one and hands out that one. */
public class WLEServerFunctions implements WLEServerFunctionsInterface {
    public WLEServerFunctions() {
    }
}
