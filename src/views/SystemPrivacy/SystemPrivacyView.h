#pragma once

#include "models/SystemPrivacyItem.h"
#include "views/Privacy/PrivacyPage.h"

// The System Privacy page: the system traces the state object lists, in one
// section, ticked by the user, confirmed and cleared (files to the Trash, the
// thumbnail cache reset, the clipboard emptied).
class SystemPrivacyView : public PrivacyListPage<SystemPrivacyItem> {
    Q_OBJECT
public:
    explicit SystemPrivacyView(AppState& state, QWidget* parent = nullptr);
    SystemPrivacyView(AppState& state, Options options, QWidget* parent = nullptr);
    ~SystemPrivacyView() override;

    // The one section line, or null while nothing is listed.
    PrivacyPageParts::SectionLine* section() const { return sections().value(0); }

protected:
    void fillRows(const QList<SystemPrivacyItem>& shown) override;
    Confirmer::Question clearQuestion() const override;
};
