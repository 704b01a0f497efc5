#pragma once

#include "logic/scanning/UniversalBinaryScanner.h"
#include "platform/SerialExecutor.h"

#include <QFuture>
#include <QString>

#include <variant>

// The one place through which the cleaning engine would change an installed
// application bundle: strip the slices of foreign processors from its
// universal files, or remove one of its localization folders.
//
// Changing an application bundle is withdrawn: every request that passes the
// thinner's own checks ends at one gate that logs a warning and refuses it.
// The thinner never reads, writes, moves or removes a file. Its operations
// run one at a time on its own executor.
class BinaryThinner {
public:
    class ThinningError {
    public:
        enum class Kind {
            needsAdmin,
            restrictedEntitlements,
            signatureProtected,
            lipoFailed,
            swapFailed,
            codesignFailed,
            verificationFailed,
            nothingToThin,
        };

        static ThinningError needsAdmin(QString path) { return {Kind::needsAdmin, std::move(path), {}}; }
        static ThinningError restrictedEntitlements(QString app)
        {
            return {Kind::restrictedEntitlements, std::move(app), {}};
        }
        static ThinningError signatureProtected(QString app) { return {Kind::signatureProtected, std::move(app), {}}; }
        static ThinningError lipoFailed(QString path, QString detail)
        {
            return {Kind::lipoFailed, std::move(path), std::move(detail)};
        }
        static ThinningError swapFailed(QString path, QString detail)
        {
            return {Kind::swapFailed, std::move(path), std::move(detail)};
        }
        static ThinningError codesignFailed(QString path, QString detail)
        {
            return {Kind::codesignFailed, std::move(path), std::move(detail)};
        }
        static ThinningError verificationFailed(QString path, QString detail)
        {
            return {Kind::verificationFailed, std::move(path), std::move(detail)};
        }
        static ThinningError nothingToThin(QString app) { return {Kind::nothingToThin, std::move(app), {}}; }

        Kind kind() const { return kind_; }
        const QString& first() const { return first_; }
        // The second text of the cases that carry two; empty otherwise.
        const QString& second() const { return second_; }

        // User-readable text in the interface language.
        QString errorDescription() const;

        friend bool operator==(const ThinningError&, const ThinningError&) = default;

    private:
        ThinningError(Kind kind, QString first, QString second)
            : kind_(kind), first_(std::move(first)), second_(std::move(second))
        {
        }

        Kind kind_;
        QString first_;
        QString second_;
    };

    // A value or the error that took its place.
    template <typename T>
    class Result {
    public:
        Result(T value) : value_(std::move(value)) {}
        Result(ThinningError error) : value_(std::move(error)) {}

        bool succeeded() const { return std::holds_alternative<T>(value_); }
        // Only when `succeeded()`.
        const T& value() const { return std::get<T>(value_); }
        // The error, or null after success.
        const ThinningError* error() const { return std::get_if<ThinningError>(&value_); }

    private:
        std::variant<T, ThinningError> value_;
    };

    // Bytes freed.
    using ThinResult = Result<qint64>;
    using RemovalResult = Result<std::monostate>;

    BinaryThinner();

    // Strips the removable slices of `finding`'s fat binaries. A finding with
    // no fat binary that has a removable slice: `nothingToThin` with its
    // `appPath` as given. Any other: refused (`signatureProtected` with its
    // `appName`, and a warning naming the standardized bundle path).
    QFuture<ThinResult> thin(UniversalBinaryFinding finding);

    // Removes the localization folder `lprojPath` from the bundle `appPath`.
    // A folder that is not inside the bundle (compared standardized):
    // `swapFailed` with `lprojPath` as given and "localization is outside the
    // app bundle". Any other: refused (`signatureProtected` with the bundle
    // folder's name without extension, and a warning naming the standardized
    // bundle path).
    QFuture<RemovalResult> removeLproj(QString lprojPath, QString appPath);

    // The source of the refusal log line.
    static inline const QString refusalSource = QStringLiteral("stagedModify(appPath:appName:modify:)");

private:
    // The gate every change to a bundle goes through; it refuses.
    static ThinResult stagedModify(const QString& appPath, const QString& appName);

    // Going away does not wait for the work, which holds only copies.
    SerialExecutor executor_;
};
