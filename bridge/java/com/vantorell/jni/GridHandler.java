package com.vantorell.jni;

/** Events of a grid, with the column's widget, the row and the processing flags. */
public interface GridHandler {
    default int gridEntry(GridInterface grid, FieldInterface field, int occurrence, int flags) { return 0; }
    default int gridExit(GridInterface grid, FieldInterface field, int occurrence, int flags) { return 0; }
    default int gridValidate(GridInterface grid, FieldInterface field, int occurrence, int flags) { return 0; }
    default int gridRowEntry(GridInterface grid, FieldInterface field, int occurrence, int flags) { return 0; }
    default int gridRowExit(GridInterface grid, FieldInterface field, int occurrence, int flags) { return 0; }
}
