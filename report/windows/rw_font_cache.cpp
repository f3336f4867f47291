// The printer driver's fonts: one font per face, height and style for the life of an open
// device, so that a page of text pieces in a few styles makes a few fonts, not one a piece.
// A new face takes the character set of the system's code page when the face has a font of it,
// which is what makes Cyrillic or Greek report text print in its own letters.
#include "report/windows/rw_windows.h"

#include <cstring>

#include "vnt/sm_memory.h"

namespace {

constexpr int kProofQuality = 2;
constexpr int kBold = 700;

struct CodePageCharset {
    int code_page;
    int charset;
};
constexpr CodePageCharset kCodePages[] = {
    {932, 128}, {936, 134}, {949, 129}, {950, 136}, {1250, 238}, {1251, 204},
    {1252, 0},  {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186},
};

bool same_face(const RwFontKey &key, const char *face) { return !*face || std::strcmp(key.face, face) == 0; }

} // namespace

int rw_codepage_charset(int code_page)
{
    for (const CodePageCharset &entry : kCodePages)
        if (entry.code_page == code_page)
            return entry.charset;
    return kRwCharsetDefault;
}

RwFontKey rw_font_key(const char *face, int size_twips, std::uint32_t style, double pixels_per_twip_y)
{
    RwFontKey key{};
    if (face) {
        std::strncpy(key.face, face, sizeof key.face - 1);
        key.face[sizeof key.face - 1] = '\0';
    }
    key.height = -static_cast<int>(size_twips * pixels_per_twip_y + 0.5);
    key.weight = (style & RW_STYLE_WEIGHT) == RW_STYLE_BOLD ? kBold : 0;
    key.italic = ((style & RW_STYLE_SLANT) >> 2) == 1;
    key.underline = ((style & RW_STYLE_UNDERLINE) >> 4) == 1;
    key.charset = kRwCharsetDefault;
    key.quality = kProofQuality;
    return key;
}

std::uintptr_t rw_font_cache_get(RwFontCache *cache, const RwFontSystem *system, const char *face, int size_twips,
                                 std::uint32_t style, double pixels_per_twip_y)
{
    RwFontKey key = rw_font_key(face, size_twips, style, pixels_per_twip_y);
    int noted = kRwCharsetDefault;
    for (RwFontNode *node = cache->first; node; node = node->next) {
        if (!same_face(node->key, key.face))
            continue;
        noted = node->key.charset;
        if (node->key.height == key.height && node->key.weight == key.weight && node->key.italic == key.italic &&
            node->key.underline == key.underline)
            return node->font;
    }
    key.charset = noted;
    if (noted == kRwCharsetDefault) {
        const int wanted = rw_codepage_charset(system->code_page);
        key.charset = wanted != kRwCharsetDefault && system->face_has_charset &&
                              system->face_has_charset(system->context, key.face, wanted)
                          ? wanted
                          : kRwCharsetDefault;
    }
    auto *node = static_cast<RwFontNode *>(sm_zalloc(sizeof(RwFontNode)));
    if (!node)
        return 0;
    node->key = key;
    node->font = system->create ? system->create(system->context, &key) : 0;
    if (!node->font) {
        sm_ffree(node);
        return 0;
    }
    node->next = cache->first;
    cache->first = node;
    return node->font;
}

void rw_font_cache_free(RwFontCache *cache, const RwFontSystem *system)
{
    while (RwFontNode *node = cache->first) {
        cache->first = node->next;
        if (system && system->destroy)
            system->destroy(system->context, node->font);
        sm_ffree(node);
    }
}
