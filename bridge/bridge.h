// bridge/ is the COM, ActiveX and Java bridges: one object interface over outside component
// systems, and the runtime's side of transaction monitors and middleware servers. Its rooms,
// each with the header that says what it owns:
//   objects/  the component systems, the object interface, call texts and handler calls
//             (obj_systems.h)
//   com/      the COM hook's slot, the COM status and its reports, the sm_com_ and sm_ax_ entry
//             points, the COM object ids (com_status.h)
//   tp/       XA transactions and monitor commands over the middleware and monitor hooks, the
//             service requests, the monitor's application properties (tp_monitor.h)
//   java/     the Java bridge: its start and end, hook, peers, handlers and the natives of the
//             object classes (posix/java_state.h), its event slot, the Java package it ships
//   win32/    the COM side behind the COM hook on Windows: OLE start-up, the hook, COM objects
//             and their dispatch wrappers (com_win32.h)
// The ActiveX property strings are the property layer's (property/activex). This header
// declares nothing; include the header of the room you need.
#pragma once
