#pragma once

#include <QString>

// The phase of scanning and cleaning that the interface shows.
class ScanState {
public:
    enum class Kind { scanning, cleaning, idle, completed, cleaned };

    static ScanState scanning(double progress, QString currentCategory)
    {
        return ScanState(Kind::scanning, progress, std::move(currentCategory));
    }
    static ScanState cleaning(double progress) { return ScanState(Kind::cleaning, progress, {}); }
    static ScanState idle() { return ScanState(Kind::idle, 0, {}); }
    static ScanState completed() { return ScanState(Kind::completed, 0, {}); }
    static ScanState cleaned() { return ScanState(Kind::cleaned, 0, {}); }

    ScanState() = default;  // idle

    Kind kind() const { return kind_; }
    // Fraction done; meaningful for scanning and cleaning.
    double progress() const { return progress_; }
    // Display name of the category being scanned; meaningful for scanning.
    const QString& currentCategory() const { return currentCategory_; }

    bool isScanning() const { return kind_ == Kind::scanning; }
    bool isCleaning() const { return kind_ == Kind::cleaning; }

    // Same case and equal payloads; a NaN progress never compares equal.
    friend bool operator==(const ScanState& a, const ScanState& b)
    {
        if (a.kind_ != b.kind_)
            return false;
        switch (a.kind_) {
        case Kind::scanning:
            return a.progress_ == b.progress_ && a.currentCategory_ == b.currentCategory_;
        case Kind::cleaning:
            return a.progress_ == b.progress_;
        default:
            return true;
        }
    }

private:
    ScanState(Kind kind, double progress, QString category)
        : kind_(kind), progress_(progress), currentCategory_(std::move(category))
    {
    }

    Kind kind_ = Kind::idle;
    double progress_ = 0;
    QString currentCategory_;
};
