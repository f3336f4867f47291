// The Java bridge on Windows: the JDK's jvm.dll (found on the library search path, or named
// by SMJAVALIBRARY with its folder), class paths with ";" and "\". A ":" stays as it is, as
// it is part of a drive ("C:\lib\a.jar").
#include "bridge/java/java_platform.h"

const char *const kJavaDefaultLibrary = "jvm.dll";
const char kJavaPathSeparator = ';';
const char *const kJavaArchive = "\\config\\vnt4.jar";

void java_class_path_host(std::string &path)
{
    for (char &c : path)
        if (c == '/')
            c = '\\';
}
