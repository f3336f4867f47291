import com.vantorell.jni.DMFunctions;
import com.vantorell.jni.TMFunctions;

/** Calls the runtime's natives from Java for the bridge's tests. */
public final class NativeProbe {
    public static final Object LOCK = new Object();
    private static Thread worker;
    private static volatile int callsDone;

    private NativeProbe() {
    }

    public static int isEngine(String name) {
        return DMFunctions.dm_is_engine(name);
    }

    public static String cursorConnection(String cursor) {
        return DMFunctions.dm_cursor_connection(cursor);
    }

    public static int setConnectionOption(String connection, String option, int value) {
        return DMFunctions.dm_set_connection_option(connection, option, value);
    }

    public static String pinquire(int item) {
        return TMFunctions.sm_tm_pinquire(item);
    }

    public static String eventName(int code) {
        return TMFunctions.sm_tm_event_name(code);
    }

    public static void error(String caller, String text, String userText, int severity) {
        TMFunctions.sm_tm_error(caller, text, userText, severity);
    }

    public static int biCompare() {
        return TMFunctions.sm_bi_compare();
    }

    public static int disableStyles() {
        return TMFunctions.dm_disable_styles();
    }

    public static int enableStyles() {
        return TMFunctions.dm_enable_styles();
    }

    /** Starts a thread that sends the statement the given number of times. */
    public static void startDbmsLoop(final String statement, final int times) {
        callsDone = 0;
        worker = new Thread(() -> {
            for (int i = 0; i < times; i++) {
                DMFunctions.dm_dbms(statement);
                callsDone = i + 1;
            }
        });
        worker.start();
    }

    public static int callsDone() {
        return callsDone;
    }

    public static void joinLoop() throws InterruptedException {
        worker.join();
    }
}
