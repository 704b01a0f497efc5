#pragma once

#include <QString>

// Errors of the Homebrew updates service; the supervised process runner raises
// only timedOut and outputLimitExceeded.
class ApplicationUpdaterError {
public:
    enum class Kind {
        invalidCaskIdentifier,
        commandFailed,
        homebrewNotInstalled,
        invalidResponse,
        noSelection,
        timedOut,
        outputLimitExceeded,
    };

    static ApplicationUpdaterError invalidCaskIdentifier(QString identifier)
    {
        return {Kind::invalidCaskIdentifier, std::move(identifier)};
    }
    static ApplicationUpdaterError commandFailed(QString message)
    {
        return {Kind::commandFailed, std::move(message)};
    }
    static ApplicationUpdaterError homebrewNotInstalled() { return {Kind::homebrewNotInstalled, {}}; }
    static ApplicationUpdaterError invalidResponse() { return {Kind::invalidResponse, {}}; }
    static ApplicationUpdaterError noSelection() { return {Kind::noSelection, {}}; }
    static ApplicationUpdaterError timedOut() { return {Kind::timedOut, {}}; }
    static ApplicationUpdaterError outputLimitExceeded() { return {Kind::outputLimitExceeded, {}}; }

    Kind kind() const { return kind_; }
    // The identifier or message of the two cases that carry one.
    const QString& payload() const { return payload_; }

    // User-readable text in the interface language.
    QString description() const;

    friend bool operator==(const ApplicationUpdaterError&, const ApplicationUpdaterError&) = default;

private:
    ApplicationUpdaterError(Kind kind, QString payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    QString payload_;
};
