/*
 * Builds the rows of a guide and searches them. features() derives a flag, an address suffix and
 * shared Screen Time texts from the major version, appends nine rows that draw on them, then
 * inserts a tenth at a fixed place. matching() works on whatever list it is given and looks only
 * at display texts, which were translated when the rows were built. Neither keeps anything between
 * calls, so a caller that searches repeatedly can build the list once and pass it in each time.
 */
#include "logic/utilities/AppleFeatureCatalog.h"

#include "logic/utilities/AppIdentity.h"
#include "models/Localizable.h"

namespace AppleFeatureCatalog {

namespace {

QUrl guide(const QString& article)
{
    // The article is appended as it stands, so it must not begin with a slash and must already
    // carry any version part, as in "mchlp2299/mac".
    return QUrl(QLatin1String(guideHost) + QStringLiteral("/guide/mac-help/") + article);
}

}  // namespace

QList<AppleFeature> features(const OperatingSystemVersion& version)
{
    const int majorNumber = version.majorVersion;
    // Together with the suffix below this gives three bands: 15 has the flag off and the "15.0"
    // suffix, 26 has the flag off and the "26" suffix, and 27 has the flag on.
    const bool from27 = majorNumber >= 27;
    // Used only where from27 is false. From 27 on it still holds the "26" form, so a new row must
    // not append it without testing the flag first.
    const QString suffix = majorNumber < 26 ? QStringLiteral("15.0/mac/15.0") : QStringLiteral("26/mac/26");
    // The common beginning of the steps for the images, writing and extensions rows. It ends
    // without a blank, so each text appended to it has to begin with one.
    const QString screenTime =
        from27 ? Localizable::tr("Open Screen Time > Content & Privacy Restrictions. Enable All Restrictions, then open Siri. These "
                    "restrictions may apply across devices using your Apple Account.")
               : Localizable::tr("Open Screen Time > Content & Privacy. Enable Content & Privacy restrictions, then open "
                    "Intelligence & Siri.");
    const QString screenTimePane = QStringLiteral("com.apple.Screen-Time-Settings.extension");

    // Order matters here: the insertion at index 4 further down counts on siri, intelligence,
    // images and writing being the first four. A row added or removed among them would move the
    // extensions row away from its place behind writing.
    QList<AppleFeature> rows;
    // The values are given by position: identifier, title, summary, steps, settings pane, guide
    // address and a version. The first five are all texts, so two of them swapped would still
    // compile. The closing version is only stored, not compared with the running one: {15, 1, 0}
    // rows are returned for major version 14 too.
    rows << AppleFeature{
        QStringLiteral("siri"), Localizable::tr("Siri"), Localizable::tr("Turn off the assistant and its activation controls."),
        from27 ? Localizable::tr("Open Siri and choose Turn Off Siri. Confirm the change. Screen Time also offers Don't Allow Siri.")
               : Localizable::tr("Open Siri or Apple Intelligence & Siri and turn off Ask Siri. On versions that show a Siri "
                    "section, open it to find the control."),
        QStringLiteral("com.apple.Siri-Settings.extension"),
        guide(from27 ? QStringLiteral("mchl3fd7fc15/mac") : QStringLiteral("mchl3fd7fc15/26/mac/26")), {13, 0, 0}};
    // The plus signs bind tighter than the conditional, so the program's name belongs only to the
    // text for versions below 27. The sentence is translated in two parts around the name, and the
    // blanks at their inner edges keep the words apart.
    rows << AppleFeature{
        QStringLiteral("intelligence"), Localizable::tr("Apple Intelligence"),
        Localizable::tr("Review Apple's writing, image and summary features."),
        from27 ? Localizable::tr("macOS 27 uses separate Siri, Screen Time and app controls. Review the individual features below. "
                    "Turning off Siri does not establish that all Apple Intelligence features are off.")
               : Localizable::tr("Open Apple Intelligence & Siri, turn off Apple Intelligence and confirm. macOS manages "
                    "downloaded models; ")
                     + AppIdentity::name()
                     + Localizable::tr(" does not promise that this immediately recovers their storage."),
        QStringLiteral("com.apple.Siri-Settings.extension"),
        guide(from27 ? QStringLiteral("mchlb2e44f94/mac") : QStringLiteral("mchl46361784/") + suffix), {15, 1, 0}};
    rows << AppleFeature{
        QStringLiteral("images"), Localizable::tr("Image Playground & Genmoji"), Localizable::tr("Restrict image generation using Screen Time."),
        screenTime
            + (from27 ? Localizable::tr(" Set Image Creation to Blocked where available.") : Localizable::tr(" Turn off Image Creation."))
            + Localizable::tr(" This restricts access; it does not uninstall the protected app or erase images you created."),
        screenTimePane,
        guide(from27 ? QStringLiteral("z25xrnykpuln/mac") : QStringLiteral("mchlb2e44f94/") + suffix), {15, 2, 0}};
    // The title itself depends on the version here, so a search for "Writing Tools" finds this row
    // by its title only below 27. The identifier stays "writing" in either case.
    rows << AppleFeature{
        QStringLiteral("writing"), from27 ? Localizable::tr("Writing Assistance") : Localizable::tr("Writing Tools"),
        Localizable::tr("Restrict Apple's generated writing features."),
        screenTime
            + (from27 ? Localizable::tr(" Set Writing Assistance to Blocked where available.") : Localizable::tr(" Turn off Writing Tools.")),
        screenTimePane,
        guide(from27 ? QStringLiteral("z25xrnykpuln/mac") : QStringLiteral("mchlb2e44f94/") + suffix), {15, 1, 0}};
    // Appended fifth, but it ends up sixth once the extensions row is inserted before it.
    rows << AppleFeature{QStringLiteral("summaries"), Localizable::tr("Notification summaries"),
                         Localizable::tr("Read original notification text without generated summaries."),
                         Localizable::tr("Open Notifications > Summarize Notifications and turn it off, or choose which apps can "
                            "use summaries."),
                         QStringLiteral("com.apple.Notifications-Settings.extension"),
                         guide(QStringLiteral("mchlb2e44f94/mac")), {15, 1, 0}};
    // The pane text has the prefix "application:" because the change is made inside Mail, not in a
    // pane of the system settings. Code that opens the control has to tell the two forms apart.
    rows << AppleFeature{QStringLiteral("mail"), Localizable::tr("Mail summaries"), Localizable::tr("Turn off generated previews in Apple Mail."),
                         Localizable::tr("In Mail, choose Mail > Settings > Viewing, then turn off Summarize Message Previews. The "
                            "button opens Mail; finish the change in its settings."),
                         QStringLiteral("application:com.apple.mail"), guide(QStringLiteral("mchlb2e44f94/mac")),
                         {15, 1, 0}};
    rows << AppleFeature{QStringLiteral("predictions"), Localizable::tr("Inline text predictions"),
                         Localizable::tr("Stop suggested completions appearing as you type."),
                         Localizable::tr("Open Keyboard > Text Input > Edit and turn off Show inline predictive text. This setting "
                            "is separate from Apple Intelligence."),
                         QStringLiteral("com.apple.Keyboard-Settings.extension"), guide(QStringLiteral("mchlp2299/mac")),
                         {14, 0, 0}};
    // The part after "?" names a section within the privacy pane; the advertising row uses the
    // same pane with another section. Both also share one help article, whose address is the same
    // for every running version.
    rows << AppleFeature{QStringLiteral("analytics"), Localizable::tr("Analytics & Siri recordings"),
                         Localizable::tr("Review diagnostic and voice-recording sharing with Apple."),
                         Localizable::tr("Open Privacy & Security > Analytics & Improvements. Review Share Mac Analytics, Improve "
                            "Siri & Dictation and Share iCloud Analytics. Available switches depend on your Mac and "
                            "account."),
                         QStringLiteral("com.apple.preference.security?Privacy_Analytics"),
                         guide(QStringLiteral("mchl211c911f/27/mac/27")), {13, 0, 0}};
    rows << AppleFeature{QStringLiteral("advertising"), Localizable::tr("Personalized Apple ads"),
                         Localizable::tr("Turn off interest-based ad targeting by Apple."),
                         Localizable::tr("Open Privacy & Security > Apple Advertising and turn off Personalized Ads. This changes "
                            "ad targeting; it does not remove advertising or reduce the number of ads."),
                         QStringLiteral("com.apple.preference.security?Privacy_Advertising"),
                         guide(QStringLiteral("mchl211c911f/27/mac/27")), {13, 0, 0}};
    // Every version gets the extensions row, after writing.
    rows.insert(4, AppleFeature{
                       QStringLiteral("extensions"), Localizable::tr("ChatGPT & intelligence extensions"),
                       Localizable::tr("Control access to external AI providers."),
                       screenTime
                           + (from27 ? Localizable::tr(" Set Extensions to Blocked. This does not uninstall standalone provider "
                                          "apps.")
                                     : Localizable::tr(" Turn off Intelligence Extensions. You can also open Apple Intelligence & "
                                          "Siri > ChatGPT to review its controls.")),
                       screenTimePane,
                       guide(from27 ? QStringLiteral("z25xrnykpuln/mac") : QStringLiteral("mchlb2e44f94/") + suffix),
                       {15, 2, 0}});
    return rows;
}

QList<AppleFeature> matching(const QList<AppleFeature>& features, const QString& search)
{
    // An empty text is contained in any text, so the loop would keep every row as well; returning
    // early spares building the joined texts.
    if (search.isEmpty())
        return features;
    QList<AppleFeature> kept;
    for (const AppleFeature& feature : features) {
        // Joining the fields lets a search run across their borders: with the English texts "siri
        // turn off" finds the first row, whose title is "Siri" and whose summary begins with "Turn
        // off". The identifier, pane and guide address are left out, so they cannot cause a match
        // the reader is unable to see.
        const QString text = feature.title + QLatin1Char(' ') + feature.summary + QLatin1Char(' ') + feature.steps;
        if (text.contains(search, Qt::CaseInsensitive))
            kept << feature;
    }
    return kept;
}

}  // namespace AppleFeatureCatalog
