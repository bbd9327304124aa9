// Glyph rasterisation for the overlay font, in the shape of the Win32 GDI calls it was
// written against: a memory device context, a 32-bit DIB section, a font chosen by face name,
// single-line text extents and opaque anti-aliased text output.
//
// Here the face name is resolved by fontconfig ("Arial" gives its metric-compatible
// Liberation Sans) and FreeType rasterises at 96 pixels per inch, grey-scale anti-aliased.
// DIB pixels are 32-bit 0x00RRGGBB (blue in the lowest byte); a negative biHeight is a
// top-down section. Everything lives in namespace gdi so that it cannot meet the window
// system's own Win32 names.
#pragma once
#include "platform/wintypes.h"

namespace gdi {

struct GdiObject;
struct DeviceContext;
using HDC = DeviceContext*;
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;
using HFONT = GdiObject*;
using COLORREF = DWORD;  // 0x00BBGGRR

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (DWORD{b} << 16); }

constexpr int LOGPIXELSY = 90;
constexpr int MM_TEXT = 1;
constexpr UINT TA_LEFT = 0, TA_TOP = 0;
constexpr UINT ETO_OPAQUE = 2;
constexpr int FW_NORMAL = 400, FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1, OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD ANTIALIASED_QUALITY = 4, VARIABLE_PITCH = 2;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD BI_RGB = 0;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct SIZE {
    LONG cx, cy;
};

// Null `compatible` means the screen. As in GDI, a new context draws black text on a white
// background, aligned top-left, in the MM_TEXT mapping.
HDC CreateCompatibleDC(HDC compatible);
BOOL DeleteDC(HDC dc);
// Only uncompressed 32-bit sections; `*bits` receives the zeroed pixels.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         void* section, DWORD offset);
int SetMapMode(HDC dc, int mode);
int GetDeviceCaps(HDC dc, int index);
// a * b / c rounded to the nearest integer; -1 when c is 0.
int MulDiv(int a, int b, int c);
// height < 0: character (em) height in pixels; > 0: cell height; 0: a default size.
// Null when no font file can be found for the face at all.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deleting an object that is still selected also deselects it.
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
UINT SetTextAlign(HDC dc, UINT align);
// cx: the advance of the string, cy: the font's cell height (ascent + descent).
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
// The family name of the selected font as it was resolved; the length copied, without the
// terminating zero.
int GetTextFaceA(HDC dc, int count, char* name);
// Fills the text's cell with the background colour when ETO_OPAQUE is given (or `rect`
// is given with it), then draws the anti-aliased text; all output clipped to the bitmap.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                 UINT count, const INT* dx);

}  // namespace gdi
