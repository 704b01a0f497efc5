#pragma once

#include "models/CategoryResult.h"
#include "viewmodels/AppState.h"
#include "views/Dashboard/DashboardPresenter.h"
#include "views/design/Divider.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"
#include "views/design/Tokens.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class ScanProgressTicker;

// The small pieces the Overview page is assembled from. Colours come from the
// design tokens and are resolved when drawn; outside text is plain text.
namespace Dashboard {

// Labels, symbols and hairlines are the design system's.
using Tone = Design::TextTone;
using Design::Divider;
using Design::SymbolView;
using Design::ToneLabel;

// The heading above a group of cards: the title and, when given, a detail
// on the trailing side.
class SectionHeading : public QWidget {
    Q_OBJECT
public:
    SectionHeading(const QString& title, const std::optional<QString>& detail, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }  // null without a detail

private:
    QLabel* title_;
    QLabel* detail_ = nullptr;
};

// A linear bar of a fraction 0…1 in the accent, named "progress" for
// assistive tools.
Design::CapsuleBar* linearProgress(QWidget* parent);

// A button without chrome whose content is a layout of child widgets; the
// whole rectangle is the hit area. While hovered it may draw a light fill.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(bool hoverFill, QWidget* parent = nullptr);

    QHBoxLayout* row() const { return row_; }
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Children added to the row are drawn but never take the pointer.
    void addToRow(QWidget* widget, int stretch = 0);

Q_SIGNALS:
    void hoverChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
    bool hoverFill_;
    bool hovering_ = false;
};

// The path the scanner is in: the only part of the page that listens to the
// ticker. A long path loses its middle.
class ScanPathTicker : public QWidget {
    Q_OBJECT
public:
    explicit ScanPathTicker(ScanProgressTicker& ticker, QWidget* parent = nullptr);

    // The whole text the row stands for (the path, or the waiting text).
    QString text() const { return text_; }
    // What fits, with the middle cut out when needed.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setPath(const QString& path);
    QString text_;
};

// One category of a scan: its checkbox, tile, name, selected count, size and
// the opener of its review page.
class CategoryResultRow : public QWidget {
    Q_OBJECT
public:
    CategoryResultRow(const CategoryResult& result, int selectedCount, SelectionBinding selection,
                      std::function<void()> open, QWidget* parent = nullptr);

    QAbstractButton* checkbox() const { return checkbox_; }
    QAbstractButton* opener() const { return opener_; }
    QString nameText() const;
    QString countText() const;
    QString sizeText() const;

private:
    QAbstractButton* checkbox_;
    PlainButton* opener_;
    QLabel* name_;
    QLabel* count_;
    QLabel* size_;
};

// A shortcut to another tool.
class ToolCard : public PlainButton {
    Q_OBJECT
public:
    ToolCard(const ToolShortcut& tool, std::function<void()> action, QWidget* parent = nullptr);

private:
    SymbolView* icon_;
};

// One entry of the disk legend: dot, label and figure. Hovering it names
// its segment; it dims while another segment is highlighted.
class LegendEntry : public QWidget {
    Q_OBJECT
public:
    LegendEntry(const Design::ChartSegment& segment, std::function<void(std::optional<QString>)> onHover,
                QWidget* parent = nullptr);

    QString id() const { return id_; }
    QString labelText() const;
    QString valueText() const;
    // Dims or restores the entry for the segment highlighted now.
    void follow(const std::optional<QString>& hovered);
    double targetOpacity() const { return target_; }

private:
    QString id_;
    QLabel* label_;
    QLabel* value_;
    std::function<void(std::optional<QString>)> onHover_;
    QGraphicsOpacityEffect* opacity_;
    double target_ = 1;
};

// The opacity of a legend entry while `hovered` is highlighted.
double legendOpacity(const std::optional<QString>& hovered, const QString& id);

}  // namespace Dashboard
