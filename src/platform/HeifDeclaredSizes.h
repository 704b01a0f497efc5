#pragma once

#include <QtGlobal>

#include <optional>

// The picture sizes that a HEIF file (HEIC, HEIF, AVIF) declares, read from
// its item boxes without decoding anything.
//
// libheif checks each image's 'ispe' property when it reads a file, but
// reads a grid's or an overlay's output size from the item's own data only
// when it decodes the image, and then allocates that whole output before the
// first tile: a few hundred bytes can declare a picture of gigabytes behind
// an 'ispe' of 64 × 64. This reads those sizes first, so that a decoder can
// refuse the file before anything is allocated.
namespace HeifDeclaredSizes {

// The largest area, in pixels, that any image of the file open at `fd`
// declares: every 'ispe' property and the output size of every grid and
// overlay item. Absent when the boxes that hold these sizes cannot be read
// as libheif would read them (no single 'meta' box, a derived image whose
// data lies in another file or is built from another item, data outside the
// file): such a file is not to be decoded. Reads with pread; the descriptor's
// offset is left as it is.
std::optional<qint64> largestPicture(int fd);

}  // namespace HeifDeclaredSizes
