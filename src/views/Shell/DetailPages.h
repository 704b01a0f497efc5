#pragma once

#include "models/AppSection.h"

#include <QString>

#include <functional>
#include <optional>

class AIAdvisor;
class AppState;
class PermissionCoordinator;
class QWidget;

// The page the main window shows for a destination, made afresh each time it
// is selected (the old page and everything it held are discarded).
namespace DetailPages {

// Moves the main window to another destination (the Overview's shortcuts).
using Navigate = std::function<void(const AppSection&)>;

// The destination's name as the sidebar shows it (English).
QString title(const AppSection& section);
// The destination's symbol.
QString icon(const AppSection& section);

// A new page for `section`; for no selection the program's placeholder.
// `permission` is the access request flow of the window that shows the page;
// `advisor` is the AI advisor of the review pages (the shared one when null).
QWidget* make(const std::optional<AppSection>& section, AppState& state, PermissionCoordinator& permission,
              const Navigate& navigate, QWidget* parent, AIAdvisor* advisor = nullptr);

}  // namespace DetailPages
