#pragma once

#include "models/PrivacyItem.h"
#include "views/Privacy/PrivacyPage.h"

// The Browser Privacy page: the browser data the state object lists, one
// section per browser, ticked by the user, confirmed and moved to the Trash.
class PrivacyCleanView : public PrivacyListPage<PrivacyItem> {
    Q_OBJECT
public:
    explicit PrivacyCleanView(AppState& state, QWidget* parent = nullptr);
    PrivacyCleanView(AppState& state, Options options, QWidget* parent = nullptr);
    ~PrivacyCleanView() override;

protected:
    void fillRows(const QList<PrivacyItem>& shown) override;
    Confirmer::Question clearQuestion() const override;
};
