#pragma once

#include "views/Settings/SettingsServices.h"

#include <QStringList>
#include <QWidget>

class AppState;
class QLabel;
class QPushButton;

namespace Design {
class Switch;
}
class QVBoxLayout;

namespace SettingsForm {
class SecondaryLabel;
class Stepper;
}

// The Cleaning tab: the Large & Old Files scan's preferences (hidden files,
// size and age limits, folders to skip), the cleanup exclusions with a way
// to remove each, and the count of ignored orphans with a way to forget them.
class CleaningSettingsView : public QWidget {
    Q_OBJECT

public:
    CleaningSettingsView(AppState& state, const SettingsServices& services, QWidget* parent = nullptr);

    // Asks for folders through the folder picker and adds the new ones.
    void addExcludedFolder();
    // Takes every entry equal to `folder` off the list.
    void removeExcludedFolder(const QString& folder);
    // The working copy of the excluded folders.
    const QStringList& excludedFolders() const { return excludedFolders_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void persistExcludedFolders();
    void redrawFolders();
    void redrawExclusions();
    void redrawOrphans();

    AppState& state_;
    SettingsServices services_;
    QStringList excludedFolders_;
    bool shown_ = false;

    Design::Switch* skipHidden_ = nullptr;
    SettingsForm::Stepper* threshold_ = nullptr;
    SettingsForm::Stepper* months_ = nullptr;
    QVBoxLayout* folderRows_ = nullptr;
    SettingsForm::SecondaryLabel* foldersExplanation_ = nullptr;
    QVBoxLayout* exclusionRows_ = nullptr;
    QLabel* orphanCount_ = nullptr;
    QPushButton* forgetIgnored_ = nullptr;
};
