import com.vantorell.jni.CFunctions;

/** The Java side of the call benchmark: puts and gets of one field through CFunctions. */
public final class JavaCallLoop {
    private JavaCallLoop() {
    }

    /** Times calls of sm_n_putfield and sm_n_fptr (half each): the calls made. */
    public static int run(String field, int calls) {
        int made = 0;
        for (int i = 0; i < calls / 2; i++) {
            CFunctions.sm_n_putfield(field, (i & 1) == 0 ? "even" : "odd");
            CFunctions.sm_n_fptr(field);
            made += 2;
        }
        return made;
    }
}
