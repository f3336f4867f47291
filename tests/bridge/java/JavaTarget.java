/** An object of the Java component system's tests: each method shows how an argument arrived. */
public class JavaTarget {
    public static int made;
    public String label = "";
    private final StringBuilder seen = new StringBuilder();

    public JavaTarget() {
        made++;
    }

    public String nothing() {
        return null;
    }

    public String longText() {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < 300; i++) {
            text.append((char) ('a' + i % 26));
        }
        return text.toString();
    }

    public JavaTarget self() {
        return this;
    }

    public String flag(boolean value) {
        return String.valueOf(value);
    }

    public String count(String[] values) {
        return values.length + ":" + String.join(",", values);
    }

    /** Reverses the array in place: it comes back into the field. */
    public void reverse(String[] values) {
        for (int i = 0, j = values.length - 1; i < j; i++, j--) {
            String kept = values[i];
            values[i] = values[j];
            values[j] = kept;
        }
    }

    /** An in/out argument: doubled. */
    public void twice(int[] value) {
        value[0] = value[0] * 2;
    }

    public String fail() {
        throw new IllegalStateException("refused on purpose");
    }

    public String getSeen() {
        return seen.toString();
    }
}
