package com.vantorell.jni;

/**
 * Gives the runtime the handler object of a Java tag: a screen, group, grid or tab card names
 * its handler by its Java tag, a widget by its tag and its type. Null: no handler for that tag.
 */
public interface FactoryInterface {
    ScreenHandler getScreenHandler(String tag);
    GroupHandler getGroupHandler(String tag);
    GridHandler getGridHandler(String tag);
    TabCardHandler getTabCardHandler(String tag);
    DynamicLabelHandler getDynamicLabelHandler(String tag);
    TextHandler getTextHandler(String tag);
    ButtonHandler getButtonHandler(String tag);
    TogglebuttonHandler getTogglebuttonHandler(String tag);
    RadiobuttonHandler getRadiobuttonHandler(String tag);
    CheckboxHandler getCheckboxHandler(String tag);
    OptionmenuHandler getOptionmenuHandler(String tag);
    ListboxHandler getListboxHandler(String tag);
    ScaleHandler getScaleHandler(String tag);
    ComboboxHandler getComboboxHandler(String tag);
    ActiveXHandler getActiveXHandler(String tag);
}
