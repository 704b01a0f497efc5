#pragma once

#include "viewmodels/AIAdvisor/AIAdvisor.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// Which strip the banner shows: the failure of the last request wins over
// the offer to deselect the selected items the AI marked keep.
enum class AIAdvisorBannerStrip { none, failure, keep };

AIAdvisorBannerStrip aiAdvisorBannerStrip(const AIAdvisor::State& state, int keepCount);

// The strip above a review page's list. It takes no space when it has
// nothing to say.
class AIAdvisorBanner : public QWidget {
    Q_OBJECT
public:
    // `deselect` is the page's action for "Deselect them". `advisor` is not owned.
    AIAdvisorBanner(AIAdvisor& advisor, std::function<void()> deselect, QWidget* parent = nullptr);

    // How many of the page's selected items have the verdict keep.
    void setKeepCount(int count);
    // True while the page is busy with its own work: "Deselect them" is greyed.
    void setBusy(bool busy);

    AIAdvisorBannerStrip strip() const { return strip_; }
    QLabel* textLabel() const { return text_; }
    QPushButton* actionButton() const { return action_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    AIAdvisor& advisor_;
    std::function<void()> deselect_;
    int keepCount_ = 0;
    bool busy_ = false;
    AIAdvisorBannerStrip strip_ = AIAdvisorBannerStrip::none;

    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* action_ = nullptr;
};
