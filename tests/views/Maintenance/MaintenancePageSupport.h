/*
 * Puts a MaintenanceView on a StateBundle and a fake confirmer of its own, so tests and gallery
 * pages can script what the service and the person answer. maintenanceCatalog() supplies real
 * tasks to hand to the bundle's fake service.
 */
#pragma once

#include "views/Components/FakeConfirmer.h"
#include "services/MaintenanceService/MaintenanceService.h"
#include "support/TestEnvironment.h"
#include "views/Components/Confirmer.h"
#include "views/Maintenance/MaintenanceView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QVBoxLayout>

// The real catalog, as the service gives it.
inline QList<MaintenanceTask> maintenanceCatalog()
{
    MaintenanceService service;
    return service.tasks().result();
}

// The page on a state object of its own, on the window's backdrop.
class MaintenanceSheet : public Design::AmbientBackdrop {
public:
    // Each sheet alive at the same time needs its own name, because the name ends the path of the
    // folder its state is kept in.
    explicit MaintenanceSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/maintenance-") + name))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new MaintenanceView(*bundle_->state, {.confirmer = &confirmer_}, this);
        layout->addWidget(page_);
    }
    // The page uses the bundle's state and confirmer_. Members are destroyed before QWidget
    // deletes its children, so the page has to go here, while both still exist.
    ~MaintenanceSheet() override { delete page_; }

    MaintenanceView& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }
    FakeConfirmer& confirmer() { return confirmer_; }

private:
    FakeConfirmer confirmer_;
    std::unique_ptr<StateBundle> bundle_;
    MaintenanceView* page_;
};
