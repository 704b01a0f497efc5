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
// an 'ispe' of 64 × 64. A coded image is decoded at the size its stream's
// own headers declare (an HEVC sequence parameter set, an AV1 sequence
// header), whatever its 'ispe' says. This reads all these sizes first, so
// that a decoder can refuse the file before anything is allocated.
namespace HeifDeclaredSizes {

// The largest area, in pixels, that any image of the file open at `fd`
// declares: every 'ispe' property, the output size of every grid and
// overlay item, and the picture size in every HEVC parameter set and AV1
// sequence header of the configuration records and of the coded images'
// data. Absent when what holds these sizes cannot be read as libheif and
// the decoders would read it (no single 'meta' box, an image whose data lies
// in another file or is built from another item, data outside the file, a
// header cut short): such a file is not to be decoded. Reads with pread; the
// descriptor's offset is left as it is.
std::optional<qint64> largestPicture(int fd);

}  // namespace HeifDeclaredSizes
