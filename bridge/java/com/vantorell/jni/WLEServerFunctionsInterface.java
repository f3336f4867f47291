package com.vantorell.jni;

/** The runtime's WLEServerFunctions service as Java code sees it. */
public interface WLEServerFunctionsInterface {
}
