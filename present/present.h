// present/ is the presentation layer: the screen manager's display and input on a window system,
// through a driver (vnt/pi_driver.h). Its rooms, each with the header that says what it owns:
//   core/     hooks, start-up, headless driver, globals, extension chains, accessors (pi_control.h)
//   objects/  presentation records of forms, arrays, labels, graphics, grids (pi_form.h)
//   sync/     change lists, their flush, form windows, the synchronisation pass (pi_sync.h)
//   layout/   layout, placement, positions, resizing, viewports, splitters (pi_layout.h)
//   input/    input queue, key filter and set-up, mouse, caret, editing, option menus (pi_inq.h)
//   menus/    menus and toolbars, message dialogs, the status line (pi_menu.h)
//   record/   the recording driver of tests and `vntrun32 --pi-record` (pi_record.h)
// This header declares nothing; include the header of the room you need.
#pragma once
