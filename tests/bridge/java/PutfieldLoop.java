import com.vantorell.jni.FieldInterface;

/** A Java thread that writes a field through its peer again and again. */
public final class PutfieldLoop {
    private static Thread worker;
    private static volatile int done;

    private PutfieldLoop() {
    }

    public static void start(final FieldInterface field, final int times) {
        done = 0;
        worker = new Thread(() -> {
            for (int i = 0; i < times; i++) {
                field.putfield(1, (i % 2 == 0) ? "AAAAAAAA" : "BBBBBBBB");
                done = i + 1;
            }
        });
        worker.start();
    }

    public static int done() {
        return done;
    }

    public static void join() throws InterruptedException {
        worker.join();
    }
}
