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

// A raster face (Courier, System...) has a few sizes only and gives its smallest for any height
// below it: the report viewer's whole page, drawn at a third of a text's size, would show
// 13-pixel letters on 5-pixel lines, each line over the next. Where the face realised is a raster
// one much taller than asked, a scalable face of its pitch and family is taken instead.
HFONT scalable_if_too_large(HFONT made, LOGFONTA *wanted)
{
    if (wanted->lfHeight == 0)
        return made;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return made;
    HGDIOBJ old = SelectObject(dc, made);
    TEXTMETRICA metrics{};
    const bool measured = GetTextMetricsA(dc, &metrics) != 0;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (!measured || (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)))
        return made;
    // A negative height asks for the characters' height, a positive one for the cell's.
    const long asked = wanted->lfHeight < 0 ? -static_cast<long>(wanted->lfHeight) : wanted->lfHeight;
    const long realised = wanted->lfHeight < 0 ? metrics.tmHeight - metrics.tmInternalLeading : metrics.tmHeight;
    if (realised * 2 <= asked * 3 + 2)
        return made;
    // TMPF_FIXED_PITCH set means a variable pitch.
    wanted->lfPitchAndFamily = static_cast<BYTE>((metrics.tmPitchAndFamily & 0xF0) |
                                                 (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH ? VARIABLE_PITCH
                                                                                               : FIXED_PITCH));
    wanted->lfOutPrecision = OUT_TT_ONLY_PRECIS;
    wanted->lfFaceName[0] = '\0';
    HFONT scalable = CreateFontIndirectA(wanted);
    if (!scalable)
        return made;
    DeleteObject(made);
    return scalable;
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
    HFONT made = CreateFontIndirectA(&f);
    return reinterpret_cast<uintptr_t>(made ? scalable_if_too_large(made, &f) : made);
}

void delete_object(void *, uintptr_t object) { DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }

} // namespace

extern "C" void mw_gdi_cache_win32_install(void)
{
    const WcGdiOps ops{create_brush, create_font, delete_object, nullptr};
    mw_gdi_cache_set_ops(&ops);
}
