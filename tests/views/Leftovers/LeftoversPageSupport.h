#pragma once

#include "support/TestEnvironment.h"
#include "views/Components/FakeConfirmer.h"
#include "views/Leftovers/LeftoversWatcherView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QVBoxLayout>

inline LeftoverAlert makeLeftoverAlert(const QString& name, const QString& identifier,
                                       const QList<std::pair<QString, qint64>>& items)
{
    LeftoverAlert alert{QUuid::createUuid(), name, identifier, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC), {}};
    for (const auto& [path, size] : items)
        alert.items.append({QUuid::createUuid(), path, size});
    return alert;
}

// The Leftovers page on a state object of its own, on the window's backdrop.
// The page is made on demand, so that a test can give the state object its
// alerts first.
class LeftoversSheet : public Design::AmbientBackdrop {
public:
    explicit LeftoversSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/leftovers-") + name))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~LeftoversSheet() override
    {
        delete page_;
        bundle_.reset();
    }

    LeftoversWatcherView& page()
    {
        if (!page_) {
            page_ = new LeftoversWatcherView(*bundle_->state, {.confirmer = &confirmer}, this);
            layout()->addWidget(page_);
        }
        return *page_;
    }
    StateBundle& bundle() { return *bundle_; }
    // The question before a clean, held until the test answers it.
    FakeConfirmer confirmer;
    AppState& state() { return *bundle_->state; }

    // Hands an alert to the state object as the watcher does.
    void deliver(const LeftoverAlert& alert)
    {
        state().leftoversWatcher().onAlert(alert);
        flushEvents();
    }

private:
    std::unique_ptr<StateBundle> bundle_;
    LeftoversWatcherView* page_ = nullptr;
};
