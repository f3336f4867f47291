// The colour map a setup names (SMCOLMAP) is loaded by the screen manager's reader, which
// start-up installs here; without one the name is kept and nothing is loaded.
#pragma once

using SetupColmapLoader = int (*)(const char *name);
// Installs the loader (null removes it); answers the previous one.
SetupColmapLoader sm_setup_colmap_loader(SetupColmapLoader loader);
