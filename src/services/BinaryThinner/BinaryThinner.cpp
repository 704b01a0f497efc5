/*
 * Answers requests to strip slices from an app bundle or to remove one of its localization
 * folders. Each request becomes a task on the executor, which first judges the request by its
 * arguments alone and may end there with an error. Requests that pass go to `stagedModify`, which
 * logs a warning and returns an error. Failures travel back as values inside the future, and
 * `errorDescription` turns them into text for the user.
 */
#include "services/BinaryThinner/BinaryThinner.h"

#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/Paths.h"


namespace {

// Why changing bundles was withdrawn, appended to the refusal line.
const QString kWithdrawalReference =
    QStringLiteral("(withdrawn after reports of broken signatures and of failed bundle swaps)");

}  // namespace

QString BinaryThinner::ThinningError::errorDescription() const
{
    switch (kind_) {
    case Kind::needsAdmin:
        return Localizable::tr("Not writable by current user: ") + first_;
    case Kind::restrictedEntitlements:
        return Localizable::tr("Cannot modify ") + first_ +
               Localizable::tr(": its entitlements require the original developer signature");
    case Kind::signatureProtected:
        return Localizable::tr("Cannot thin ") + first_
               + Localizable::tr(": it is signed and notarized, and stripping a slice would break its signature");
    case Kind::lipoFailed:
        return Localizable::tr("lipo failed for ") + first_ + QStringLiteral(": ") + second_;
    case Kind::swapFailed:
        return Localizable::tr("Could not swap modified bundle into place at ") + first_ + QStringLiteral(": ") +
               second_;
    case Kind::codesignFailed:
        return Localizable::tr("Re-signing failed for ") + first_ + QStringLiteral(": ") + second_;
    case Kind::verificationFailed:
        return Localizable::tr("Signature verification failed for ") + first_ + QStringLiteral(": ") + second_;
    case Kind::nothingToThin:
        return Localizable::tr("No removable slices in ") + first_;
    }
    // Reached only if `kind_` holds none of the listed values; with no `default` above, a compiler
    // can warn when a new kind lacks its text.
    return {};
}

BinaryThinner::BinaryThinner() : executor_(QStringLiteral("BinaryThinner"), SerialExecutor::Ending::stopsWorkAndLeaves) {}

BinaryThinner::ThinResult BinaryThinner::stagedModify(const QString& appPath, const QString& appName)
{
    Logger::shared().log(QStringLiteral("Refusing to modify app bundle at ") + appPath
                             + QStringLiteral(": bundle modification is withdrawn ") + kWithdrawalReference,
                         LogLevel::warning, refusalSource);
    return ThinningError::signatureProtected(appName);
}

QFuture<BinaryThinner::ThinResult> BinaryThinner::thin(UniversalBinaryFinding finding)
{
    // The task owns the finding and does not capture `this`; `stagedModify` is static, so the task
    // stays valid after the thinner is gone.
    return executor_.run([finding = std::move(finding)](const CancelToken&) -> ThinResult {
        bool anySlice = false;
        // One non-empty list is enough; a finding without fat binaries leaves the flag false.
        for (const FatBinary& binary : finding.fatBinaries)
            anySlice = anySlice || !binary.removableArchs.isEmpty();
        if (!anySlice)
            return ThinningError::nothingToThin(finding.appPath);
        return stagedModify(Paths::standardize(finding.appPath), finding.appName);
    });
}

QFuture<BinaryThinner::RemovalResult> BinaryThinner::removeLproj(QString lprojPath, QString appPath)
{
    return executor_.run([lprojPath = std::move(lprojPath), appPath = std::move(appPath)](
                             const CancelToken&) -> RemovalResult {
        const QString bundle = Paths::standardize(appPath);
        const QString localization = Paths::standardize(lprojPath);
        // The added slash keeps a sibling out: "/Applications/Foo.app2/de.lproj" does not pass for
        // "/Applications/Foo.app". The bundle folder itself fails too.
        if (!localization.startsWith(bundle + QLatin1Char('/')))
            return ThinningError::swapFailed(lprojPath, QStringLiteral("localization is outside the app bundle"));
        const ThinResult result = stagedModify(bundle, Paths::withoutExtension(Paths::lastComponent(bundle)));
        // The two result types differ only in their success value, so the error is copied across
        // before `result` goes away.
        if (const ThinningError* error = result.error())
            return *error;
        return std::monostate{};
    });
}
