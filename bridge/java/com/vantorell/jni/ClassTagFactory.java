package com.vantorell.jni;

import java.util.HashMap;
import java.util.Map;

/**
 * The runtime's class tag factory: a tag is the name of a handler class, made once (with the
 * application as its constructor's argument when it has such a constructor, else with none) and
 * handed out for every object that names it. A tag whose class is missing, cannot be made or
 * does not implement the handler asked for gives null.
 */
public class ClassTagFactory implements FactoryInterface {
    private final ApplicationInterface application;
    private final Map<String, Object> handlers = new HashMap<>();

    public ClassTagFactory(ApplicationInterface application) {
        this.application = application;
    }

    private synchronized <T> T handler(String tag, Class<T> kind) {
        if (tag == null || tag.isEmpty())
            return null;
        Object handler = handlers.get(tag);
        if (handler == null && !handlers.containsKey(tag)) {
            handler = make(tag.trim());
            handlers.put(tag, handler);
        }
        return kind.isInstance(handler) ? kind.cast(handler) : null;
    }

    private Object make(String name) {
        try {
            ClassLoader loader = Thread.currentThread().getContextClassLoader();
            if (loader == null)
                loader = ClassTagFactory.class.getClassLoader();
            Class<?> type = Class.forName(name, true, loader);
            try {
                return type.getConstructor(ApplicationInterface.class).newInstance(application);
            } catch (NoSuchMethodException e) {
                return type.getConstructor().newInstance();
            }
        } catch (ReflectiveOperationException | LinkageError e) {
            return null;
        }
    }

    public ScreenHandler getScreenHandler(String tag) { return handler(tag, ScreenHandler.class); }
    public GroupHandler getGroupHandler(String tag) { return handler(tag, GroupHandler.class); }
    public GridHandler getGridHandler(String tag) { return handler(tag, GridHandler.class); }
    public TabCardHandler getTabCardHandler(String tag) { return handler(tag, TabCardHandler.class); }
    public DynamicLabelHandler getDynamicLabelHandler(String tag) { return handler(tag, DynamicLabelHandler.class); }
    public TextHandler getTextHandler(String tag) { return handler(tag, TextHandler.class); }
    public ButtonHandler getButtonHandler(String tag) { return handler(tag, ButtonHandler.class); }
    public TogglebuttonHandler getTogglebuttonHandler(String tag) { return handler(tag, TogglebuttonHandler.class); }
    public RadiobuttonHandler getRadiobuttonHandler(String tag) { return handler(tag, RadiobuttonHandler.class); }
    public CheckboxHandler getCheckboxHandler(String tag) { return handler(tag, CheckboxHandler.class); }
    public OptionmenuHandler getOptionmenuHandler(String tag) { return handler(tag, OptionmenuHandler.class); }
    public ListboxHandler getListboxHandler(String tag) { return handler(tag, ListboxHandler.class); }
    public ScaleHandler getScaleHandler(String tag) { return handler(tag, ScaleHandler.class); }
    public ComboboxHandler getComboboxHandler(String tag) { return handler(tag, ComboboxHandler.class); }
    public ActiveXHandler getActiveXHandler(String tag) { return handler(tag, ActiveXHandler.class); }
}
