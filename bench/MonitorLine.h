#pragma once

// One line of `sorvane_monitor_bench system`: the nine published figures of
// the sampler as compact JSON, byte for byte what QJsonDocument writes for a
// QJsonObject of them (keys in the object's sorted order, integers as
// integers, a double that holds a whole number of at most 53 bits as that
// integer, other finite doubles in the shortest 'g' form, an absent figure
// or a non-finite double as null).
//
// The bench prints one line per change signal, eight per sample, so the
// line is assembled in a fixed buffer from the text of each figure, and a
// figure is formatted again only when its value changed since the last
// line: building a JSON document per signal cost the driver far more than
// the sample it reports.

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

struct MonitorFigures {
    double cpuUsage = 0;
    qint64 memoryUsed = 0;
    qint64 memoryTotal = 0;
    qint64 diskUsed = 0;
    qint64 diskTotal = 0;
    qint64 networkDownBytesPerSec = 0;
    qint64 networkUpBytesPerSec = 0;
    std::optional<double> cpuTemperature;
    std::optional<int> fanRPM;
};

class MonitorLineWriter {
public:
    // The line for these figures, without its line break; valid until the
    // next call.
    std::string_view line(const MonitorFigures& figures)
    {
        length_ = 0;
        append("{\"cpuTemperature\":");
        cpuTemperature_.appendTo(*this, figures.cpuTemperature);
        append(",\"cpuUsage\":");
        cpuUsage_.appendTo(*this, figures.cpuUsage);
        append(",\"diskTotal\":");
        appendInteger(figures.diskTotal);
        append(",\"diskUsed\":");
        appendInteger(figures.diskUsed);
        append(",\"fanRPM\":");
        if (figures.fanRPM)
            appendInteger(*figures.fanRPM);
        else
            append("null");
        append(",\"memoryTotal\":");
        appendInteger(figures.memoryTotal);
        append(",\"memoryUsed\":");
        appendInteger(figures.memoryUsed);
        append(",\"networkDownBytesPerSec\":");
        appendInteger(figures.networkDownBytesPerSec);
        append(",\"networkUpBytesPerSec\":");
        appendInteger(figures.networkUpBytesPerSec);
        append("}");
        return {buffer_, length_};
    }

private:
    // The text of one double figure, kept while its value stays the same.
    class DoubleText {
    public:
        void appendTo(MonitorLineWriter& writer, std::optional<double> value)
        {
            // Compared by bits, so that 0.0 and -0.0 (or two NaNs) are
            // never taken for one another.
            if (!known_ || value.has_value() != value_.has_value()
                || (value && std::memcmp(&*value, &*value_, sizeof(double)) != 0)) {
                known_ = true;
                value_ = value;
                format();
            }
            writer.append(std::string_view(text_, length_));
        }

    private:
        void format()
        {
            if (!value_ || !std::isfinite(*value_)) {
                set("null");
                return;
            }
            const double value = *value_;
            // QJsonValue keeps a whole number as an integer when the integer
            // holds no more precision than the double (at most 2^53).
            constexpr double largestExact = 9007199254740992.0;  // 2^53
            if (std::trunc(value) == value && std::fabs(value) <= largestExact) {
                const std::to_chars_result end = std::to_chars(text_, text_ + sizeof text_, qint64(value));
                length_ = std::size_t(end.ptr - text_);
                return;
            }
            const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
            if (std::size_t(text.size()) > sizeof text_) {
                set("null");  // not reached: the shortest form is at most 24 characters
                return;
            }
            std::memcpy(text_, text.constData(), std::size_t(text.size()));
            length_ = std::size_t(text.size());
        }

        void set(std::string_view text)
        {
            std::memcpy(text_, text.data(), text.size());
            length_ = text.size();
        }

        bool known_ = false;
        std::optional<double> value_;
        char text_[32] = {};
        std::size_t length_ = 0;
    };

    void append(std::string_view text)
    {
        std::memcpy(buffer_ + length_, text.data(), text.size());
        length_ += text.size();
    }

    void appendInteger(qint64 value)
    {
        const std::to_chars_result end = std::to_chars(buffer_ + length_, buffer_ + sizeof buffer_, value);
        length_ = std::size_t(end.ptr - buffer_);
    }

    DoubleText cpuTemperature_;
    DoubleText cpuUsage_;
    // Keys and punctuation take 190 characters, each integer at most 20 and
    // each double at most 32.
    char buffer_[512] = {};
    std::size_t length_ = 0;
};
