#pragma once

#include "platform/SystemReadings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// The sensor controller's user client as the SMC reader speaks to it: one
// connection, and one structure method (selector 2) that takes a 76-byte
// key-data record and answers one. Multi-byte fields of the record are in
// the machine's (little-endian) order:
//
//   0  key (four-character code)          28 data size (key info; size to read)
//   32 data type (four-character code)    37 result (0 = success)
//   39 command (9 = key info, 5 = bytes)  44 the 32 value bytes
class SMCTransport {
public:
    using Record = std::array<std::uint8_t, 76>;

    static constexpr int keyOffset = 0;
    static constexpr int dataSizeOffset = 28;
    static constexpr int dataTypeOffset = 32;
    static constexpr int resultOffset = 37;
    static constexpr int commandOffset = 39;
    static constexpr int bytesOffset = 44;
    static constexpr std::uint8_t readKeyInfo = 9;
    static constexpr std::uint8_t readBytes = 5;

    virtual ~SMCTransport() = default;

    // Opens the connection; false when there is no controller to talk to.
    virtual bool open() = 0;
    virtual void close() = 0;
    // One call of the structure method; 0 on success, anything else is the
    // platform's error code.
    virtual int callStructMethod(std::uint32_t selector, const Record& input, Record& output) = 0;

    static std::uint32_t fourCharCode(const QByteArray& key);
    static constexpr std::uint32_t fourCharCode(const char (&key)[5])
    {
        return std::uint32_t(std::uint8_t(key[0])) << 24 | std::uint32_t(std::uint8_t(key[1])) << 16
               | std::uint32_t(std::uint8_t(key[2])) << 8 | std::uint32_t(std::uint8_t(key[3]));
    }
    static std::uint32_t readWord(const Record& record, int offset);
    static void writeWord(Record& record, int offset, std::uint32_t value);
};

// The controller here: the kernel's hardware monitors
// (/sys/class/hwmon/hwmon*, under SystemRoot, links followed, in number
// order). Three keys answer, each as a "flt " value of 4 bytes:
//   "TC0P" the first device named coretemp, k10temp, zenpower or cpu_thermal:
//          its input labelled "Package id 0" or "Tctl", else temp1 (°C);
//   "FNum" the number of fan*_input files over all devices;
//   "F0Ac" the first of them (revolutions per minute).
// Every other key is unknown (result 0x84). The folders are listed when the
// connection opens; the two inputs stay open with it and are read again
// when asked (SystemReadings::RereadableFile).
class HwmonSMCTransport : public SMCTransport {
public:
    bool open() override;
    void close() override;
    int callStructMethod(std::uint32_t selector, const Record& input, Record& output) override;

private:
    std::optional<float> valueOf(std::uint32_t key);

    bool open_ = false;
    SystemReadings::RereadableFile temperatureInput_;
    SystemReadings::RereadableFile firstFanInput_;
    std::size_t fanCount_ = 0;
};

namespace SMCTransports {
std::unique_ptr<SMCTransport> makeDefault();
}  // namespace SMCTransports
