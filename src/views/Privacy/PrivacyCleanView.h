#pragma once

#include "models/PrivacyItem.h"
#include "views/Privacy/PrivacyPage.h"

// The Browser Privacy page: the browser data the state object lists, one
// section per browser, ticked by the user, confirmed and moved to the Trash.
class PrivacyCleanView : public PrivacyPage {
    Q_OBJECT
public:
    explicit PrivacyCleanView(AppState& state, QWidget* parent = nullptr);
    PrivacyCleanView(AppState& state, Options options, QWidget* parent = nullptr);
    ~PrivacyCleanView() override;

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
    QList<PrivacyItem> shownItems_;
};
