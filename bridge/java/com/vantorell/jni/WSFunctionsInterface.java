package com.vantorell.jni;

/** The runtime's WSFunctions service as Java code sees it. */
public interface WSFunctionsInterface {
}
