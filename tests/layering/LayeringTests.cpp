#include "support/Fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The layers from the bottom up. A file may include headers of its own layer
// and of the layers below it.
const QStringList layers = {
    QStringLiteral("models"),   QStringLiteral("platform"), QStringLiteral("logic"), QStringLiteral("services"),
    QStringLiteral("viewmodels"), QStringLiteral("cli"),    QStringLiteral("views"),
};

// What a source may include, as include prefixes: a prefix that ends in "/"
// names a folder, any other one a single header. A layer's rule names its
// own folder and those of the layers below it.
struct IncludeRule {
    QString source;  // a folder or a file directly below `src`
    QStringList allowed;
};

// The rules of the sources outside the layers.
const QList<IncludeRule>& outsideRules()
{
    static const QList<IncludeRule> rules = {
        // The removal helper runs as root: the platform's file operations and
        // the cleaning engine's path policy, so that root judges a path by the
        // very rules the engine used; nothing of the other services or above.
        {QStringLiteral("helper"),
         {QStringLiteral("models/"), QStringLiteral("platform/"), QStringLiteral("logic/"),
          QStringLiteral("services/CleaningEngine/")}},
        // The launcher links no Qt: only the command line's Qt-free texts.
        {QStringLiteral("main.cpp"), {QStringLiteral("cli/CommandLineText.h")}},
        {QStringLiteral("ProgramEntry.h"), {}},
        // The command-line library holds no desktop and no state object.
        {QStringLiteral("CommandLineMain.cpp"),
         {QStringLiteral("models/"), QStringLiteral("platform/"), QStringLiteral("logic/"), QStringLiteral("services/"),
          QStringLiteral("cli/")}},
        // The desktop library: the views and what is below them; not the
        // command line.
        {QStringLiteral("DesktopMain.cpp"),
         {QStringLiteral("models/"), QStringLiteral("platform/"), QStringLiteral("logic/"), QStringLiteral("services/"),
          QStringLiteral("viewmodels/"), QStringLiteral("views/")}},
    };
    return rules;
}

// The rule of a source, by its path below `src`: its layer's, or the one
// named for its folder or file; none for a source that no rule names.
std::optional<IncludeRule> ruleFor(const QString& relativePath)
{
    const QString first = relativePath.section(QLatin1Char('/'), 0, 0);
    const qsizetype level = layers.indexOf(first);
    if (level >= 0) {
        IncludeRule rule{first, {}};
        for (qsizetype below = 0; below <= level; ++below)
            rule.allowed.append(layers[below] + QLatin1Char('/'));
        return rule;
    }
    for (const IncludeRule& rule : outsideRules()) {
        if (rule.source == first)
            return rule;
    }
    return std::nullopt;
}

bool allows(const IncludeRule& rule, const QString& header)
{
    for (const QString& prefix : rule.allowed) {
        if (prefix.endsWith(QLatin1Char('/')) ? header.startsWith(prefix) : header == prefix)
            return true;
    }
    return false;
}

// One line per include the source's rule does not allow, "<file>:<line>:
// <layer or source> includes <header>", for every source below `sourceRoot`
// (the `src` folder); only includes of the layers' headers are judged. A
// source that no rule covers is one line, "<file>: no layering rule".
QStringList layeringViolations(const QString& sourceRoot)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"(([a-z]+)/[^"]*)")re"));
    QStringList violations;
    QDirIterator it(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(sourceRoot.size() + 1);
        const std::optional<IncludeRule> rule = ruleFor(relative);
        if (!rule) {
            violations.append(relative + QStringLiteral(": no layering rule"));
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            violations.append(relative + QStringLiteral(": cannot be read"));
            continue;
        }
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const auto match = include.match(line);
            if (!match.hasMatch() || !layers.contains(match.captured(2)))
                continue;
            if (!allows(*rule, match.captured(1))) {
                violations.append(relative + QLatin1Char(':') + QString::number(lineNumber) + QStringLiteral(": ") +
                                  rule->source + QStringLiteral(" includes ") + match.captured(1));
            }
        }
    }
    violations.sort();
    return violations;
}

}  // namespace

TEST(Layering, NoSourceIncludesAHigherLayer)
{
    const QStringList violations = layeringViolations(QStringLiteral(SORVANE_SOURCE_DIR "/src"));
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}

class LayeringCheckTest : public FixtureTest {};

// The check itself: it must see an upward include in any layer, nested
// folders and headers included, and leave alone what is allowed.
TEST_F(LayeringCheckTest, FindsUpwardIncludesAndAllowsDownwardOnes)
{
    const QString src = scratch() + QStringLiteral("/src");
    Fixture::writeFile(src + QStringLiteral("/models/Item.h"),
                       QByteArray("#pragma once\n#include \"models/Other.h\"\n#include <QString>\n"));
    Fixture::writeFile(src + QStringLiteral("/logic/scanning/Rule.cpp"),
                       QByteArray("#include \"platform/Paths.h\"\n\n  #  include \"services/X/X.h\"\n"));
    Fixture::writeFile(src + QStringLiteral("/services/X/X.h"),
                       QByteArray("#include \"logic/Rule.h\"\n// #include \"views/Page.h\" is text, not an include\n"
                                  "#include \"support/Fixture.h\"\n"));
    Fixture::writeFile(src + QStringLiteral("/cli/CLI.cpp"), QByteArray("#include \"viewmodels/AppState.h\"\n"));
    Fixture::writeFile(src + QStringLiteral("/viewmodels/AppState.h"), QByteArray("#include \"cli/CLI.h\"\n"));

    EXPECT_EQ(layeringViolations(src), (QStringList{
                                           QStringLiteral("logic/scanning/Rule.cpp:3: logic includes services/X/X.h"),
                                           QStringLiteral("viewmodels/AppState.h:1: viewmodels includes cli/CLI.h"),
                                       }));
}

// The sources outside the layers: the removal helper, the launcher, the two
// library entries and their shared header each include only what their rule
// names, and a source that no rule covers is itself a finding.
TEST_F(LayeringCheckTest, JudgesTheHelperAndTheProgramEntries)
{
    const QString src = scratch() + QStringLiteral("/src");
    const struct {
        const char* file;
        const char* text;
    } sources[] = {
        {"helper/RemoveHelper.cpp",
         "#include \"platform/Paths.h\"\n#include \"services/CleaningEngine/CleaningEngine.h\"\n"
         "#include \"services/ScanEngine/ScanEngine.h\"\n#include \"services/CleaningEngineExtra/Extra.h\"\n"
         "#include \"viewmodels/AppState.h\"\n"},
        {"main.cpp",
         "#include \"ProgramEntry.h\"\n#include \"cli/CommandLineText.h\"\n#include \"cli/CLI.h\"\n"
         "#include \"views/MainWindow.h\"\n"},
        {"ProgramEntry.h", "#pragma once\n#include \"platform/Paths.h\"\n"},
        {"CommandLineMain.cpp", "#include \"cli/CLI.h\"\n#include \"services/ScanEngine/ScanEngine.h\"\n"
                                "#include \"viewmodels/AppState.h\"\n"},
        {"DesktopMain.cpp", "#include \"views/Shell/DesktopShell.h\"\n#include \"viewmodels/AppState.h\"\n"
                            "#include \"cli/CLI.h\"\n"},
        {"OtherMain.cpp", "#include <cstdio>\n"},
        {"tools/Tool.cpp", "#include \"platform/Paths.h\"\n"},
    };
    for (const auto& source : sources)
        Fixture::writeFile(src + QLatin1Char('/') + QString::fromUtf8(source.file), QByteArray(source.text));

    EXPECT_EQ(layeringViolations(src),
              (QStringList{
                  QStringLiteral("CommandLineMain.cpp:3: CommandLineMain.cpp includes viewmodels/AppState.h"),
                  QStringLiteral("DesktopMain.cpp:3: DesktopMain.cpp includes cli/CLI.h"),
                  QStringLiteral("OtherMain.cpp: no layering rule"),
                  QStringLiteral("ProgramEntry.h:2: ProgramEntry.h includes platform/Paths.h"),
                  QStringLiteral("helper/RemoveHelper.cpp:3: helper includes services/ScanEngine/ScanEngine.h"),
                  QStringLiteral(
                      "helper/RemoveHelper.cpp:4: helper includes services/CleaningEngineExtra/Extra.h"),
                  QStringLiteral("helper/RemoveHelper.cpp:5: helper includes viewmodels/AppState.h"),
                  QStringLiteral("main.cpp:3: main.cpp includes cli/CLI.h"),
                  QStringLiteral("main.cpp:4: main.cpp includes views/MainWindow.h"),
                  QStringLiteral("tools/Tool.cpp: no layering rule"),
              }));
}
