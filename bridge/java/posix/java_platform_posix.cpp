// The Java bridge on POSIX systems: the JDK's libjvm.so, class paths with ":" and "/". Entries
// written for Windows (";", "\") are taken, so one ini file serves both.
#include "bridge/java/java_platform.h"

const char *const kJavaDefaultLibrary = "libjvm.so";
const char kJavaPathSeparator = ':';
const char *const kJavaArchive = "/config/vnt4.jar";

void java_class_path_host(std::string &path)
{
    for (char &c : path) {
        if (c == ';')
            c = ':';
        else if (c == '\\')
            c = '/';
    }
}
