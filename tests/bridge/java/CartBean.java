/** The enterprise bean of the tests: a cart that says how it was called. */
public class CartBean {
    public static int removed;
    public static String lastSet;
    private int total = 7;

    public CartBean() {
    }

    public static void register() {
        com.vantorell.ejb.UCIEJBHelper.register("com.x.Cart", CartBean.class);
    }

    public void setItem(String value, int index) {
        lastSet = "setItem(\"" + value + "\", " + index + ")";
    }

    public int getTotal() {
        return total;
    }

    public void remove() {
        removed++;
    }
}
