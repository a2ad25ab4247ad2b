// A picture as PNG, its rows compressed in horizontal bands side by side:
// each band but the last ends on a byte boundary (a sync flush) and their
// checksums are combined, so the bands make one zlib stream that any PNG
// reader takes. Rows are left unfiltered at zlib's fastest level, which
// suits the flat areas of a window's picture.
#pragma once

#include <QByteArray>

#include <optional>

class QImage;

namespace quorvex {

// RGBA when the image has an alpha channel, else RGB, 8 bits a channel;
// `bands` at most (one per row at most), all but the first on threads of
// their own. None for a null image or when zlib fails.
std::optional<QByteArray> encodePngInBands(const QImage& image, int bands);

}  // namespace quorvex
