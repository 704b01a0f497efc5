#include "support/Fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The layers from the bottom up. A file may include headers of its own layer
// and of the layers below it.
const QStringList layers = {
    QStringLiteral("models"),   QStringLiteral("platform"), QStringLiteral("logic"), QStringLiteral("services"),
    QStringLiteral("viewmodels"), QStringLiteral("cli"),    QStringLiteral("views"),
};

// One line per include of a higher layer, "<file>:<line>: <layer> includes
// <header>", for every source below `sourceRoot` (the `src` folder). Files
// outside the layer folders (the program's entry) are not judged.
QStringList layeringViolations(const QString& sourceRoot)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([a-z]+)/([^"]*)")re"));
    QStringList violations;
    for (qsizetype level = 0; level < layers.size(); ++level) {
        const QString folder = sourceRoot + QLatin1Char('/') + layers[level];
        QDirIterator it(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                violations.append(path + QStringLiteral(": cannot be read"));
                continue;
            }
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                const auto match = include.match(line);
                if (!match.hasMatch())
                    continue;
                const qsizetype target = layers.indexOf(match.captured(1));
                if (target > level) {
                    violations.append(path.mid(sourceRoot.size() + 1) + QLatin1Char(':') +
                                      QString::number(lineNumber) + QStringLiteral(": ") + layers[level] +
                                      QStringLiteral(" includes ") + match.captured(1) + QLatin1Char('/') +
                                      match.captured(2));
                }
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
    Fixture::writeFile(src + QStringLiteral("/main.cpp"), QByteArray("#include \"views/MainWindow.h\"\n"));

    EXPECT_EQ(layeringViolations(src), (QStringList{
                                           QStringLiteral("logic/scanning/Rule.cpp:3: logic includes services/X/X.h"),
                                           QStringLiteral("viewmodels/AppState.h:1: viewmodels includes cli/CLI.h"),
                                       }));
}
