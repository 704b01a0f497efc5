#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class UpdateService;

// The Updates tab: the program's name, version and one-line description,
// the self-update section when `updater` has a usable manifest address (the
// shared service has one exactly when the build was configured with one),
// and the licence line.
class AboutSettingsView : public QWidget {
    Q_OBJECT

public:
    AboutSettingsView(UpdateService& updater, std::function<bool(const QUrl&)> openURL, QWidget* parent = nullptr);

    // The program's icon from its own resources; a null pixmap when it has none.
    static QPixmap appIcon();
};
