// What setup loading hands to the layers above it, through loaders that start-up installs:
// the colour map a setup names (SMCOLMAP), read by the screen manager, and the public script
// modules it names, loaded by the script engine. Without a loader the name is kept and
// nothing is loaded (a module then counts as not found).
#pragma once

using SetupColmapLoader = int (*)(const char *name);
// Installs the loader (null removes it); answers the previous one.
SetupColmapLoader sm_setup_colmap_loader(SetupColmapLoader loader);

using SetupModuleLoader = int (*)(const char *name);
// Installs the loader of a public script module (0, or negative when it failed); answers the
// previous one.
SetupModuleLoader sm_setup_module_loader(SetupModuleLoader loader);
