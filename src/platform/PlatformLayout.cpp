#include "platform/PlatformLayout.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

namespace PlatformLayout {

namespace {

// -1: no override; otherwise the Kind's value.
std::atomic<int> g_override{-1};

Kind environmentKind()
{
    static const Kind kind =
        fromEnvironment(qgetenv("SORVANE_SYSTEM_ROOT"), qgetenv("SORVANE_LAYOUT"));
    return kind;
}

}  // namespace

Kind fromEnvironment(const QByteArray& systemRoot, const QByteArray& layout)
{
    const QByteArray named = layout.trimmed().toLower();
    if (named == "desktop")
        return Kind::desktop;
    if (named == "macos")
        return Kind::macOS;
    // The system root is taken only when it is an absolute path (as
    // SystemRoot reads it).
    return systemRoot.startsWith('/') ? Kind::macOS : Kind::desktop;
}

Kind current()
{
    const int replaced = g_override.load(std::memory_order_acquire);
    return replaced < 0 ? environmentKind() : Kind(replaced);
}

std::optional<Kind> setOverride(std::optional<Kind> kind)
{
    const int previous = g_override.exchange(kind ? int(*kind) : -1, std::memory_order_acq_rel);
    if (previous < 0)
        return std::nullopt;
    return Kind(previous);
}

}  // namespace PlatformLayout
