/*
 * Checks a catalogue of system features whose rows, wording and guide links depend on the version
 * of macOS, and the version type that drives it. The catalogue is built for one version and lists
 * the same rows in the same order each time; whether a row applies is asked separately with
 * isAvailable. Searching filters such a list without reordering it. The tests compare the ids of
 * the rows, so a missing, additional or moved row shows up as a list difference.
 */
#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/AppleFeatureCatalog.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Reduces the rows to their ids in list order, so that one comparison covers both membership and
// order.
QStringList ids(const QList<AppleFeature>& features)
{
    QStringList out;
    for (const AppleFeature& feature : features)
        out << feature.id;
    return out;
}

// Returns a reference into the given list, so the list must outlive the use of the result. The
// callers keep it in a named variable for that reason.
const AppleFeature& byId(const QList<AppleFeature>& features, const char* id)
{
    for (const AppleFeature& feature : features) {
        if (feature.id == QLatin1String(id))
            return feature;
    }
    // An id that is not found gives an empty row instead of ending the test run; the comparisons
    // on its fields then fail. It is static because a reference to it is returned.
    static const AppleFeature none;
    return none;
}

}  // namespace

TEST(AppleFeatureCatalog, RowsAvailabilityAndWordingByVersion)
{
    // The rows expected for every version in the table, whether or not they are available there.
    const QStringList order{"siri",      "intelligence", "images",      "writing",   "extensions",
                            "summaries", "mail",         "predictions", "analytics", "advertising"};
    struct Case {
        OperatingSystemVersion version;
        QStringList available;
        const char* writingTitle;
        const char* siriGuideEnd;
        const char* intelligenceGuideEnd;
        const char* imagesGuideEnd;
    };
    // The rows sit on both sides of each change. Predictions appear between 13 and 14.6.1, the
    // first group of intelligence features between 15.0.5 and 15.1, and images and extensions
    // between 15.1 and 26. The intelligence and images links change at 26 and again at 27, the
    // siri link and the writing title only at 27.
    const Case cases[] = {
        {{13, 0, 0}, {"siri", "analytics", "advertising"}, "Writing Tools", "mchl3fd7fc15/26/mac/26",
         "mchl46361784/15.0/mac/15.0", "mchlb2e44f94/15.0/mac/15.0"},
        {{14, 6, 1}, {"siri", "predictions", "analytics", "advertising"}, "Writing Tools", "mchl3fd7fc15/26/mac/26",
         "mchl46361784/15.0/mac/15.0", "mchlb2e44f94/15.0/mac/15.0"},
        {{15, 0, 5}, {"siri", "predictions", "analytics", "advertising"}, "Writing Tools", "mchl3fd7fc15/26/mac/26",
         "mchl46361784/15.0/mac/15.0", "mchlb2e44f94/15.0/mac/15.0"},
        {{15, 1, 0},
         {"siri", "intelligence", "writing", "summaries", "mail", "predictions", "analytics", "advertising"},
         "Writing Tools", "mchl3fd7fc15/26/mac/26", "mchl46361784/15.0/mac/15.0", "mchlb2e44f94/15.0/mac/15.0"},
        {{26, 0, 0}, order, "Writing Tools", "mchl3fd7fc15/26/mac/26", "mchl46361784/26/mac/26",
         "mchlb2e44f94/26/mac/26"},
        {{27, 0, 0}, order, "Writing Assistance", "mchl3fd7fc15/mac", "mchlb2e44f94/mac", "z25xrnykpuln/mac"},
        // An unknown version counts as 0.0.0: nothing available, the wording below 26.
        {{0, 0, 0}, {}, "Writing Tools", "mchl3fd7fc15/26/mac/26", "mchl46361784/15.0/mac/15.0",
         "mchlb2e44f94/15.0/mac/15.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.text().toStdString());
        const QList<AppleFeature> features = AppleFeatureCatalog::features(c.version);
        // The full list is expected even for 0.0.0, where nothing is available: features() does
        // not filter.
        EXPECT_EQ(ids(features), order);
        QStringList available;
        for (const AppleFeature& feature : features) {
            if (feature.isAvailable(c.version))
                available << feature.id;
            EXPECT_EQ(feature.guide.scheme(), QStringLiteral("https"));
            EXPECT_TRUE(feature.guide.path().startsWith(QStringLiteral("/guide/mac-help/")));
        }
        // Collected in catalogue order, so this also fails if the right rows come in the wrong
        // order.
        EXPECT_EQ(available, c.available);
        EXPECT_EQ(byId(features, "writing").title, QString::fromUtf8(c.writingTitle));
        EXPECT_TRUE(byId(features, "siri").guide.toString().endsWith(QLatin1String(c.siriGuideEnd)));
        EXPECT_TRUE(byId(features, "intelligence").guide.toString().endsWith(QLatin1String(c.intelligenceGuideEnd)));
        EXPECT_TRUE(byId(features, "images").guide.toString().endsWith(QLatin1String(c.imagesGuideEnd)));
        EXPECT_EQ(byId(features, "mail").destination, QStringLiteral("application:com.apple.mail"));
    }
}

TEST(AppleFeatureCatalog, The27WordingAndTheDisplayName)
{
    // 26.4 rather than 26.0 shows that a later minor version still gets the wording from before
    // 27.
    const QList<AppleFeature> below = AppleFeatureCatalog::features({26, 4, 0});
    const QList<AppleFeature> later = AppleFeatureCatalog::features({27, 0, 0});
    // The name of the application is put in from AppIdentity, so the expected text follows it if
    // it changes.
    EXPECT_EQ(byId(below, "intelligence").steps,
              QStringLiteral("Open Apple Intelligence & Siri, turn off Apple Intelligence and confirm. macOS manages "
                             "downloaded models; ")
                  + AppIdentity::name() + QStringLiteral(" does not promise that this immediately recovers their storage."));
    EXPECT_TRUE(byId(later, "intelligence").steps.startsWith(QStringLiteral("macOS 27 uses separate")));
    EXPECT_TRUE(byId(later, "siri").steps.startsWith(QStringLiteral("Open Siri and choose Turn Off Siri.")));
    EXPECT_EQ(byId(below, "writing").steps,
              QStringLiteral("Open Screen Time > Content & Privacy. Enable Content & Privacy restrictions, then open "
                             "Intelligence & Siri. Turn off Writing Tools."));
    EXPECT_EQ(byId(later, "extensions").steps,
              QStringLiteral("Open Screen Time > Content & Privacy Restrictions. Enable All Restrictions, then open "
                             "Siri. These restrictions may apply across devices using your Apple Account. Set "
                             "Extensions to Blocked. This does not uninstall standalone provider apps."));
}

// Runs the same searches on 15.1 and 27, where titles and steps differ, and expects the same rows
// for both. A wording change that adds or drops the word "Siri" in a row would break this.
TEST(AppleFeatureCatalog, SearchKeepsCatalogOrder)
{
    struct Case {
        const char* search;
        QStringList kept;
    };
    const QStringList all{"siri",      "intelligence", "images",      "writing",   "extensions",
                          "summaries", "mail",         "predictions", "analytics", "advertising"};
    const QStringList siri{"siri", "intelligence", "images", "writing", "extensions", "analytics"};
    // An empty or blank search keeps everything, and letter case does not matter. The mail row has
    // a destination that starts with "application:", yet that search finds nothing, so
    // destinations are not part of the searched text.
    const Case cases[] = {
        {"", all}, {" ", all}, {"Siri", siri}, {"siri", siri}, {"SIRI", siri}, {"preference", {}},
        {"application:", {}},
    };
    for (const OperatingSystemVersion version : {OperatingSystemVersion{15, 1, 0}, OperatingSystemVersion{27, 0, 0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.search) + " on " + version.text().toStdString());
            EXPECT_EQ(ids(AppleFeatureCatalog::matching(AppleFeatureCatalog::features(version),
                                                         QString::fromUtf8(c.search))),
                      c.kept);
        }
    }
}

// Missing parts count as zero, so "15" equals 15.0.0. Anything else than one to three plain
// numbers joined by dots gives no version rather than a partly read one.
TEST(OperatingSystemVersion, ParsesOneToThreeNumbers)
{
    struct Case {
        const char* text;
        std::optional<OperatingSystemVersion> version;
    };
    // The refused texts cover an empty input, an empty last part, a fourth part, a space, a sign
    // and words.
    const Case cases[] = {
        {"15", OperatingSystemVersion{15, 0, 0}},  {"15.1", OperatingSystemVersion{15, 1, 0}},
        {"15.0.5", OperatingSystemVersion{15, 0, 5}}, {"", std::nullopt}, {"15.", std::nullopt},
        {"15.1.2.3", std::nullopt}, {"15 .1", std::nullopt}, {"-15", std::nullopt}, {"fifteen", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OperatingSystemVersion::parse(QString::fromUtf8(c.text)), c.version);
    }
    EXPECT_LT((OperatingSystemVersion{15, 0, 5}), (OperatingSystemVersion{15, 1, 0}));
    // The parts compare as numbers from left to right. Compared as text, "9" would come after
    // "10".
    EXPECT_LT((OperatingSystemVersion{9, 9, 9}), (OperatingSystemVersion{10, 0, 0}));
}
