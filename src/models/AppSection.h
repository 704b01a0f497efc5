#pragma once

#include "models/CleaningCategory.h"

#include <QHash>

// A destination of the main window's sidebar. `cleaning` carries a category:
// Smart Scan is the Overview page, any other category that category's review
// page. Not persisted.
class AppSection {
public:
    // In declaration order.
    enum class Kind {
        apps,
        orphans,
        spaceExplorer,
        duplicates,
        similarPhotos,
        protection,
        performance,
        appleFeatures,
        appUpdates,
        settings,
        loginItems,
        privacy,
        malwareScan,
        devCleanup,
        hardware,
        maintenance,
        systemPrivacy,
        leftoversWatcher,
        cleaning,
    };

    // A plain destination; `cleaning` takes Smart Scan (the Overview).
    constexpr AppSection(Kind kind) : kind_(kind) {}  // NOLINT(google-explicit-constructor)
    static constexpr AppSection cleaning(CleaningCategory category) { return AppSection(Kind::cleaning, category); }
    static constexpr AppSection overview() { return cleaning(CleaningCategory::smartScan); }

    constexpr Kind kind() const { return kind_; }
    // The carried category of `cleaning`; none for the other kinds.
    constexpr std::optional<CleaningCategory> category() const
    {
        return kind_ == Kind::cleaning ? std::optional<CleaningCategory>(category_) : std::nullopt;
    }
    constexpr bool isOverview() const { return kind_ == Kind::cleaning && category_ == CleaningCategory::smartScan; }

    // Equal by kind and, for `cleaning`, by the carried category.
    friend constexpr bool operator==(const AppSection& a, const AppSection& b)
    {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::cleaning || a.category_ == b.category_);
    }

private:
    constexpr AppSection(Kind kind, CleaningCategory category) : kind_(kind), category_(category) {}

    Kind kind_;
    CleaningCategory category_ = CleaningCategory::smartScan;
};

inline size_t qHash(const AppSection& section, size_t seed = 0) noexcept
{
    const auto category = section.category();
    return qHashMulti(seed, static_cast<int>(section.kind()),
                      category ? CleaningCategories::rawValue(*category) : QString());
}
