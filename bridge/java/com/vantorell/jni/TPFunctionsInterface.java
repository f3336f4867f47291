package com.vantorell.jni;

/** The runtime's TPFunctions service as Java code sees it. */
public interface TPFunctionsInterface {
}
