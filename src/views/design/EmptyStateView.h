#pragma once

#include "views/design/Tokens.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// What a page shows when it has nothing to list: a symbol in a tinted circle
// that pops in and then floats, a title, a description and, when both an
// action and its label are given, a button. It takes all the space offered
// and centres its content.
namespace Design {

// The icon's scale: 1 once popped or under Reduce Motion, else 0.8.
double emptyStateIconScale(bool popped, bool reduceMotion);
// The icon's vertical offset: 0 under Reduce Motion, -5 (up) while
// floating, +5 (down) otherwise.
double emptyStateIconOffset(bool floating, bool reduceMotion);
// The offset `seconds` into the float: 2.4 s ease-in-out from +5 to -5 and
// back, a cycle every 4.8 s.
double emptyStateFloatOffset(double seconds);

inline constexpr double emptyStateDescriptionWidth = 300;
inline constexpr double emptyStateRevealDelay = 0.08;

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;        // English text; translated when shown
        QString systemImage;  // symbol in the circle
        QString description;  // English text; translated when shown
        std::function<void()> action = {};
        std::optional<QString> actionLabel = std::nullopt;
        std::optional<AdaptiveColor> tint = std::nullopt;
    };
    explicit EmptyStateView(Content content, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    // None when the action or its label is missing.
    QPushButton* button() const { return button_; }
    QWidget* icon() const { return icon_; }

private:
    Content content_;
    QWidget* icon_;
    QLabel* title_;
    QLabel* description_;
    QPushButton* button_ = nullptr;
};

}  // namespace Design
