import com.vantorell.jni.ButtonHandler;
import com.vantorell.jni.CFunctions;
import com.vantorell.jni.FieldInterface;

/**
 * The sample's Java handler of the greeting window's Reverse button: after the button's script
 * reversed the name, it counts the name's letters into the note field through the runtime's
 * exported function sm_n_putfield.
 */
public class VnReverse implements ButtonHandler {
    public VnReverse() {
    }

    @Override
    public int buttonActivate(FieldInterface field, int value) {
        String name = CFunctions.sm_n_fptr("java_name");
        int letters = name == null ? 0 : name.trim().length();
        CFunctions.sm_n_putfield("java_note", letters + " letter(s), counted in Java");
        return 0;
    }
}
