package com.vantorell.jni;

/** The runtime's ComFunctions service as Java code sees it. */
public interface ComFunctionsInterface {
}
