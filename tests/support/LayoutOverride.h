#pragma once

#include "platform/PlatformLayout.h"

// Runs the enclosing scope in the given layout, then restores the one before.
class LayoutOverride {
public:
    explicit LayoutOverride(PlatformLayout::Kind kind) : previous_(PlatformLayout::setOverride(kind)) {}
    ~LayoutOverride() { PlatformLayout::setOverride(previous_); }
    LayoutOverride(const LayoutOverride&) = delete;
    LayoutOverride& operator=(const LayoutOverride&) = delete;

private:
    std::optional<PlatformLayout::Kind> previous_;
};
