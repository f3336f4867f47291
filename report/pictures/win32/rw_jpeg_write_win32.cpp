// The JPEG writer of the Windows build, on the Windows Imaging Component's JPEG encoder (the
// build links no libjpeg): a report picture as a JPEG of quality 90, the HTML driver's pictures.
// The encoder writes into a memory stream, which is copied to the caller's stream once it is
// complete, so a failure half-way writes nothing. COM is started for the call when the thread
// has not started it, and stopped again; a thread that runs COM in another mode keeps it.
#include "report/pictures/rw_pictures.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <vector>

#include "report/geometry/rw_geometry.h"
#include "vnt/rw_hooks.h"

namespace {

constexpr unsigned kGuiToMemoryRows = 17;
constexpr float kQuality = 0.9f;

// Releases a COM interface at the end of its scope.
template <typename T>
class Held {
public:
    Held() = default;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held()
    {
        if (pointer_)
            pointer_->Release();
    }
    T **out() { return &pointer_; }
    T *operator->() const { return pointer_; }
    T *get() const { return pointer_; }

private:
    T *pointer_ = nullptr;
};

// The picture's rows as the encoder takes them: blue, green, red a pixel.
std::vector<BYTE> bgr_rows(const RwImage *image)
{
    const std::size_t stride = static_cast<std::size_t>(image->width) * 3;
    std::vector<BYTE> rows(stride * static_cast<std::size_t>(image->rows));
    unsigned char rgb[3];
    for (int y = 0; y < image->rows; y++)
        for (int x = 0; x < image->width; x++) {
            rw_image_pixel(image, x, y, rgb);
            BYTE *at = &rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
            at[0] = rgb[2];
            at[1] = rgb[1];
            at[2] = rgb[0];
        }
    return rows;
}

HRESULT set_quality(IPropertyBag2 *options)
{
    PROPBAG2 option{};
    wchar_t name[] = L"ImageQuality";
    option.pstrName = name;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = kQuality;
    return options->Write(1, &option, &value);
}

// The JPEG's bytes, encoded into memory; empty when the encoder failed.
std::vector<char> encode(const RwImage *image)
{
    std::vector<char> bytes;
    Held<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(factory.out()))))
        return bytes;
    Held<IStream> memory;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.out())))
        return bytes;
    Held<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache)))
        return bytes;
    Held<IWICBitmapFrameEncode> frame;
    Held<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(frame.out(), options.out())))
        return bytes;
    // An encoder without the quality option still writes the picture, at its own quality.
    if (options.get())
        set_quality(options.get());
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    const UINT width = static_cast<UINT>(image->width), height = static_cast<UINT>(image->rows);
    if (FAILED(frame->Initialize(options.get())) || FAILED(frame->SetSize(width, height)) ||
        FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return bytes;
    std::vector<BYTE> rows = bgr_rows(image);
    const UINT stride = width * 3;
    if (FAILED(frame->WritePixels(height, stride, static_cast<UINT>(rows.size()), rows.data())) || FAILED(frame->Commit()) ||
        FAILED(encoder->Commit()))
        return bytes;
    ULARGE_INTEGER size{};
    LARGE_INTEGER start{};
    HGLOBAL global = nullptr;
    if (FAILED(memory->Seek(start, STREAM_SEEK_END, &size)) || FAILED(GetHGlobalFromStream(memory.get(), &global)) ||
        size.QuadPart == 0)
        return bytes;
    const auto *data = static_cast<const char *>(GlobalLock(global));
    if (data) {
        bytes.assign(data, data + size.QuadPart);
        GlobalUnlock(global);
    }
    return bytes;
}

} // namespace

int rw_jpeg_write(const RwImage *image, std::FILE *stream)
{
    if (!image || image->width <= 0 || image->rows <= 0 || !stream)
        return -1;
    if (image->flags & RW_IMAGE_PLATFORM) {
        if (rw_mw_gui_hook)
            rw_mw_gui_hook(kGuiToMemoryRows, 0, const_cast<RwImage *>(image));
        if (image->flags & RW_IMAGE_PLATFORM)
            return -1;
    }
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::vector<char> bytes = encode(image);
    if (SUCCEEDED(started))
        CoUninitialize();
    if (bytes.empty())
        return -1;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? 0 : -1;
}
