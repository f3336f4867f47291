// mswin/core/ is the portable part of the MS-Windows layer: what the layer decides and keeps
// without the window system, tested on both hosts (the Win32 glue is mswin/win32/). Its rooms,
// each with the header that says most of what it owns:
//   driver/    the driver entry and its routine slots, the layer's state record, connecting the
//              layer, the ini file and its settings, the application timer, the widget-kind
//              table, the value types shared with the glue (wc_driver.h)
//   pictures/  pictures by name into packed DIBs: the cache, BMP, GIF, JPEG (the outside library
//              natively built in, a DLL on Windows), moveable blocks, icon files (mw_bitmap.h)
//   paint/     colour texts and their values, the palette's entries, 3-D edges and shades, font
//              names and the display's fonts, the GDI object cache (wc_color_resolve.h)
//   forms/     the window-layer records of forms and field widgets, their sizes and cells,
//              form scrolling, the rules of buttons, choices, sliders, graphics, grids and
//              tooltips (wc_form_rec.h)
//   text/      the model and word wrap of the layer's own text control (wc_mltext.h)
//   input/     keys and their translation, the mouse messages as mouse events, the caret
//              (wc_keys.h)
//   frame/     the frame window, menus, toolbars, the status line and status control, message
//              boxes, the output window, file boxes, help (wc_frame_rules.h)
//   exchange/  the clipboard, drag-and-drop texts and DDE (mw_dde_link.h)
// This header declares nothing; include the header of the room you need.
#pragma once
