// The file-name builder. Every part of the runtime that turns a name into a file name (screens,
// libraries, lock files, temporary files, setup files) goes through fname_build, so the
// extension convention chosen by the behaviour options F_EXTSEP, F_EXTOPT and F_EXTREC holds
// everywhere. New directory separators are the host's; on input "/", "\\" and ":" all end a
// directory part.
#include "vnt/sm_fname.h"

#include <cstring>
#include <string>

#include "foundation/os/os_path.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

bool no_extension(const char *extension)
{
    return !extension || !*extension || std::strcmp(extension, "-") == 0;
}

std::string build(const char *path, const char *directory, const char *extension, int mode)
{
    const int ext_record = sm_option(F_EXTREC, SM_OPTION_QUERY);
    const bool ext_first = sm_option(F_EXTOPT, SM_OPTION_QUERY) != 0;
    const char sep = static_cast<char>(sm_option(F_EXTSEP, SM_OPTION_QUERY));

    const bool whole_name = (mode & FN_WHOLE_NAME) != 0;
    mode &= ~FN_WHOLE_NAME;
    if (no_extension(extension)) {
        extension = nullptr;
        mode &= ~(FN_ADD_EXT | FN_DEFAULT_EXT);
    }
    if (mode == FN_ADD_EXT && ext_record == 0)
        mode = FN_ADD_EXT | FN_STRIP_EXT;

    const size_t length = std::strlen(path);
    size_t base = 0;
    if (!whole_name)
        for (size_t i = 0; i < length; i++)
            if (os_is_dir_sep(path[i]))
                base = i + 1;
    std::string name(path + base);

    // The extension's separator position inside name, or npos when the name has none.
    size_t ext_at = std::string::npos;
    if (sep != 0)
        ext_at = ext_first ? name.find(sep) : name.rfind(sep);

    std::string result;
    if (directory && mode != FN_NEW_BASE) {
        result = directory;
        if (!result.empty() && !os_is_dir_sep(result.back()))
            result += OS_DIR_SEP;
    } else {
        result.assign(path, base);
    }

    if (ext_at != std::string::npos) {
        if (mode & FN_STRIP_EXT)
            name = ext_first ? name.substr(ext_at + 1) : name.substr(0, ext_at);
    } else if (mode & FN_DEFAULT_EXT) {
        mode |= FN_ADD_EXT;
    }
    if (mode == FN_NEW_BASE)
        name = directory ? directory : "";

    std::string ext_part;
    if ((mode & FN_ADD_EXT) && extension) {
        ext_part = extension;
        if (sep == 0) {
            if (ext_part.size() > static_cast<size_t>(ext_record < 0 ? 0 : ext_record))
                ext_part.resize(static_cast<size_t>(ext_record < 0 ? 0 : ext_record));
        } else if (ext_first) {
            if (ext_part.back() != sep)
                ext_part += sep;
        } else if (ext_part.front() != sep) {
            ext_part.insert(ext_part.begin(), sep);
        }
    }
    if (ext_first)
        result += ext_part + name;
    else
        result += name + ext_part;
    return result;
}

} // namespace

extern "C" char *fname_build(char *buffer, const char *path, const char *directory,
                             const char *extension, int mode)
{
    if (!path)
        return nullptr;
    std::string built = build(path, directory, extension, mode);
    if (!buffer) {
        buffer = static_cast<char *>(sm_fmalloc(built.size() + 1));
        if (!buffer)
            return nullptr;
    }
    std::memcpy(buffer, built.c_str(), built.size() + 1);
    return buffer;
}

extern "C" char *fname_make(const char *path, const char *directory, const char *extension,
                            int mode)
{
    return fname_build(nullptr, path, directory, extension, mode);
}
