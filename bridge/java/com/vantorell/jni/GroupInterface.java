package com.vantorell.jni;

/** A group of radio buttons, check boxes or list items: its members and their selection. */
public interface GroupInterface extends WidgetInterface {
    int numMembers();
    FieldInterface getMember(int member);
    boolean isSelected(int occurrence);
    void select(int occurrence);
    void deselect(int occurrence);
}
