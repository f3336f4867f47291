// Fuzz target of the TIFF page splitter: the input is read as a TIFF file held in memory and
// every page of it is copied into a new TIFF file in memory, as split_tiff_pages does with
// disk files. A damaged file must fail cleanly: no crash, no leak, no read outside the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "app/tiff/tiff_copy.h"

namespace {

// A file in memory for libtiff's client procedures: reads see the data, writes grow it.
struct MemoryFile {
    std::vector<unsigned char> data;
    uint64_t position = 0;
};

MemoryFile &file_of(thandle_t handle) { return *static_cast<MemoryFile *>(handle); }

tmsize_t memory_read(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile &file = file_of(handle);
    if (size <= 0 || file.position >= file.data.size())
        return 0;
    uint64_t available = file.data.size() - file.position;
    uint64_t n = static_cast<uint64_t>(size) < available ? static_cast<uint64_t>(size) : available;
    std::memcpy(buffer, file.data.data() + file.position, static_cast<size_t>(n));
    file.position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t memory_write(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile &file = file_of(handle);
    if (size <= 0)
        return 0;
    // The pages copied are no bigger than the input; anything far larger is a failure.
    if (file.position + static_cast<uint64_t>(size) > (64u << 20))
        return -1;
    uint64_t end = file.position + static_cast<uint64_t>(size);
    if (end > file.data.size())
        file.data.resize(static_cast<size_t>(end));
    std::memcpy(file.data.data() + file.position, buffer, static_cast<size_t>(size));
    file.position = end;
    return size;
}

toff_t memory_seek(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile &file = file_of(handle);
    uint64_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.data.size() : 0;
    uint64_t target = base + offset;
    if (target > (64u << 20))
        return static_cast<toff_t>(-1);
    file.position = target;
    return target;
}

int memory_close(thandle_t) { return 0; }
toff_t memory_size(thandle_t handle) { return file_of(handle).data.size(); }
int memory_map(thandle_t, void **, toff_t *) { return 0; }
void memory_unmap(thandle_t, void *, toff_t) {}

TIFF *open_memory(const char *mode, MemoryFile &file, TIFFOpenOptions *options)
{
    return TIFFClientOpenExt("memory", mode, &file, memory_read, memory_write, memory_seek,
                             memory_close, memory_size, memory_map, memory_unmap, options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIFFOpenOptions *options = tiff_quiet_options();
    MemoryFile input_file;
    input_file.data.assign(data, data + size);
    TIFF *input = open_memory("r", input_file, options);
    if (!input) {
        TIFFOpenOptionsFree(options);
        return 0;
    }
    const char *mode = tiff_output_mode(input);
    for (int page = 0; page < 8; page++) {
        MemoryFile output_file;
        TIFF *output = open_memory(mode, output_file, options);
        if (!output)
            break;
        int copied = copy_tiff_directory(input, output);
        if (copied)
            TIFFWriteDirectory(output);
        TIFFClose(output);
        if (!copied || !TIFFReadDirectory(input))
            break;
    }
    TIFFClose(input);
    TIFFOpenOptionsFree(options);
    return 0;
}
