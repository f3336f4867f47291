import com.vantorell.jni.FieldInterface;
import com.vantorell.jni.GroupHandler;
import com.vantorell.jni.GroupInterface;
import com.vantorell.jni.ScreenHandler;
import com.vantorell.jni.ScreenInterface;
import com.vantorell.jni.TabCardHandler;
import com.vantorell.jni.TextHandler;
import com.vantorell.jni.WSFunctionsInterface;

/** A handler of every kind the bridge's tests name by the tag "ProbeHandler": it notes each call. */
public final class ProbeHandler implements TextHandler, TabCardHandler, GroupHandler, ScreenHandler {
    private static final StringBuilder LOG = new StringBuilder();
    /** What groupValidate answers. */
    public static volatile int groupAnswer;
    /** What textEntry answers. */
    public static volatile int entryAnswer;

    private static synchronized void note(String text) {
        if (LOG.length() > 0)
            LOG.append('|');
        LOG.append(text);
    }

    /** The calls noted since the last take, and forgets them. */
    public static synchronized String take() {
        String text = LOG.toString();
        LOG.setLength(0);
        return text;
    }

    public int textEntry(FieldInterface field, int occurrence, int flags) {
        note("textEntry " + field.getId() + " " + occurrence);
        return entryAnswer;
    }

    public int textValidate(FieldInterface field, int occurrence, int flags) {
        note("textValidate " + field.getId() + " " + occurrence);
        if ("boom".equals(field.getfield(occurrence).trim()))
            throw new IllegalStateException("refused boom");
        return 0;
    }

    public int cardTabEntry(FieldInterface card, int occurrence, int flags) {
        note("cardTabEntry " + card.getId());
        return 0;
    }

    public int cardValidate(FieldInterface card, int occurrence, int flags) {
        note("cardValidate " + card.getId());
        return 0;
    }

    public int groupValidate(GroupInterface group, int flags) {
        note("groupValidate " + group.getId());
        return groupAnswer;
    }

    public void screenKey(ScreenInterface screen, int key) {
        note("screenKey " + key);
    }

    public void screenEntry(ScreenInterface screen, int flags) {
        note("screenEntry " + screen.getId());
    }

    /** Service methods a transaction monitor's integration calls on a screen's handler. */
    public String greeting(ScreenInterface screen, WSFunctionsInterface services) {
        return "caf\u00e9 " + screen.getId();
    }

    public Object made(ScreenInterface screen, WSFunctionsInterface services) {
        return new StringBuilder("made by the handler");
    }

    public int answer(ScreenInterface screen, WSFunctionsInterface services) {
        return services != null ? 42 : -1;
    }
}
