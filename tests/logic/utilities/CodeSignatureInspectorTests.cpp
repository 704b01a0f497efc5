/*
 * Checks how the answer of the codesign tool is turned into "protected" or "not protected". Shell
 * scripts take the tool's place below the test's system root, so its output, exit status and
 * behaviour can be chosen. A tool that runs and fails means not protected, while a tool that
 * cannot be run or does not finish means protected.
 */
#include "logic/utilities/CodeSignatureInspector.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Resolved on each call, so that it is the same path the inspector runs.
QString tool()
{
    return SystemRoot::resolve(QStringLiteral("/usr/bin/codesign"));
}

class CodeSignatureInspectorTest : public FixtureTest {};

}  // namespace

TEST_F(CodeSignatureInspectorTest, Outcomes)
{
    struct Case {
        const char* name;
        QByteArray script;
        bool protectedSignature;
    };
    // A zero exit status protects unless the exact text "Signature=adhoc" is found.
    const QList<Case> cases{
        {"real signature", "echo 'Authority=Developer ID Application' >&2\nexit 0", true},
        {"ad hoc on standard error", "echo 'Executable=/x' >&2\necho 'Signature=adhoc' >&2\nexit 0", false},
        {"ad hoc on standard output", "echo 'Signature=adhoc'\nexit 0", false},
        // The text is looked for in standard output followed by standard error.
        {"ad hoc across both streams", "printf 'Signature='\nprintf 'adhoc' >&2\nexit 0", false},
        {"ad hoc in other letters", "echo 'signature=AdHoc' >&2\nexit 0", true},
        {"not signed", "echo 'code object is not signed at all' >&2\nexit 1", false},
        {"ad hoc but failed", "echo 'Signature=adhoc' >&2\nexit 3", false},
        {"ended by a signal", "kill -9 $$", false},
        // Output that is not UTF-8 reads as empty, so the ad hoc mark is lost.
        {"not UTF-8", "printf 'Signature=adhoc \\377\\376' >&2\nexit 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the script of the previous row.
        Fixture::writeExecutable(tool(), c.script);
        EXPECT_EQ(CodeSignatureInspector::hasProtectedSignature(scratch() + "/Foo.app"), c.protectedSignature);
    }
}

TEST_F(CodeSignatureInspectorTest, ToolGetsTheBundleAlone)
{
    const QString record = scratch() + "/arguments";
    // Writes one argument per line, which shows that the space in "My App.app" does not split it.
    // The read fails at once on an empty standard input; a line arriving there would add
    // "read-something" to the record.
    Fixture::writeExecutable(tool(), "for a in \"$@\"; do echo \"$a\" >> '" + record.toUtf8() + "'; done\n"
                                     "read line && echo read-something >> '" + record.toUtf8() + "'\nexit 1");
    CodeSignatureInspector::hasProtectedSignature(scratch() + "/My App.app");
    EXPECT_EQ(Fixture::readFile(record), "-dvv\n" + (scratch() + "/My App.app\n").toUtf8());
}

// The missing tool has to come first, because the later steps create the file.
TEST_F(CodeSignatureInspectorTest, ToolThatCannotAnswerProtects)
{
    // Missing.
    EXPECT_TRUE(CodeSignatureInspector::hasProtectedSignature(scratch() + "/Foo.app"));
    // Not executable.
    Fixture::writeFile(tool(), QByteArray("#!/bin/sh\nexit 1\n"));
    ASSERT_EQ(::chmod(tool().toUtf8().constData(), 0644), 0);
    EXPECT_TRUE(CodeSignatureInspector::hasProtectedSignature(scratch() + "/Foo.app"));
    // Stuck past the time-out.
    Fixture::writeExecutable(tool(), "exec sleep 30");
    EXPECT_TRUE(CodeSignatureInspector::hasProtectedSignature(scratch() + "/Foo.app", std::chrono::milliseconds(200)));
}
