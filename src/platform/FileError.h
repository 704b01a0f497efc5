#pragma once

#include <QString>

// A failed file operation in the platform's form: an error domain and code
// ("NSCocoaErrorDomain" with the file-error codes, or "NSPOSIXErrorDomain"
// with an errno), the underlying errno, the path and a readable text.
struct FileError {
    static constexpr const char* cocoaDomain = "NSCocoaErrorDomain";
    static constexpr const char* posixDomain = "NSPOSIXErrorDomain";

    // Cocoa file-error codes.
    enum Code {
        noSuchFile = 4,
        readUnknown = 256,
        readNoPermission = 257,
        readNoSuchFile = 260,
        writeUnknown = 512,
        writeNoPermission = 513,
        writeFileExists = 516,
        writeOutOfSpace = 640,
        writeVolumeReadOnly = 642,
    };

    // What was being done, which picks the Cocoa code and the wording.
    enum class Operation { read, remove, move, create };

    QString domain;
    int code = 0;
    int posixErrno = 0;
    QString path;
    QString description;

    // The error a file manager reports for `err` while doing `operation` on `path`.
    static FileError fromErrno(int err, Operation operation, const QString& path);
    // A plain POSIX error.
    static FileError posix(int err, const QString& path);

    // Missing permission: Cocoa 257 or 513, or POSIX EPERM (1) or EACCES (13).
    bool isPermissionFailure() const;
    // The item was not there.
    bool isNoSuchFile() const;
};
