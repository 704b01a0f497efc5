#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

#include <optional>

// HEIF files put together item by item, for the decoder's tests: what each
// item declares (its type, its 'ispe' size, a grid's or an overlay's output
// size) is exactly what the test says, whatever the pictures would hold.
namespace HeifItems {

enum class Place { idat, mdat, outsideTheFile };

struct Item {
    quint16 id = 0;
    QByteArray type;                // "hvc1", "grid", "iovl", …
    QByteArray data;                // the item's own data
    Place place = Place::idat;
    std::optional<QSize> ispe;      // its 'ispe' property
    QList<quint16> derivedFrom;     // its 'dimg' references, in order
    // Of an "hvc1" or "av01" item: the parameter sets or sequence headers of
    // its configuration record ('hvcC' or 'av1C', which it always has).
    QList<QByteArray> configuration = {};
};

// The file, with `primary` as its primary item.
QByteArray file(const QList<Item>& items, quint16 primary);

// A grid's data: `rows` × `columns` tiles making a picture of `output`;
// with `wideFields` the size is written in 32-bit fields.
QByteArray gridData(int rows, int columns, QSize output, bool wideFields = false);
// An overlay's data: the fill colour, the output size and one offset of
// each of `references` images at the origin.
QByteArray overlayData(QSize output, int references);

// An HEVC sequence parameter set (its NAL unit header included) declaring
// a picture of `size`, and the same with the four-byte length that puts it
// into an item's data.
QByteArray hevcSequenceParameterSet(QSize size);
QByteArray lengthPrefixed(const QByteArray& unit);
// An AV1 sequence header OBU declaring frames of at most `size`.
QByteArray av1SequenceHeader(QSize size);

// `file` with the size of every 'ispe' property replaced by `size`.
QByteArray withIspe(QByteArray file, QSize size);

// A grid file: item 1, a grid of `rows` × `columns` references to one HEVC
// tile (item 2, of the size that fills the grid, holding no picture),
// declaring `output` in its data and `ispe` in its property.
QByteArray grid(int rows, int columns, QSize output, QSize ispe, Place place = Place::idat, bool wideFields = false);

}  // namespace HeifItems
