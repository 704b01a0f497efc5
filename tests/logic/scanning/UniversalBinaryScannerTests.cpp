#include "logic/scanning/UniversalBinaryScanner.h"

#include "platform/HostArchitecture.h"
#include "platform/Paths.h"
#include "support/BundleFixture.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"


#include <sys/stat.h>

#include <gtest/gtest.h>

using BundleFixture::Slice;
using BundleFixture::cpuArm;
using BundleFixture::cpuArm64;
using BundleFixture::cpuI386;
using BundleFixture::cpuX86_64;

namespace {

// Log lines written while `work` ran.
template <typename Work>
QList<LogEntry> logged(Work&& work)
{
    // The capture must exist before the work starts, and its entries are copied into the result
    // before it goes out of scope.
    const LogCapture capture;
    work();
    return capture.entries();
}

// Fixes the answer to "is this host arm64" for one scope. Overrides may be stacked: each keeps the
// test it replaced, and since C++ destroys locals in reverse order, the inner one puts the outer
// one back before the outer one restores the original.
class HostOverride {
public:
    // The flag is captured by value because the stored test is called long after this parameter is
    // gone.
    explicit HostOverride(bool arm64) { previous_ = HostArchitecture::setTest([arm64] { return arm64; }); }
    ~HostOverride() { HostArchitecture::setTest(previous_); }

private:
    HostArchitecture::Test previous_;
};

// Gives the tests a scratch applications folder and a bundle builder, so no installed application
// affects a result.
class UniversalBinaryScannerTest : public FixtureTest {
protected:
    QString applications() const { return scratch() + "/Applications"; }

    // An app whose main executable holds `slices`.
    QString makeApp(const QString& path, const QList<Slice>& slices, QMap<QString, QVariant> info = {})
    {
        // Cuts off ".app", so "Example.app" gets the executable "Example". The path must therefore
        // end in exactly that suffix.
        const QString executable = Paths::lastComponent(path).chopped(4);
        if (!info.contains("CFBundleExecutable"))
            info.insert("CFBundleExecutable", executable);
        // The executable below is always named after the folder, even when the caller passes
        // another CFBundleExecutable, so such a caller gets a list that points elsewhere.
        BundleFixture::writeInfoPlist(path, info);
        // Without slices the bundle has a list but no executable file at all.
        if (!slices.isEmpty())
            BundleFixture::writeFatFile(path + "/Contents/MacOS/" + executable, slices);
        return path;
    }
};

}  // namespace

// ---- the fat header --------------------------------------------------------

TEST_F(UniversalBinaryScannerTest, FatHeaderTable)
{
    HostOverride arm(true);
    // One header with its expected outcome. The file size is given separately because slices are
    // judged against the length of the file, not of the header.
    struct Case {
        const char* name;
        QByteArray header;
        qint64 fileSize;
        QStringList archs;  // empty: nothing
        qint64 bytes;
        const char* warning;  // a warning that must be logged, or null
    };
    const QList<Slice> pair = BundleFixture::laidOut({{cpuArm64, 40000}, {cpuX86_64, 30000}});
    // Sixteen slices of 1000 bytes at 16384, 32768 and so on up to 262144. Only the fourth is
    // foreign to an arm64 host, so a full read gives i386 and 1000 bytes.
    QList<Slice> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.append(Slice{i == 3 ? cpuI386 : cpuArm64, 0, quint64(16384 * (i + 1)), 1000});
    // The added slice is valid and foreign, at 278528 in a file of 311296 bytes. Nothing but the
    // count can be the reason for refusing it, which puts the limit between 16 and 17 records.
    QList<Slice> seventeen = sixteen;
    seventeen.append(Slice{cpuI386, 0, 16384 * 17, 1000});
    // Files that end inside the header: the first record's slice must fit
    // them, or the file is refused before the cut-off record is reached.
    const QList<Slice> tiny{{cpuArm64, 0, 16384, 10}, {cpuX86_64, 0, 32768, 10}};
    // A header takes 8 bytes and a 32-bit record 20. These 40 bytes end after the second record's
    // type, subtype and offset, so its size is missing.
    const QByteArray truncatedRecord = BundleFixture::fatHeader(tiny).left(8 + 20 + 12);
    // These 32 bytes leave the second record just 4 bytes, too few for type and subtype together.
    // That case has its own message, about the header instead of the record.
    const QByteArray truncatedBeforeType = BundleFixture::fatHeader(tiny).left(8 + 20 + 4);
    // A 64-bit record takes 32 bytes. The 20 that remain of the second one end halfway through its
    // 8-byte size.
    const QByteArray truncatedWide = BundleFixture::fatHeader(tiny, true).left(8 + 32 + 20);
    QByteArray swapped = BundleFixture::fatHeader(pair);
    // Turns round the four magic bytes and leaves the rest as it was, so the magic alone decides
    // the outcome.
    std::reverse(swapped.begin(), swapped.begin() + 4);

    // Only records that are cut off produce a warning. A bad count, a foreign magic, a short file
    // or a slice that does not fit is turned down silently, as thin and unrelated files are normal
    // finds in a scan. In the case of the oversized slice the file has 36384 bytes, fewer than the
    // 40000 of the arm64 slice alone.
    const QList<Case> cases{
        {"native and foreign", BundleFixture::fatHeader(pair), 16384 * 6, {"x86_64"}, 30000, nullptr},
        {"64-bit records", BundleFixture::fatHeader(pair, true), 16384 * 6, {"x86_64"}, 30000, nullptr},
        {"count 0", BundleFixture::fatHeader({}, false, 0), 4096, {}, 0, nullptr},
        {"count 16", BundleFixture::fatHeader(sixteen), 16384 * 18, {"i386"}, 1000, nullptr},
        {"count 17", BundleFixture::fatHeader(seventeen), 16384 * 19, {}, 0, nullptr},
        {"huge count", BundleFixture::fatHeader(pair, false, 300), 16384 * 5, {}, 0,
         nullptr},
        {"record cut off", truncatedRecord, truncatedRecord.size(), {}, 0,
         "Universal binary scan: truncated fat_arch in "},
        {"record cut off before its type", truncatedBeforeType, truncatedBeforeType.size(), {}, 0,
         "Universal binary scan: truncated FAT header in "},
        {"64-bit record cut off", truncatedWide, truncatedWide.size(), {}, 0,
         "Universal binary scan: truncated fat_arch_64 in "},
        {"slice larger than the file", BundleFixture::fatHeader(pair), 16384 + 20000, {}, 0, nullptr},
        {"byte-swapped magic", swapped, 16384 * 5, {}, 0, nullptr},
        {"shorter than a header", QByteArray("\xCA\xFE\xBA\xBE\x00\x00", 6), 6, {}, 0, nullptr},
        {"thin executable", QByteArray("\xCF\xFA\xED\xFE\x0C\x00\x00\x01", 8), 40000, {}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance from the first case is its index, which gives each case a file of its own.
        const QString path = scratch() + "/bin-" + QString::number(&c - cases.data());
        BundleFixture::writeFatFile(path, c.header, c.fileSize);
        std::optional<FatBinary> binary;
        // The result is stored outside the lambda so that one parse yields both the value and its
        // log lines.
        const QList<LogEntry> lines = logged([&] { binary = UniversalBinaryScanner::parseFatFile(path); });
        // An empty list can stand for "nothing" because the parser never reports a file without
        // removable slices; it returns an empty optional instead.
        if (c.archs.isEmpty()) {
            EXPECT_FALSE(binary.has_value());
        } else {
            ASSERT_TRUE(binary.has_value());
            EXPECT_EQ(binary->path, path);
            EXPECT_EQ(binary->removableArchs, c.archs);
            EXPECT_EQ(binary->reclaimableBytes, c.bytes);
        }
        if (c.warning) {
            // Stops here on a wrong count, since the checks below index into the list.
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines[0].message, QString::fromLatin1(c.warning) + path);
            EXPECT_EQ(lines[0].level, LogLevel::warning);
            EXPECT_EQ(lines[0].source, QStringLiteral("parseFatFile(at:)"));
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.value(0).message.toStdString();
        }
    }
}

TEST_F(UniversalBinaryScannerTest, NativeSlicesDependOnTheHost)
{
    // On arm64 the foreign slices add up to 200 + 300 + 400 = 900 bytes, on Intel to 100 + 300 +
    // 400 = 800. The 32-bit slices are foreign to both hosts.
    const QList<Slice> slices = BundleFixture::laidOut(
        {{cpuArm64, 100}, {cpuX86_64, 200}, {cpuI386, 300}, {cpuArm, 400}});
    // Subtypes 2 (arm64e) and 8 (x86_64h), with a capability flag in the top byte.
    QList<Slice> variants = BundleFixture::laidOut({{cpuArm64, 100}, {cpuX86_64, 200}});
    // The top byte has to be masked off before the subtype is compared: 0x80000002 becomes 2, and
    // the slice is named arm64e.
    variants[0].cpuSubtype = 0x80000002;
    variants[1].cpuSubtype = 8;
    const QString plain = scratch() + "/plain";
    const QString flavoured = scratch() + "/flavoured";
    BundleFixture::writeFatFile(plain, slices);
    BundleFixture::writeFatFile(flavoured, variants);

    {
        // The block ends this override before the Intel one begins. A variant counts as native
        // along with its base type, so arm64e stays here and x86_64h stays on Intel.
        HostOverride arm(true);
        // The names come in the order of the records in the header, not sorted.
        EXPECT_EQ(UniversalBinaryScanner::parseFatFile(plain)->removableArchs,
                  (QStringList{"x86_64", "i386", "arm"}));
        EXPECT_EQ(UniversalBinaryScanner::parseFatFile(plain)->reclaimableBytes, 900);
        EXPECT_EQ(UniversalBinaryScanner::parseFatFile(flavoured)->removableArchs, QStringList{"x86_64h"});
    }
    {
        HostOverride intel(false);
        EXPECT_EQ(UniversalBinaryScanner::parseFatFile(plain)->removableArchs,
                  (QStringList{"arm64", "i386", "arm"}));
        EXPECT_EQ(UniversalBinaryScanner::parseFatFile(plain)->reclaimableBytes, 800);
        EXPECT_EQ(UniversalBinaryScanner::parseFatFile(flavoured)->removableArchs, QStringList{"arm64e"});
    }
}

TEST_F(UniversalBinaryScannerTest, OnlyNativeSlicesGiveNothing)
{
    HostOverride arm(true);
    const QString path = scratch() + "/native";
    // Both slices are native, so there is nothing to reclaim and no result, rather than a result
    // with an empty list and 0 bytes.
    BundleFixture::writeFatFile(path, BundleFixture::laidOut({{cpuArm64, 100}, {cpuArm64, 200}}));
    EXPECT_FALSE(UniversalBinaryScanner::parseFatFile(path));
}

TEST_F(UniversalBinaryScannerTest, UnknownCpuTypeIsLoggedAndPassedOver)
{
    HostOverride arm(true);
    const QString path = scratch() + "/odd";
    // The unknown types surround the known one, which shows that reading goes on after the first.
    // Their 100 and 50 bytes are not counted as reclaimable, leaving 200.
    BundleFixture::writeFatFile(path, BundleFixture::laidOut({{18, 100}, {cpuX86_64, 200}, {0xFFFFFFFF, 50}}));
    std::optional<FatBinary> binary;
    const QList<LogEntry> lines = logged([&] { binary = UniversalBinaryScanner::parseFatFile(path); });
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->removableArchs, QStringList{"x86_64"});
    EXPECT_EQ(binary->reclaimableBytes, 200);
    ASSERT_EQ(lines.size(), 2);
    // Type 18 is printed as 0x12. The type is treated as unsigned, so the last record appears as
    // 0xffffffff and not as -1.
    EXPECT_EQ(lines[0].message, "Universal binary scan: unknown cputype 0x12 in " + path);
    // An unknown type is a debug line, unlike the warning for a cut-off record, because the file
    // itself is still usable.
    EXPECT_EQ(lines[0].level, LogLevel::debug);
    EXPECT_EQ(lines[1].message, "Universal binary scan: unknown cputype 0xffffffff in " + path);
}

// Headers whose slices cannot all be real: none of them is trusted.
TEST_F(UniversalBinaryScannerTest, ImpossibleSliceLayoutsGiveNothing)
{
    HostOverride arm(true);
    struct Case {
        const char* name;
        QList<Slice> slices;
        bool wide;
    };
    // Each case has a foreign slice, so a reader that skipped the check would return something.
    // The first slice of the overlap ends at 16384 + 20000 = 36384, past the next start at 32768.
    // Offset 16 lies within the 48 bytes of header and two records. In the wrapping case
    // 0xFFFFFFFFFFFFF000 + 0x2000 overflows to 4096, which looks as if it were inside the file, so
    // the sum must not be compared unchecked. 0x8000000000000000 turns negative when read as a
    // signed 64-bit number.
    const QList<Case> cases{
        {"overlapping slices", {{cpuArm64, 0, 16384, 20000}, {cpuX86_64, 0, 32768, 1000}}, false},
        {"slice inside the header", {{cpuX86_64, 0, 16, 1000}, {cpuArm64, 0, 16384, 1000}}, false},
        {"offset past the end", {{cpuX86_64, 0, 16384, 1000}, {cpuArm64, 0, 0xFFFF0000, 1000}}, false},
        {"offset and size wrap around", {{cpuX86_64, 0, 0xFFFFFFFFFFFFF000, 0x2000}}, true},
        {"negative size", {{cpuX86_64, 0, 16384, 0x8000000000000000}}, true},
        {"empty slice", {{cpuX86_64, 0, 16384, 0}, {cpuI386, 0, 32768, 10}}, false},
        {"same slice twice", {{cpuX86_64, 0, 16384, 1000}, {cpuX86_64, 0, 16384, 1000}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = scratch() + "/layout-" + QString::number(&c - cases.data());
        // With 65536 bytes the file is long enough for the overlapping, empty and repeated slices,
        // so their layout is what gets them refused.
        BundleFixture::writeFatFile(path, BundleFixture::fatHeader(c.slices, c.wide), 65536);
        std::optional<FatBinary> binary;
        const QList<LogEntry> lines = logged([&] { binary = UniversalBinaryScanner::parseFatFile(path); });
        EXPECT_FALSE(binary);
        EXPECT_TRUE(lines.isEmpty());
    }
}

TEST_F(UniversalBinaryScannerTest, FilesThatAreNotPlainFiles)
{
    HostOverride arm(true);
    // The slice is foreign to the host, so the file itself would give a result and each refusal
    // below is due to the kind of path.
    const QList<Slice> slices = BundleFixture::laidOut({{cpuX86_64, 100}});
    const QString fat = scratch() + "/fat";
    BundleFixture::writeFatFile(fat, slices);
    // A link measures as itself, so its target's slices do not fit it.
    Fixture::makeLink(fat, scratch() + "/link");
    EXPECT_FALSE(UniversalBinaryScanner::parseFatFile(scratch() + "/link"));
    // A named pipe would block a read; a folder cannot be read.
    ASSERT_EQ(::mkfifo((scratch() + "/pipe").toUtf8().constData(), 0644), 0);
    EXPECT_FALSE(UniversalBinaryScanner::parseFatFile(scratch() + "/pipe"));
    Fixture::makeDir(scratch() + "/folder");
    EXPECT_FALSE(UniversalBinaryScanner::parseFatFile(scratch() + "/folder"));

    const QString missing = scratch() + "/missing";
    // A path that cannot be opened is worth a warning, in contrast to the silent refusals of bad
    // layouts.
    const QList<LogEntry> lines = logged([&] { EXPECT_FALSE(UniversalBinaryScanner::parseFatFile(missing)); });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].message, "Universal binary scan: cannot open " + missing);
    EXPECT_EQ(lines[0].level, LogLevel::warning);
}

// ---- applications --------------------------------------------------------------

TEST_F(UniversalBinaryScannerTest, FindingOfAnApplication)
{
    HostOverride arm(true);
    const QString app = makeApp(applications() + "/Example.app",
                                BundleFixture::laidOut({{cpuArm64, 5000}, {cpuX86_64, 3000}}),
                                {{"CFBundleName", "Example Name"}});
    const QString frameworks = app + "/Contents/Frameworks";
    // A framework with the usual "Current" link: its binary counts once.
    BundleFixture::writeFatFile(frameworks + "/Kit.framework/Versions/A/Kit",
                                BundleFixture::laidOut({{cpuI386, 700}, {cpuArm64, 900}}));
    Fixture::makeLink("A", frameworks + "/Kit.framework/Versions/Current");
    Fixture::makeLink("Versions/Current/Kit", frameworks + "/Kit.framework/Kit");
    BundleFixture::writeFatFile(frameworks + "/libfast.dylib", BundleFixture::laidOut({{cpuX86_64, 400}}));
    // A library link, a thin library and a nested framework are passed over.
    Fixture::makeLink("libfast.dylib", frameworks + "/libalias.dylib");
    // Starts with the magic of a thin Mach-O file, so it is a proper library with nothing to
    // remove.
    Fixture::writeFile(frameworks + "/libthin.dylib", QByteArray("\xCF\xFA\xED\xFE", 4) + QByteArray(100, 0));
    // At 10000 bytes the nested binary would plainly show in the sum if the search went down into
    // frameworks.
    BundleFixture::writeFatFile(frameworks + "/Kit.framework/Versions/A/Frameworks/Inner.framework/Versions/A/Inner",
                                BundleFixture::laidOut({{cpuX86_64, 10000}}));
    // The presence of this receipt is what sets appStore in the finding.
    Fixture::writeFile(app + "/Contents/_MASReceipt/receipt", 10);

    const std::optional<UniversalBinaryFinding> finding = UniversalBinaryScanner().finding(app);
    ASSERT_TRUE(finding);
    EXPECT_FALSE(finding->id.isNull());
    EXPECT_EQ(finding->appPath, app);
    EXPECT_EQ(finding->appName, "Example Name");
    EXPECT_EQ(finding->executablePath, app + "/Contents/MacOS/Example");
    EXPECT_EQ(finding->nativeArch, "arm64");
    // The names of all binaries are merged without duplicates and sorted. The executable
    // contributes x86_64 first and libfast repeats it, yet i386 leads the list.
    EXPECT_EQ(finding->removableArchs, (QStringList{"i386", "x86_64"}));
    EXPECT_EQ(finding->reclaimableBytes, 3000 + 700 + 400);
    EXPECT_TRUE(finding->appStore);
    ASSERT_EQ(finding->fatBinaries.size(), 3);
    EXPECT_EQ(finding->fatBinaries[0].path, app + "/Contents/MacOS/Example");
    // The executable is promised to come first, while the order of the remaining binaries is left
    // open, so they are sorted before comparing.
    QStringList rest{finding->fatBinaries[1].path, finding->fatBinaries[2].path};
    rest.sort();
    EXPECT_EQ(rest, (QStringList{frameworks + "/Kit.framework/Versions/A/Kit", frameworks + "/libfast.dylib"}));
    // The identifier is made anew for each inspection and cannot be used to recognise the same
    // application later.
    EXPECT_NE(UniversalBinaryScanner().finding(app)->id, finding->id);

    // Replaces the arm64 answer for the rest of the test while the first override is still alive.
    HostOverride intel(false);
    const std::optional<UniversalBinaryFinding> onIntel = UniversalBinaryScanner().finding(app);
    ASSERT_TRUE(onIntel);
    EXPECT_EQ(onIntel->nativeArch, "x86_64");
    EXPECT_EQ(onIntel->removableArchs, (QStringList{"arm64", "i386"}));
    // The library holds just an x86_64 slice, which is native now, so it drops out and the sum is
    // 5000 + 700 + 900 = 6600.
    EXPECT_EQ(onIntel->reclaimableBytes, 5000 + 700 + 900);
    EXPECT_FALSE(UniversalBinaryScanner().finding(makeApp(applications() + "/Plain.app", {}))) << "no fat file";
}

TEST_F(UniversalBinaryScannerTest, NameFallsBackToTheBundleFolder)
{
    HostOverride arm(true);
    const QList<Slice> slices = BundleFixture::laidOut({{cpuX86_64, 10}});
    // A display name that is present but empty still wins over CFBundleName; the fallback depends
    // on the key being a text, not on its length.
    EXPECT_EQ(UniversalBinaryScanner().finding(makeApp(applications() + "/A.app", slices,
                                                       {{"CFBundleDisplayName", ""}, {"CFBundleName", "B"}}))
                  ->appName,
              "");
    // A list is not a text, so the name comes from the folder. Only the final ".app" is removed
    // and the inner dot stays.
    EXPECT_EQ(UniversalBinaryScanner().finding(makeApp(applications() + "/My.Tool.app", slices,
                                                       {{"CFBundleName", QStringList{"x"}}}))
                  ->appName,
              "My.Tool");
}

TEST_F(UniversalBinaryScannerTest, UnusableInformationList)
{
    HostOverride arm(true);
    const QList<Slice> slices = BundleFixture::laidOut({{cpuX86_64, 10}});
    // One property list and the reason it is unusable; without a value no list is written.
    struct Case {
        const char* name;
        std::optional<QMap<QString, QVariant>> info;
    };
    const QList<Case> cases{
        {"no list", std::nullopt},
        {"no executable", QMap<QString, QVariant>{{"CFBundleName", "X"}}},
        {"executable not a text", QMap<QString, QVariant>{{"CFBundleExecutable", QStringList{"X"}}}},
        // A name that leads out of the bundle's MacOS folder is not followed.
        {"executable outside the bundle", QMap<QString, QVariant>{{"CFBundleExecutable", "../../../Other.app/X"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString app = applications() + "/Case" + QString::number(&c - cases.data()) + ".app";
        // The executable and the library both exist with foreign slices, so without the check on
        // the list the bundle would give a finding. An unusable list rejects the whole bundle, its
        // frameworks included.
        BundleFixture::writeFatFile(app + "/Contents/MacOS/X", slices);
        BundleFixture::writeFatFile(app + "/Contents/Frameworks/libx.dylib", slices);
        if (c.info)
            BundleFixture::writeInfoPlist(app, *c.info);
        const QList<LogEntry> lines = logged([&] { EXPECT_FALSE(UniversalBinaryScanner().finding(app)); });
        // All cases share one message, which names the list and not the particular reason.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].message, "Universal binary scan: unreadable Info.plist at " + app + "/Contents/Info.plist");
        EXPECT_EQ(lines[0].level, LogLevel::warning);
        EXPECT_EQ(lines[0].source, "inspectApp(at:)");
    }
}

TEST_F(UniversalBinaryScannerTest, ScanSkipsReallySignedApplications)
{
    HostOverride arm(true);
    const QString app = makeApp(applications() + "/Signed.app", BundleFixture::laidOut({{cpuX86_64, 10}}));
    // An Authority line marks a real signature. Stripping slices would break it, so scan leaves
    // the application out.
    BundleFixture::writeCodesign("Executable=x\nAuthority=Developer ID Application\n");
    EXPECT_TRUE(UniversalBinaryScanner().scan({applications()}).isEmpty());
    EXPECT_TRUE(UniversalBinaryScanner().finding(app)) << "a single inspection does not ask for the signature";

    BundleFixture::writeCodesign("Executable=x\nSignature=adhoc\n");
    // An ad hoc signature names no authority, and neither that nor a missing signature protects an
    // application.
    EXPECT_EQ(UniversalBinaryScanner().scan({applications()}).size(), 1);
    BundleFixture::writeCodesign("code object is not signed at all", 1);
    EXPECT_EQ(UniversalBinaryScanner().scan({applications()}).size(), 1);
    // Without the tool every application counts as protected.
    Fixture::resetDir(systemRoot());
    EXPECT_TRUE(UniversalBinaryScanner().scan({applications()}).isEmpty());
}

TEST_F(UniversalBinaryScannerTest, ScanOrderAndPlaces)
{
    HostOverride arm(true);
    BundleFixture::writeCodesign("Signature=adhoc");
    const QString user = scratch() + "/home-apps";
    makeApp(applications() + "/Small.app", BundleFixture::laidOut({{cpuX86_64, 100}}));
    makeApp(applications() + "/Utilities/Tool.app", BundleFixture::laidOut({{cpuX86_64, 500}}));
    // Lies two folders deep and is not expected in the result. Tool.app shows that one level below
    // the given folder is still searched.
    makeApp(applications() + "/A/B/Deep.app", BundleFixture::laidOut({{cpuX86_64, 900}}));
    makeApp(user + "/Same.app", BundleFixture::laidOut({{cpuX86_64, 100}}));
    makeApp(user + "/Big.app", BundleFixture::laidOut({{cpuI386, 800}}));
    // Resolves into the system's own applications.
    makeApp(systemRoot() + "/System/Applications/Mail.app", BundleFixture::laidOut({{cpuX86_64, 999}}));
    Fixture::makeLink(systemRoot() + "/System/Applications/Mail.app", applications() + "/Mail.app");
    // A folder that loops into itself lists nothing.
    Fixture::makeLink("Loop", applications() + "/Loop");

    // The missing folder adds nothing and does not stop the scan. Deep.app with 900 and Mail.app
    // with 999 bytes would head the list if they were let in.
    const QList<UniversalBinaryFinding> findings =
        UniversalBinaryScanner().scan({applications(), user, scratch() + "/missing"});
    QStringList order;
    for (const UniversalBinaryFinding& finding : findings)
        order.append(Paths::lastComponent(finding.appPath) + "=" + QString::number(finding.reclaimableBytes));
    // Equal sizes keep folder order: Small (first folder) before Same.
    EXPECT_EQ(order, (QStringList{"Big.app=800", "Tool.app=500", "Small.app=100", "Same.app=100"}));
}

TEST_F(UniversalBinaryScannerTest, UnlistableFolderContributesNothing)
{
    HostOverride arm(true);
    BundleFixture::writeCodesign("Signature=adhoc");
    makeApp(applications() + "/Utilities/Tool.app", BundleFixture::laidOut({{cpuX86_64, 500}}));
    makeApp(applications() + "/Top.app", BundleFixture::laidOut({{cpuX86_64, 100}}));
    FaultInjectingFileOperations files;
    // Listing fails for this one folder, while the listing of its parent still works.
    files.failOn(FaultInjectingFileOperations::Op::list, applications() + "/Utilities", EACCES);
    const QList<UniversalBinaryFinding> findings = UniversalBinaryScanner(files).scan({applications()});
    // The failure costs just the applications in that folder; the scan goes on and reports the
    // others.
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].appPath, applications() + "/Top.app");
}
