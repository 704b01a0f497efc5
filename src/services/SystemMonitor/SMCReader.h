#pragma once

#include "platform/SMCTransport.h"
#include "platform/SerialExecutor.h"

#include <QFuture>

#include <memory>
#include <optional>

// Reads the CPU temperature and the speed of the first fan from the sensor
// controller through its transport. Every operation runs on the reader's
// own executor, one at a time; every problem is an absent value.
class SMCReader {
public:
    struct Readings {
        std::optional<double> cpuTemperature;
        std::optional<int> fanRPM;
    };

    // The hardware monitors' transport (SMCTransports::makeDefault) when null.
    explicit SMCReader(std::unique_ptr<SMCTransport> transport = {});
    ~SMCReader();  // closes an open connection

    // True at once when already open.
    QFuture<bool> open();
    // Answers whether a connection was open.
    QFuture<bool> close();
    // cpuTemperature() and then fanRPM(), in one turn of the executor.
    QFuture<Readings> read();

    // The keys tried for the temperature, in order.
    static const QList<QByteArray>& cpuTemperatureKeys();

private:
    struct Value {
        std::uint32_t dataType = 0;
        std::uint32_t dataSize = 0;
        SMCTransport::Record::value_type bytes[32] = {};
    };

    // On the executor.
    bool openNow();
    bool closeNow();
    std::optional<double> cpuTemperature();
    std::optional<int> fanRPM();
    std::optional<Value> readValue(std::uint32_t code);

    static std::optional<double> decodeTemperature(const Value& value);
    static std::optional<int> decodeFan(const Value& value);
    static std::uint32_t decodeInteger(const Value& value);

    std::unique_ptr<SMCTransport> transport_;
    bool connected_ = false;
    SerialExecutor executor_;  // last: destroyed first
};
