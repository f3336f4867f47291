import com.vantorell.jni.FieldInterface;
import com.vantorell.jni.TextHandler;
import com.vantorell.jni.WidgetInterface;

/**
 * The sample's Java handler of the greeting window's name field: when the field is left, the
 * field beside it says hello to the name typed (or is emptied when there is none).
 */
public class VnGreeting implements TextHandler {
    public VnGreeting() {
    }

    @Override
    public int textExit(FieldInterface field, int occurrence, int flags) {
        String name = field.getfield(occurrence).trim();
        WidgetInterface greeting = field.getScreen().getWidget("java_greeting");
        if (greeting instanceof FieldInterface)
            ((FieldInterface) greeting).putfield(1, name.isEmpty() ? "" : "Hello, " + name + ", from Java!");
        return 0;
    }
}
