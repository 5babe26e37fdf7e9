/*
 * Takes the system's message font and changes only its height.
 */
#include "message_font.h"

namespace window_win32 {

HFONT createMessageFont(UINT dpi, int pixels)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    LOGFONTW font = metrics.lfMessageFont;
    // A negative height asks for character height, not cell height: 12 pixels at 144 dpi give -18.
    font.lfHeight = -MulDiv(pixels, int(dpi), USER_DEFAULT_SCREEN_DPI);
    return CreateFontIndirectW(&font);
}

}  // namespace window_win32
