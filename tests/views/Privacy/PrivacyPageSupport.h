#pragma once

#include "support/TestEnvironment.h"
#include "views/Components/AdvisorFixture.h"
#include "views/Components/Confirmer.h"
#include "views/Privacy/PrivacyCleanView.h"
#include "views/Privacy/PrivacyPageParts.h"
#include <QStackedWidget>
#include "views/SystemPrivacy/SystemPrivacyView.h"
#include "views/design/Components.h"
#include "views/shell/ShellTestSupport.h"

#include <QVBoxLayout>

// Keeps the question and answers when the test says so.
class RecordingConfirmer : public Confirmer {
public:
    void ask(QWidget*, const Question& question, std::function<void(bool)> answer) override
    {
        asked.append(question);
        pending = std::move(answer);
    }
    void answer(bool confirmed)
    {
        auto call = std::move(pending);
        pending = nullptr;
        if (call)
            call(confirmed);
    }

    QList<Question> asked;
    std::function<void(bool)> pending;
};

// Gives the advisor's verdicts for `items` (the verdicts in the items' order):
// the items are sent largest first, which is the order given here.
template <typename Item>
void advise(AdvisorFixture& fixture, const QList<Item>& items, const QStringList& verdicts, AIAdvisorContext context)
{
    QList<AIAdvisorItem> sent;
    QString reply = QStringLiteral(R"({"items":[)");
    for (qsizetype i = 0; i < items.size(); ++i) {
        sent.append(AIAdvisorItem{items[i].id, items[i].displayName, {}, {}, qint64(1'000'000 - i), QStringLiteral("g"), {}});
        reply += QStringLiteral(R"(%1{"n":%2,"verdict":"%3","reason":"%4"})")
                     .arg(i ? QStringLiteral(",") : QString())
                     .arg(i)
                     .arg(verdicts.value(i), verdicts.value(i) == QStringLiteral("keep") ? QStringLiteral("Still in use.")
                                                                                        : QString());
    }
    reply += QStringLiteral("]}");
    fixture.advisor().giveConsent(AIProvider::claude);
    fixture.advisor().ask(AIProvider::claude, sent, context);
    fixture.answer(reply);
}

// A page on a state object of its own, on the window's backdrop.
template <typename View>
class PrivacySheet : public Design::AmbientBackdrop {
public:
    explicit PrivacySheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/privacy-") + name)),
          advisor_(QList<AIProvider>{AIProvider::claude})
    {
        advisor_.lookUp();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new View(*bundle_->state, {.advisor = &advisor_.advisor(), .confirmer = &confirmer_}, this);
        layout->addWidget(page_);
    }
    ~PrivacySheet() override { delete page_; }

    // A new page on the same state object, as the window builds one on every visit.
    View& reopen()
    {
        delete page_;
        page_ = new View(*bundle_->state, {.advisor = &advisor_.advisor(), .confirmer = &confirmer_}, this);
        layout()->addWidget(page_);
        return *page_;
    }

    View& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }
    AdvisorFixture& advisor() { return advisor_; }
    RecordingConfirmer& confirmer() { return confirmer_; }

private:
    std::unique_ptr<StateBundle> bundle_;
    AdvisorFixture advisor_;
    RecordingConfirmer confirmer_;
    View* page_;
};

// Safari, two Chromium-family browsers and Firefox, with every kind of row.
inline QList<PrivacyItem> sampleBrowserData()
{
    using B = PrivacyItem::Browser;
    using K = PrivacyItem::Kind;
    return {
        privacyItem(B::safari, K::caches, 182'400'000),   privacyItem(B::safari, K::history, 6'200'000),
        privacyItem(B::safari, K::downloads, 12'000),     privacyItem(B::chrome, K::caches, 412'700'000),
        privacyItem(B::chrome, K::cookies, 3'100'000),    privacyItem(B::chrome, K::history, 24'800'000),
        privacyItem(B::chrome, K::sessions, 9'400'000),   privacyItem(B::brave, K::caches, 96'000'000),
        privacyItem(B::brave, K::cookies, 1'200'000),     privacyItem(B::firefox, K::caches, 143'500'000),
        privacyItem(B::firefox, K::cookies, 2'600'000),   privacyItem(B::firefox, K::sessions, 1'800'000),
    };
}

// One trace of every kind.
inline QList<SystemPrivacyItem> sampleTraces()
{
    using K = SystemPrivacyItem::Kind;
    return {systemPrivacyItem(K::recentItems, 84'000),     systemPrivacyItem(K::quickLookCache, 0),
            systemPrivacyItem(K::savedAppState, 12'600'000), systemPrivacyItem(K::shellHistory, 96'000),
            systemPrivacyItem(K::quarantineHistory, 1'400'000), systemPrivacyItem(K::clipboard)};
}
