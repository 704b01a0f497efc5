// The fuzzing entry point of the property-list reader: the bytes as a
// property list and as a strings table. Built with our own driver
// (FuzzDriver.cpp) for the short run under CTest, and as a libFuzzer target
// where the compiler offers one.

#include "platform/PropertyList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Not copied, so that a sanitizer sees any read past the input.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)PropertyList::parse(bytes);
    (void)PropertyList::parseStrings(bytes);
    return 0;
}
