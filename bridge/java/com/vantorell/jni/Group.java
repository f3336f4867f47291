package com.vantorell.jni;

/** A group's peer. */
public class Group extends Widget implements GroupInterface {
    public Group(int id) {
        super(id);
    }

    public native int numMembers();
    public native FieldInterface getMember(int member);
    public native boolean isSelected(int occurrence);
    public native void select(int occurrence);
    public native void deselect(int occurrence);
}
