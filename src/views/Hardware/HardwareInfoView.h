#pragma once

#include <QUuid>
#include <QWidget>

class AppState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SystemMonitor;

// The Battery & Hardware page: the battery's health and state, the
// machine's facts and three live sensor readings. While on screen it asks
// the sampler for a sample every 2 seconds; when shown without machine facts
// it asks the state object to read them.
class HardwareInfoView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The sampler; SystemMonitor::shared() when null.
        SystemMonitor* monitor = nullptr;
    };

    explicit HardwareInfoView(AppState& state, QWidget* parent = nullptr);
    HardwareInfoView(AppState& state, Options options, QWidget* parent = nullptr);
    ~HardwareInfoView() override;

    const QUuid& monitorOwner() const { return owner_; }
    QPushButton* refreshButton() const { return refresh_; }
    // The value shown in the row labelled `label` ("Cycle Count", "Fan
    // Speed", …), or null when there is no such row.
    QLabel* valueOf(const QString& label) const;
    // The battery, no-battery and machine cards, when shown.
    QWidget* batteryCard() const { return batteryCard_; }
    QWidget* noBatteryCard() const { return noBatteryCard_; }
    QWidget* machineCard() const { return machineCard_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshFacts();
    void refreshSensors();
    void scheduleSensors();
    QWidget* makeBatteryCard();
    QWidget* makeNoBatteryCard();
    QWidget* makeMachineCard();
    QWidget* makeSensorsCard();

    AppState& state_;
    SystemMonitor& monitor_;
    const QUuid owner_ = QUuid::createUuid();
    bool sampling_ = false;
    bool sensorsPending_ = false;
    QPushButton* refresh_;
    QVBoxLayout* facts_;
    QWidget* batteryCard_ = nullptr;
    QWidget* noBatteryCard_ = nullptr;
    QWidget* machineCard_ = nullptr;
    QLabel* cpuLoad_ = nullptr;
    QLabel* temperature_ = nullptr;
    QLabel* fan_ = nullptr;
};
