#pragma once

#include "models/AppleFeature.h"

#include <QList>

// The guide to ten optional features of the operating system: the texts for
// the running major version (below 26, 26, 27 and later), where each control
// is and the help article about it. Built afresh on every call; reads
// nothing but the program's display name (AppIdentity::name()).
namespace AppleFeatureCatalog {

// The support site of the system's maker, host of every guide.
inline constexpr const char* guideHost = "https://support.apple.com";

// The ten features, "extensions" fifth. Only the major version counts.
QList<AppleFeature> features(const OperatingSystemVersion& version);

// The features whose title, summary and steps (joined by single spaces)
// contain `search` without regard to case; all of them for an empty search.
// The text is taken as typed, not trimmed. Order is kept.
QList<AppleFeature> matching(const QList<AppleFeature>& features, const QString& search);

}  // namespace AppleFeatureCatalog
