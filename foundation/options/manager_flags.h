// Integer state flags of the screen manager that scripts read through sm_inquire and, for
// the first group, set through sm_iset.
#pragma once

// Set through sm_iset as well as by the screen manager.
extern int sm_display_touched;  // 1 after the display changed, cleared by the key poll
extern int sm_inxform;          // state flag kept by the screen manager and the report writer
extern int sm_no_widget_select; // widget selection flag
extern int sm_cursor_visible;   // cursor visible (sm_c_on, sm_c_off)

// Read only through sm_inquire; each is kept by the module named beside it.
extern int sm_in_help;          // help display (help window)
extern int sm_in_zoom;          // a zoom window is open (zoom)
extern int sm_manager_running;  // from the end of start-up to the start of shut-down

// While non-zero, setting a widget's popup_script_file only names the script: it is loaded
// later. The file box, the character menu bar and the report writer's waits clear it while
// they run (SuppressFlagCleared) and put it back afterwards.
extern int sm_suppress_flag;

struct SuppressFlagCleared {
    int kept;
    SuppressFlagCleared() : kept(sm_suppress_flag) { sm_suppress_flag = 0; }
    ~SuppressFlagCleared() { sm_suppress_flag = kept; }
    SuppressFlagCleared(const SuppressFlagCleared &) = delete;
    SuppressFlagCleared &operator=(const SuppressFlagCleared &) = delete;
};
