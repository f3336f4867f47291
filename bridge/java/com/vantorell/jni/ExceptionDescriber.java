package com.vantorell.jni;

import java.io.PrintWriter;
import java.io.StringWriter;

/** The text the runtime shows for a Java exception: its class, its message and its stack. */
public final class ExceptionDescriber {
    private ExceptionDescriber() {
    }

    public static String describe(Throwable thrown) {
        if (thrown == null)
            return "";
        StringWriter text = new StringWriter();
        thrown.printStackTrace(new PrintWriter(text));
        return text.toString().replace("\r", "").trim();
    }
}
