/*
 * Turns raw key reads from the sensor controller into a CPU temperature and a fan speed. The
 * public calls only queue a lambda on a serial executor, so connected_ and the transport need no
 * lock. Each figure takes the same path: readValue fetches the type, size and bytes of a key, a
 * decoder picks the number format from the type, and a range check drops implausible results.
 * Reads give empty figures until an open has succeeded.
 */
#include "services/SystemMonitor/SMCReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Record = SMCTransport::Record;

constexpr std::uint32_t selector = 2;

constexpr std::uint32_t typeCode(const char (&text)[5])
{
    return SMCTransport::fourCharCode(text);
}

}  // namespace

SMCReader::SMCReader(std::unique_ptr<SMCTransport> transport)
    : transport_(transport ? std::move(transport) : SMCTransports::makeDefault()),
      executor_(QStringLiteral("SMCReader"))
{
}

SMCReader::~SMCReader()
{
    // Queued turns hold a bare `this`, so they must finish before closeNow touches the connection
    // from the destroying thread.
    executor_.waitForIdle();
    closeNow();
}

const QList<QByteArray>& SMCReader::cpuTemperatureKeys()
{
    static const QList<QByteArray> keys{"TC0P", "TC0D", "TC0E", "TC0F", "TC0H", "Tp09"};
    return keys;
}

QFuture<bool> SMCReader::open()
{
    return executor_.run([this](const CancelToken&) { return openNow(); });
}

QFuture<bool> SMCReader::close()
{
    return executor_.run([this](const CancelToken&) { return closeNow(); });
}

QFuture<SMCReader::Readings> SMCReader::read()
{
    // Both figures share one turn, so a queued close cannot fall between them.
    return executor_.run([this](const CancelToken&) {
        Readings readings;
        readings.cpuTemperature = cpuTemperature();
        readings.fanRPM = fanRPM();
        return readings;
    });
}

bool SMCReader::openNow()
{
    if (connected_)
        return true;
    // A failed open leaves connected_ false, so a later open tries again.
    connected_ = transport_->open();
    return connected_;
}

bool SMCReader::closeNow()
{
    if (!connected_)
        return false;
    transport_->close();
    connected_ = false;
    return true;
}

// Takes two calls: the first asks for the key's type and size, the second sends that size back to
// get the bytes. Both the call's return value and the result byte in the record must be zero each
// time.
std::optional<SMCReader::Value> SMCReader::readValue(std::uint32_t code)
{
    Record input{};
    Record output{};
    SMCTransport::writeWord(input, SMCTransport::keyOffset, code);
    input[SMCTransport::commandOffset] = SMCTransport::readKeyInfo;
    if (transport_->callStructMethod(selector, input, output) != 0 || output[SMCTransport::resultOffset] != 0)
        return std::nullopt;
    Value value;
    value.dataSize = SMCTransport::readWord(output, SMCTransport::dataSizeOffset);
    value.dataType = SMCTransport::readWord(output, SMCTransport::dataTypeOffset);
    if (value.dataSize == 0)
        return std::nullopt;

    // The records are reused, so fields left from the first exchange must not leak into the
    // second.
    input.fill(0);
    output.fill(0);
    SMCTransport::writeWord(input, SMCTransport::keyOffset, code);
    SMCTransport::writeWord(input, SMCTransport::dataSizeOffset, value.dataSize);
    input[SMCTransport::commandOffset] = SMCTransport::readBytes;
    if (transport_->callStructMethod(selector, input, output) != 0 || output[SMCTransport::resultOffset] != 0)
        return std::nullopt;
    // Copies all 32 bytes whatever the size says; dataSize may be smaller or larger, which is why
    // the decoders cap their count at 32.
    std::memcpy(value.bytes, output.data() + SMCTransport::bytesOffset, sizeof value.bytes);
    return value;
}

std::optional<double> SMCReader::decodeTemperature(const Value& value)
{
    const std::uint32_t count = std::min<std::uint32_t>(value.dataSize, 32);
    if (value.dataType == typeCode("sp78") && count >= 2) {
        // Big-endian and signed, with eight fraction bits: 0x2D 0x80 is 11648, times 1/256 gives
        // 45.5.
        const auto raw = std::int16_t(std::uint16_t(value.bytes[0] << 8 | value.bytes[1]));
        return double(raw) * 0.00390625;
    }
    if (value.dataType == typeCode("flt ") && count >= 4) {
        float number = 0;
        // The float is taken in host byte order. NaN may pass here, but the range test in
        // cpuTemperature rejects it.
        std::memcpy(&number, value.bytes, sizeof number);
        return double(number);
    }
    return std::nullopt;
}

std::optional<int> SMCReader::decodeFan(const Value& value)
{
    const std::uint32_t count = std::min<std::uint32_t>(value.dataSize, 32);
    // The low two bits are the fraction and are dropped: 0x1F 0x40 is 8000, shifted by two gives
    // 2000.
    if (value.dataType == typeCode("fpe2") && count >= 2)
        return int(std::uint16_t(value.bytes[0] << 8 | value.bytes[1]) >> 2);
    if (value.dataType == typeCode("flt ") && count >= 4) {
        float number = 0;
        std::memcpy(&number, value.bytes, sizeof number);
        if (!std::isfinite(number))
            return std::nullopt;
        // Range is checked on the double, because converting an out-of-range value to int is
        // undefined.
        const double rounded = std::round(double(number));
        if (rounded < double(std::numeric_limits<int>::min()) || rounded > double(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(rounded);
    }
    return std::nullopt;
}

std::uint32_t SMCReader::decodeInteger(const Value& value)
{
    // At most four bytes fit the result; the first is the most significant, so 0x01 0x02 gives
    // 258.
    const std::uint32_t count = std::min<std::uint32_t>(std::min<std::uint32_t>(value.dataSize, 32), 4);
    std::uint32_t result = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        result = result << 8 | value.bytes[i];
    return result;
}

std::optional<double> SMCReader::cpuTemperature()
{
    if (!connected_)
        return std::nullopt;
    // The first key with a plausible value wins. A missing key, an unknown type or a reading such
    // as 0 or 130 moves on to the next.
    for (const QByteArray& key : cpuTemperatureKeys()) {
        const std::optional<Value> value = readValue(SMCTransport::fourCharCode(key));
        if (!value)
            continue;
        const std::optional<double> degrees = decodeTemperature(*value);
        if (degrees && *degrees > 0 && *degrees < 130)
            return degrees;
    }
    return std::nullopt;
}

std::optional<int> SMCReader::fanRPM()
{
    if (!connected_)
        return std::nullopt;
    // A missing or zero fan count ends here, before the speed is asked for.
    const std::optional<Value> fans = readValue(SMCTransport::fourCharCode("FNum"));
    if (!fans || decodeInteger(*fans) == 0)
        return std::nullopt;
    const std::optional<Value> speed = readValue(SMCTransport::fourCharCode("F0Ac"));
    if (!speed)
        return std::nullopt;
    const std::optional<int> rpm = decodeFan(*speed);
    // Zero is kept as a valid speed.
    if (!rpm || *rpm < 0 || *rpm >= 100000)
        return std::nullopt;
    return rpm;
}
