// The shared brush and font cache on GDI itself: its descriptions become LOGBRUSH and LOGFONTA
// records for CreateBrushIndirect and CreateFontIndirectA, and its objects go with DeleteObject.
#include "mswin/win32/wc_win32.h"

#include <cstring>

#include "mswin/core/paint/mw_gdi_cache.h"

namespace {

uintptr_t create_brush(void *, const WcLogBrush *brush)
{
    LOGBRUSH b{};
    b.lbStyle = brush->style;
    b.lbColor = brush->color;
    b.lbHatch = brush->hatch;
    return reinterpret_cast<uintptr_t>(CreateBrushIndirect(&b));
}

uintptr_t create_font(void *, const WcLogFont *font)
{
    LOGFONTA f{};
    f.lfHeight = font->height;
    f.lfWidth = font->width;
    f.lfEscapement = font->escapement;
    f.lfOrientation = font->orientation;
    f.lfWeight = font->weight;
    f.lfItalic = font->italic;
    f.lfUnderline = font->underline;
    f.lfStrikeOut = font->strike_out;
    f.lfCharSet = font->char_set;
    f.lfOutPrecision = font->out_precision;
    f.lfClipPrecision = font->clip_precision;
    f.lfQuality = font->quality;
    f.lfPitchAndFamily = font->pitch_and_family;
    static_assert(sizeof f.lfFaceName == sizeof font->face_name, "face names of one size");
    std::memcpy(f.lfFaceName, font->face_name, sizeof f.lfFaceName);
    f.lfFaceName[LF_FACESIZE - 1] = '\0';
    return reinterpret_cast<uintptr_t>(CreateFontIndirectA(&f));
}

void delete_object(void *, uintptr_t object) { DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }

} // namespace

extern "C" void mw_gdi_cache_win32_install(void)
{
    const WcGdiOps ops{create_brush, create_font, delete_object, nullptr};
    mw_gdi_cache_set_ops(&ops);
}
