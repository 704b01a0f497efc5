/*
 * Swaps interface texts that speak of macOS for ones that fit another desktop, before they are
 * translated. The table pairs source texts, so a lookup turns one translation key into another and
 * the translator then sees only the chosen key. Off the desktop layout the lookup hands texts back
 * unchanged. Nothing here is modified after start-up, and the table needs no set-up call. In every
 * row both columns carry the same placeholders, so callers fill in their arguments without knowing
 * which wording was chosen; a new row has to keep to that.
 */
#include "platform/SystemWords.h"

#include "models/Localizable.h"
#include "platform/PlatformLayout.h"

#include <QtGlobal>

#include <cstring>

namespace SystemWords {

namespace {

// Both columns are translation keys.
const Wording kWordings[] = {
    {QT_TRANSLATE_NOOP("Localizable", "Show in Finder"), QT_TRANSLATE_NOOP("Localizable", "Show in File Manager")},
    {QT_TRANSLATE_NOOP("Localizable", "Reveal in Finder"), QT_TRANSLATE_NOOP("Localizable", "Show in File Manager")},
    {QT_TRANSLATE_NOOP("Localizable", "Reveal %1 in Finder"),
     QT_TRANSLATE_NOOP("Localizable", "Show %1 in File Manager")},
    {QT_TRANSLATE_NOOP("Localizable", "Show %@ in Finder"), QT_TRANSLATE_NOOP("Localizable", "Show %@ in File Manager")},
    {QT_TRANSLATE_NOOP("Localizable", "Similarity is a visual estimate, not proof that two files are identical. Use "
                                      "Show in Finder to compare originals at full quality."),
     QT_TRANSLATE_NOOP("Localizable", "Similarity is a visual estimate, not proof that two files are identical. Use "
                                      "Show in File Manager to compare originals at full quality.")},
    {QT_TRANSLATE_NOOP("Localizable", "Reveal plist in Finder"),
     QT_TRANSLATE_NOOP("Localizable", "Show in File Manager")},
    {QT_TRANSLATE_NOOP("Localizable", "This item is managed by macOS and cannot be changed."),
     QT_TRANSLATE_NOOP("Localizable", "This item is managed by the system and cannot be changed.")},
    {QT_TRANSLATE_NOOP("Localizable", "This item is managed by macOS and cannot be removed."),
     QT_TRANSLATE_NOOP("Localizable", "This item is managed by the system and cannot be removed.")},
    {QT_TRANSLATE_NOOP("Localizable", "Couldn't remove %1%2. They may be in use or protected by macOS."),
     QT_TRANSLATE_NOOP("Localizable", "Couldn't remove %1%2. They may be in use or protected by the system.")},
    {QT_TRANSLATE_NOOP("Localizable", "Checking your Mac. Nothing is removed during a scan."),
     QT_TRANSLATE_NOOP("Localizable", "Checking your computer. Nothing is removed during a scan.")},
    {QT_TRANSLATE_NOOP("Localizable", "Launch agents and daemons installed outside macOS system folders"),
     QT_TRANSLATE_NOOP("Localizable", "Autostart entries the desktop starts when you log in")},
    {QT_TRANSLATE_NOOP("Localizable", "No launchd items found"),
     QT_TRANSLATE_NOOP("Localizable", "No autostart entries found")},
    {QT_TRANSLATE_NOOP("Localizable", "The inspected user and third-party launch folders are empty."),
     QT_TRANSLATE_NOOP("Localizable", "Your autostart folder and the system's are empty.")},
    {QT_TRANSLATE_NOOP("Localizable", "QuickLook Thumbnail Cache"),
     QT_TRANSLATE_NOOP("Localizable", "Thumbnail Cache")},
    {QT_TRANSLATE_NOOP("Localizable",
                       "Cached Finder preview thumbnails. Reset with qlmanage; they regenerate on demand."),
     QT_TRANSLATE_NOOP("Localizable", "Cached file-manager preview thumbnails. Moved to the Trash; they regenerate "
                                      "on demand.")},
    {QT_TRANSLATE_NOOP("Localizable", "Reclaim your Mac"), QT_TRANSLATE_NOOP("Localizable", "Reclaim your computer")},
    {QT_TRANSLATE_NOOP("Localizable", "Apple sells you small disks. We help you keep them clean."),
     QT_TRANSLATE_NOOP("Localizable", "Disks fill up quietly. We help you keep yours clean.")},
    {QT_TRANSLATE_NOOP("Localizable", "Permission granted"), QT_TRANSLATE_NOOP("Localizable", "No permission needed")},
    {QT_TRANSLATE_NOOP("Localizable", "Sorvane can now reach the locations macOS protects by default."),
     QT_TRANSLATE_NOOP("Localizable", "This system asks for no separate permission: Sorvane can reach the places "
                                      "it cleans.")},
    {QT_TRANSLATE_NOOP("Localizable",
                       "Ask the AI tool installed on this Mac which of these items are safe to remove."),
     QT_TRANSLATE_NOOP("Localizable",
                       "Ask the AI tool installed on this computer which of these items are safe to remove.")},
    {QT_TRANSLATE_NOOP("Localizable",
                       "Ask an AI tool installed on this Mac which of these items are safe to remove."),
     QT_TRANSLATE_NOOP("Localizable",
                       "Ask an AI tool installed on this computer which of these items are safe to remove.")},
    {QT_TRANSLATE_NOOP("Localizable",
                       "The names, locations, sizes and dates of the largest %1 items in this list will be sent to "
                       "%2 through the %3 tool installed on this Mac. File contents are not sent. The answer is "
                       "advice only: nothing is selected or removed for you."),
     QT_TRANSLATE_NOOP("Localizable",
                       "The names, locations, sizes and dates of the largest %1 items in this list will be sent to "
                       "%2 through the %3 tool installed on this computer. File contents are not sent. The answer is "
                       "advice only: nothing is selected or removed for you.")},
    {QT_TRANSLATE_NOOP("Localizable", "No AI command-line tool was found on this Mac."),
     QT_TRANSLATE_NOOP("Localizable", "No AI command-line tool was found on this computer.")},
    {QT_TRANSLATE_NOOP("Localizable", "Unknown Mac"), QT_TRANSLATE_NOOP("Localizable", "Unknown computer")},
    {QT_TRANSLATE_NOOP("Localizable", "tmutil is not available on this Mac."),
     QT_TRANSLATE_NOOP("Localizable", "tmutil is not available on this computer.")},
    {QT_TRANSLATE_NOOP("Localizable", "Run standard, reversible macOS maintenance operations on demand. Each task "
                                      "runs only when you tap Run; admin tasks ask for your password."),
     QT_TRANSLATE_NOOP("Localizable", "Run standard, reversible system maintenance operations on demand. Each task "
                                      "runs only when you tap Run; admin tasks ask for your password.")},
    {QT_TRANSLATE_NOOP("Localizable",
                       "Review the macOS safeguards that protect apps, disks, network access, and system files."),
     QT_TRANSLATE_NOOP("Localizable", "Review the safeguards of this system that protect your disk and your "
                                      "network access.")},
    {QT_TRANSLATE_NOOP("Localizable", "The audit reads current settings and does not change your Mac. It is a "
                                      "configuration review, not a malware scan."),
     QT_TRANSLATE_NOOP("Localizable", "The audit reads current settings and does not change your computer. It is "
                                      "a configuration review, not a malware scan.")},
    {QT_TRANSLATE_NOOP("Localizable", "FileVault"), QT_TRANSLATE_NOOP("Localizable", "Disk Encryption")},
    {QT_TRANSLATE_NOOP("Localizable", "FileVault Settings"), QT_TRANSLATE_NOOP("Localizable", "Encryption Settings")},
    {QT_TRANSLATE_NOOP("Localizable", "Application Firewall"), QT_TRANSLATE_NOOP("Localizable", "Firewall")},
    {QT_TRANSLATE_NOOP("Localizable", "Time Machine snapshots can be reviewed and removed individually"),
     QT_TRANSLATE_NOOP("Localizable", "Local snapshots of the startup disk")},
    {QT_TRANSLATE_NOOP("Localizable", "Time Machine snapshots are unavailable"),
     QT_TRANSLATE_NOOP("Localizable", "Local snapshots are unavailable")},
    {QT_TRANSLATE_NOOP("Localizable", "Scan this Mac"),
     QT_TRANSLATE_NOOP("Localizable", "Scan this computer")},
    {QT_TRANSLATE_NOOP("Localizable", "Mac storage"),
     QT_TRANSLATE_NOOP("Localizable", "Disk storage")},
    {QT_TRANSLATE_NOOP("Localizable", "Scanning your Mac"),
     QT_TRANSLATE_NOOP("Localizable", "Scanning your computer")},
    {QT_TRANSLATE_NOOP("Localizable", "Purgeable space is managed by macOS and is not included in cleanup."),
     QT_TRANSLATE_NOOP("Localizable", "Purgeable space is managed by the system and is not included in cleanup.")},
    {QT_TRANSLATE_NOOP("Localizable", "Review Siri, image creation, and extras"),
     QT_TRANSLATE_NOOP("Localizable", "Not on this system")},
    {QT_TRANSLATE_NOOP("Localizable", "Check macOS security settings"),
     QT_TRANSLATE_NOOP("Localizable", "Check this system's security settings")},
    {QT_TRANSLATE_NOOP("Localizable", "This Mac has no internal battery."),
     QT_TRANSLATE_NOOP("Localizable", "This computer has no internal battery.")},
    {QT_TRANSLATE_NOOP("Localizable", "macOS"),
     QT_TRANSLATE_NOOP("Localizable", "Operating system")},
    {QT_TRANSLATE_NOOP("Localizable", "Temperature and fan readings come from the SMC and are unavailable on many Apple Silicon Macs (shown as —)."),
     QT_TRANSLATE_NOOP("Localizable", "Temperature and fan readings come from the system's sensors and are unavailable on many computers (shown as —).")},
    {QT_TRANSLATE_NOOP("Localizable", "Free, open-source macOS app manager."),
     QT_TRANSLATE_NOOP("Localizable", "Free, open-source app manager for your desktop.")},
    {QT_TRANSLATE_NOOP("Localizable", "Full Disk Access"),
     QT_TRANSLATE_NOOP("Localizable", "Disk Access")},
    {QT_TRANSLATE_NOOP("Localizable", "Full Disk Access is off"),
     QT_TRANSLATE_NOOP("Localizable", "Disk access is limited")},
    {QT_TRANSLATE_NOOP("Localizable", "Drag this icon into the Full Disk Access list in System Settings."),
     QT_TRANSLATE_NOOP("Localizable", "This system asks for no separate permission.")},
    {QT_TRANSLATE_NOOP("Localizable", "Some features will be limited without Full Disk Access. You can grant it later in Settings."),
     QT_TRANSLATE_NOOP("Localizable", "Some features will be limited where Sorvane cannot read. You can check access later in Settings.")},
    {QT_TRANSLATE_NOOP("Localizable", "Live CPU, memory, and disk meters in the menu bar. Sorvane keeps running in the background while this is on."),
     QT_TRANSLATE_NOOP("Localizable", "Live CPU, memory, and disk meters in the tray. Sorvane keeps running in the background while this is on.")},
    {QT_TRANSLATE_NOOP("Localizable", "Show system monitor in menu bar"),
     QT_TRANSLATE_NOOP("Localizable", "Show system monitor in the tray")},
    {QT_TRANSLATE_NOOP("Localizable", "Menu bar"),
     QT_TRANSLATE_NOOP("Localizable", "Tray")},
    {QT_TRANSLATE_NOOP("Localizable", "Managed by macOS — read only"),
     QT_TRANSLATE_NOOP("Localizable", "Managed by the system — read only")},
    {QT_TRANSLATE_NOOP("Localizable", "Launch Agents"), QT_TRANSLATE_NOOP("Localizable", "Autostart entries")},
    {QT_TRANSLATE_NOOP("Localizable", "Launch Agent"),
     QT_TRANSLATE_NOOP("Localizable", "Autostart entry")},
    {QT_TRANSLATE_NOOP("Localizable", "No startup items or launch agents were found."),
     QT_TRANSLATE_NOOP("Localizable", "No startup items or autostart entries were found.")},
    {QT_TRANSLATE_NOOP("Localizable", "System processes are not listed. Use Activity Monitor for those."),
     QT_TRANSLATE_NOOP("Localizable", "System processes are not listed. Use your system monitor for those.")},
    {QT_TRANSLATE_NOOP("Localizable", "Process information is unavailable. Try Activity Monitor for more detail."),
     QT_TRANSLATE_NOOP("Localizable", "Process information is unavailable. Try your system monitor for more detail.")},
    {QT_TRANSLATE_NOOP("Localizable",
                       "Download the new app from the release page, quit Sorvane, then replace it in Applications."),
     QT_TRANSLATE_NOOP("Localizable",
                       "Download the new version from the release page, quit Sorvane, then install it over this one.")},
    {QT_TRANSLATE_NOOP("Localizable", "User agent"), QT_TRANSLATE_NOOP("Localizable", "Your entry")},
    {QT_TRANSLATE_NOOP("Localizable", "System-wide agent"), QT_TRANSLATE_NOOP("Localizable", "System-wide entry")},
    {QT_TRANSLATE_NOOP("Localizable", "Safari privacy guide"), QT_TRANSLATE_NOOP("Localizable", "Firefox privacy guide")},
    {QT_TRANSLATE_NOOP("Localizable", "Safari: Settings > Privacy"),
     QT_TRANSLATE_NOOP("Localizable", "Firefox: Settings > Privacy & Security")},
    {QT_TRANSLATE_NOOP("Localizable", "Restart Menu Bar (SystemUIServer)"),
     QT_TRANSLATE_NOOP("Localizable", "Restart SystemUIServer")},
    {QT_TRANSLATE_NOOP("Localizable", "Relaunches the Finder. Any open Finder windows will close and reopen."),
     QT_TRANSLATE_NOOP("Localizable", "Relaunches a file manager that this desktop does not have.")},
    {QT_TRANSLATE_NOOP("Localizable",
                       "Relaunches the Dock and Mission Control. The Dock briefly disappears and returns."),
     QT_TRANSLATE_NOOP("Localizable", "Relaunches a dock that this desktop does not have.")},
    {QT_TRANSLATE_NOOP("Localizable", "Relaunches SystemUIServer to fix stuck or missing menu bar extras."),
     QT_TRANSLATE_NOOP("Localizable", "Relaunches a status-icon server that this desktop does not have.")},
    {QT_TRANSLATE_NOOP("Localizable", "Reserved by macOS - freed automatically when space is needed"),
     QT_TRANSLATE_NOOP("Localizable", "Reserved by the system - freed automatically when space is needed")},
    {QT_TRANSLATE_NOOP("Localizable", "macOS hides certain folders from every app until you say otherwise. We need "
                                      "them to find caches and uninstall cleanly."),
     QT_TRANSLATE_NOOP("Localizable", "Some folders may be closed to Sorvane. We need them to find caches and "
                                      "uninstall cleanly.")},
    {QT_TRANSLATE_NOOP("Localizable", "%1 item(s) need Full Disk Access to remove. Tap Grant Access to fix in one "
                                      "step."),
     QT_TRANSLATE_NOOP("Localizable", "%1 item(s) could not be reached to remove. Sorvane may not read them.")},
    {QT_TRANSLATE_NOOP("Localizable", "CPU uses the Mac’s total capacity. App helpers are grouped with their app."),
     QT_TRANSLATE_NOOP("Localizable", "CPU uses the computer’s total capacity. App helpers are grouped with their app.")},
};

}  // namespace

// Exposes the whole table whatever the platform layout, in the order in which `source` searches
// it. The entries are untranslated keys, so text meant for display still has to go through
// translation. Several rows share one desktop wording: "Show in Finder", "Reveal in Finder" and
// "Reveal plist in Finder" all become "Show in File Manager". The pairs therefore cannot be read
// backwards to recover the macOS text.
std::span<const Wording> wordings()
{
    // The span refers to the array itself and copies nothing. The array has static storage, so the
    // view stays valid for the rest of the program, and its length comes from the array's type, so
    // an added row is included without a count to update.
    return kWordings;
}

// Chooses the key and does not translate it. `text` must be a null-terminated source text, not an
// already translated one. The result is either the very pointer passed in or a literal from the
// table: nothing is allocated, the caller frees nothing, and a pointer that was passed through
// lives only as long as the caller's own string. On the desktop layout "Mac storage" gives "Disk
// storage"; on another layout it comes back as it is.
const char* source(const char* text)
{
    // The layout is asked for on every call and not remembered here. Leaving early also spares
    // other layouts the search, and it keeps the macOS wording as the default that the callers
    // write in their code.
    if (!PlatformLayout::isDesktop())
        return text;
    // A plain search from the top, so if two rows had the same macOS text the first would win and
    // the later one would never be used. A text without a row costs a comparison with every entry,
    // which is acceptable for a table of this size but worth knowing before calling this in a
    // tight loop. The search is not repeated on its result: a desktop wording is final, even if it
    // were also listed in the first column of another row.
    for (const Wording& wording : kWordings) {
        // The whole text must match byte for byte, including case, punctuation and typographic
        // characters. That is what keeps "Launch Agent" and "Launch Agents" apart, and why a
        // "Mac's" written with a plain apostrophe would miss the row that has a curly one. When a
        // caller's wording changes, its row here must change with it; otherwise the lookup fails
        // silently and the macOS text appears on the desktop. Placeholders are compared as
        // written, so the lookup has to come before any argument is filled in.
        if (std::strcmp(wording.macOS, text) == 0)
            return wording.desktop;
    }
    // Having no row is the normal case, not an error: most texts suit both systems and need no
    // entry. The caller cannot tell this from a replaced text except by comparing pointers or
    // contents.
    return text;
}

// The entry point for texts that may have a desktop wording. `text` is a key that reaches
// translation through a variable, where Qt's extraction tool cannot see it, so the literal has to
// be marked for translation at the place where it is written, as the table does with
// QT_TRANSLATE_NOOP for both of its columns. Placeholders such as %1 are still in the result, and
// the caller fills them in afterwards.
QString tr(const char* text)
{
    // The order matters: the table is keyed by source text, so a translated string would find no
    // row. On the desktop layout "Menu bar" first becomes "Tray", and it is "Tray" that is looked
    // up in the translations; a translation made for "Menu bar" alone is not used there.
    return Localizable::tr(source(text));
}

// Builds the sentence that explains why something is missing. It does not ask for the layout
// itself, so the caller decides when the sentence applies. `why` is a translation key, not
// finished text, and like the keys given to `tr` it needs marking where it is written.
QString notOnThisSystem(const char* why)
{
    // Frame and reason are translated separately and joined last, so a translation of the frame
    // may put %1 wherever its grammar wants it. The reason does not pass through `source`, so it
    // should already be worded for the desktop: "Reclaim your Mac" would be shown with "Mac" in
    // it. If the reason has a %1 of its own, this call leaves it in place, and the caller can fill
    // it with a further arg().
    return Localizable::tr("Not on this system: %1").arg(Localizable::tr(why));
}

}  // namespace SystemWords
