// report/ is the report writer: it runs reports defined as report screens in libraries and is
// the runtime's face for them. Its rooms, each with the header that says what it owns:
//   core/      typed handles of the records kept between calls, the writer's memory and text
//              helpers, cell stacks, web data and its byte form (rw_core.h)
//   errors/    the error channel with its seven context slots, the message table (rw_errors.h)
//   nodes/     the report-structure node record and its attributes by code, node descriptions,
//              the report screen's extension record (rw_node.h)
//   tree/      the report-structure tree of a report screen: its stored form (key-61 records),
//              walking, copying and deleting nodes, the report open with its included screens
//              (rw_tree.h)
//   items/     the item table of a format screen, the printable items its records become and
//              the web data they carry (rw_items.h)
//   merge/     merging included report screens, the clean-up of an empty first line and column,
//              snapping pixel rows onto lines, geometry attributes (rw_merge.h)
//   source/    the report lines of screen sources: structure and placement lines printed and
//              built (rw_source.h)
//   props/     the report property set: names, class rows, the placement record of widgets and
//              labels, node, application and screen properties (rw_props.h)
//   services/  how the writer reaches the rest of the runtime: colon expansion and calls, the
//              database and transaction managers, bundles, report screens on the window stack,
//              the interaction loop (rw_services.h)
//   wizard/    the wizard's script functions, the script-function list, carried output values
//              (rw_wizard.h)
//   startup/   sm_rw_init and the control hook the layers below call (rw_startup.h)
//   run/       running a report: run records and parameter values, output sessions and their
//              page flow, line buffers, areas, the execution of actions, report requests, and
//              the exported ways to run a report (rw_run.h, vnt/sm_rw.h)
//   drivers/   the output-driver contract (page layout, the printable item and its contents),
//              the registry, the text, PostScript and HTML drivers (rw_driver.h)
//   pictures/  the GIF and BMP readers, the picture cache of report screens, chart files, the
//              BMP and JPEG writers (rw_pictures.h)
//   geometry/  units, layouts, items' shapes, the text-run queue, fonts and escapes
//              (rw_geometry.h)
//   device/    output devices, description files, line output, the progress window, output
//              files and spooling (rw_device.h)
//   metafile/  the page metafile, its driver, reader and playback (rw_metafile.h)
//   windows/   what the window layer's printer and clipboard drivers work out on every host:
//              paper codes and sizes, packed bitmaps, grey samples, code pages, fonts (rw_windows.h)
//   viewer/    the report viewer and its character-mode drawing, the printer and page settings
//              ("rwviewpr.ini") with their dialogs, printing, the report browser (rw_viewer.h)
// The layers below reach the writer only through vnt/rw_hooks.h. This header declares nothing;
// include the header of the room you need.
#pragma once
