// What the Java bridge does differently per platform (posix/, win32/): the virtual machine's
// library when SMJAVALIBRARY names none, and the form of a class path. Everything else of the
// bridge is the same JNI on every platform.
#pragma once

#include <string>

// The library loaded when none is configured.
extern const char *const kJavaDefaultLibrary;
// Between two entries of a class path.
extern const char kJavaPathSeparator;
// The runtime's archive under the base directory: "config", the folder separator, "vnt4.jar".
extern const char *const kJavaArchive;
// Puts a class path written for either platform (";" or ":" between entries, "\" or "/"
// between folders) into the host's form.
void java_class_path_host(std::string &path);
