/*
 * Creates the fixture home's XDG folders and points the variables at them, saving the old values
 * first; folders and variable names are paired by index.
 */
#include "support/DesktopHome.h"

#include "support/Fixture.h"

namespace {

const char* const kVariables[] = {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

}  // namespace

DesktopHome::DesktopHome(QString home) : home_(std::move(home)), layout_(PlatformLayout::Kind::desktop)
{
    const QString folders[] = {cache(), config(), data()};
    for (int i = 0; i < 3; ++i) {
        wasSet_[i] = qEnvironmentVariableIsSet(kVariables[i]);
        previous_[i] = qgetenv(kVariables[i]);
        Fixture::makeDir(folders[i]);
        qputenv(kVariables[i], folders[i].toUtf8());
    }
}

DesktopHome::~DesktopHome()
{
    for (int i = 0; i < 3; ++i) {
        // qgetenv gives an empty value for an unset variable too, so the flag decides between
        // setting and unsetting.
        if (wasSet_[i])
            qputenv(kVariables[i], previous_[i]);
        else
            qunsetenv(kVariables[i]);
    }
}

void DesktopHome::writeUserDirs(const QByteArray& content) const
{
    Fixture::writeFile(config() + QStringLiteral("/user-dirs.dirs"), content);
}
