#pragma once

#include "models/SystemPrivacyItem.h"
#include "views/Privacy/PrivacyPage.h"

// The System Privacy page: the system traces the state object lists, in one
// section, ticked by the user, confirmed and cleared (files to the Trash, the
// thumbnail cache reset, the clipboard emptied).
class SystemPrivacyView : public PrivacyPage {
    Q_OBJECT
public:
    explicit SystemPrivacyView(AppState& state, QWidget* parent = nullptr);
    SystemPrivacyView(AppState& state, Options options, QWidget* parent = nullptr);
    ~SystemPrivacyView() override;

    // The one section line, or null while nothing is listed.
    PrivacyPageParts::SectionLine* section() const { return sections().value(0); }

protected:
    bool isScanning() const override;
    void scan() override;
    bool hasItems() const override;
    qint64 totalSize() const override;
    bool listIsStale() const override;
    void fillList() override;
    qsizetype selectedCount() const override;
    QSet<QUuid> advisedKeep() const override;
    QList<AIAdvisorItem> advisorItems() const override;
    Confirmer::Question clearQuestion() const override;
    void clearSelected() override;
    std::optional<QString> error() const override;
    void dismissError() override;

private:
    QList<SystemPrivacyItem> shownItems_;
};
