// The fuzzing entry point of the reader of what a HEIF file's images
// declare (HeifDeclaredSizes): the bytes as a file. Built with our own
// driver (FuzzDriver.cpp) for the short run under CTest, and as a libFuzzer
// target where the compiler offers one.

#include "platform/HeifDeclaredSizes.h"

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One file in memory, rewritten for every input.
    static const int fd = ::memfd_create("heif-fuzz-input", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0)
        return 0;
    for (size_t written = 0; written < size;) {
        const ssize_t count = ::pwrite(fd, data + written, size - written, off_t(written));
        if (count <= 0)
            return 0;
        written += size_t(count);
    }
    (void)HeifDeclaredSizes::largestPicture(fd);
    return 0;
}
