// The fonts of screen objects: what an object leaves out of its font edits it inherits from its
// container (a grid column from its grid, an object from the layout area it lies in, anything
// else from its screen) and finally from the application default font. A change of a container's
// font is marked on what it contains (font flag 0x1 in edit 100) and applied when the screen is
// refreshed.
#pragma once

struct SmScreen;

// The object whose font the object inherits: a layout area's screen, a grid column's grid, the
// first layout area of the screen starting below the object, else the screen; null for a
// screen or null.
void *sm_font_container(void *object);
// Completes font f from the object's containers (without an object: class 1 takes the
// application default font, other classes an empty font resolved for the class). As
// sm_font_merge: 1 when f still has no face name.
int sm_font_inherit(void *object, int font, int device_class);
// The object's effective font, a new entry the caller frees: a copy of base (when not 0) or the
// object's own edits, completed and resolved; told to the presentation interface (4609).
int sm_obj_font_compute(void *object, int base, int device_class);
// The object's font completed for the class. Unless the application switched the report font
// cache off or a report is running, when the report writer's hook answers request 23 (cache
// fonts of this screen), the entry is kept on the object (extension 26) and owned by
// its screen, which frees it; sm_font_free leaves such an entry alone, so callers always free.
int sm_obj_font_cached(int device_class, void *object);
// Frees the fonts the screen's objects cached (they are made again when next asked for); the
// screen stays. The report browser frees those of a screen it ran as a report.
void sm_screen_fonts_free(SmScreen *screen);
// Recomputes the object's font; with a presentation driver its device face becomes the
// object's presentation font flag. 1 when that face changed, else 0.
int sm_obj_font_refresh(void *object);
// sm_obj_font_refresh, telling the presentation interface (3081) when the face changed, or
// with always_tell whenever a presentation driver is installed (a new size or style keeps the
// face but still needs a new device font).
void sm_obj_font_apply(void *object, int always_tell);
// Marks the fonts of the object and of what inherits from it as changed: a screen or a layout
// area all the screen's objects, a grid its columns, anything else itself; then its screen.
void sm_font_apply_down(void *object);
// When the screen's font is marked changed: refreshes every marked object and clears the marks.
void sm_screen_font_apply(SmScreen *screen);
// Whether the object's font edits carry the changed mark (tests and callers that skip work).
int sm_obj_font_marked(void *object);
