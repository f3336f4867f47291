// Where the tests find the control's module: the build's copy, by its Windows name under Wine.
#pragma once

#include <string>

inline std::string tree_dll_path()
{
    std::string path = std::string("Z:") + VNT_TREE_DLL;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}
