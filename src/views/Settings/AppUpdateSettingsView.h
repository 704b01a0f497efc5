#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;
class UpdateService;

namespace SettingsForm {
class SecondaryLabel;
}

// The self-update section: a heading, the state of the release check with a
// button that starts one, the time of the last successful check, how to
// install a new version and a link to the releases. It follows every change
// of the service, also of a check started elsewhere; it never starts one on
// its own.
class AppUpdateSettingsView : public QWidget {
    Q_OBJECT

public:
    AppUpdateSettingsView(UpdateService& updater, std::function<bool(const QUrl&)> openURL,
                          QWidget* parent = nullptr);

    // The folder on the release host that holds the manifest; empty without
    // a usable manifest address.
    static QUrl releasesURL(const UpdateService& updater);

private:
    void redraw();

    UpdateService& updater_;
    std::function<bool(const QUrl&)> openURL_;
    QWidget* spinner_ = nullptr;
    QPushButton* check_ = nullptr;
    QVBoxLayout* status_ = nullptr;
    SettingsForm::SecondaryLabel* lastChecked_ = nullptr;
};
