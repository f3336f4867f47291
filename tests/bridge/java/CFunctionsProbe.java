import com.vantorell.jni.CFunctions;

/** Calls the runtime's exported functions through CFunctions for the bridge's tests. */
public final class CFunctionsProbe {
    private CFunctionsProbe() {
    }

    public static int putfield(String name, String text) {
        return CFunctions.sm_n_putfield(name, text);
    }

    public static String fptr(String name) {
        return CFunctions.sm_n_fptr(name);
    }

    public static int setStr(int id, int property, String value) {
        return CFunctions.sm_prop_set_str(id, property, value);
    }

    public static String getStr(int id, int property) {
        return CFunctions.sm_prop_get_str(id, property);
    }

    public static int idOfWidget(int screen, String name) {
        return CFunctions.sm_prop_id_widget(screen, name);
    }

    public static int screenId(String name) {
        return CFunctions.sm_prop_id_screen(name, 0);
    }

    public static int bundle(String name, String text) {
        int made = CFunctions.sm_create_bundle(name);
        int item = CFunctions.sm_append_bundle_item(name);
        int data = CFunctions.sm_append_bundle_data(name, 1, text);
        return made == 0 && item == 0 && data == 0 ? 0 : -1;
    }

    public static String bundleData(String name) {
        return CFunctions.sm_get_bundle_data(name, 1, 1);
    }

    public static void bell() {
        CFunctions.sm_bel();
    }

    public static String[] twoNames(int a, int b) {
        return new String[] {CFunctions.sm_name(a), CFunctions.sm_name(b)};
    }

    public static double dblval(String name) {
        return CFunctions.sm_n_dblval(name);
    }

    public static int dtofield(String name, double value, String format) {
        return CFunctions.sm_n_dtofield(name, value, format);
    }

    /** Java's own loop of put and get, for the benchmark: the calls made. */
    public static int loop(String name, int times) {
        int calls = 0;
        for (int i = 0; i < times; i++) {
            CFunctions.sm_n_putfield(name, (i & 1) == 0 ? "even" : "odd");
            CFunctions.sm_n_fptr(name);
            calls += 2;
        }
        return calls;
    }
}
