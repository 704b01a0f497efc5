#pragma once

#include "models/AIAdvice.h"
#include "views/design/Tokens.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace Design {
class AnimatedCheckbox;
class ToneLabel;
}  // namespace Design

// The pieces the Browser Privacy and System Privacy pages are built from:
// a section's header line, a ticked row and the scanning state. Texts from outside are plain text.
namespace PrivacyPageParts {

// A section's header line: a symbol in a tint, the name, the size at the
// end; below it, an optional note on why the section cannot be cleared.
class SectionLine : public QWidget {
    Q_OBJECT
public:
    SectionLine(const QString& symbol, Design::AdaptiveColor tint, const QString& title, const QString& sizeText,
                QWidget* parent = nullptr);

    QString title() const;
    QString sizeText() const;
    // Shows `note` under the line (plain text, with a warning sign).
    void setNote(const QString& note);
    // The note's label, or null.
    QLabel* noteLabel() const { return note_; }

private:
    QLabel* title_;
    QLabel* size_;
    QLabel* note_ = nullptr;
};

// One row: a check box in the row's tint, the kind's tile, the name, an
// optional explanation and warning, the advice's reason, then the advice's
// chip and the size. The whole row toggles the check box; the row is shaded
// while the pointer is over it.
class ItemRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString symbol;
        Design::AdaptiveColor tint;
        double tileSize = 24;
        double tileCorner = 7;
        QString name;     // shown as given
        QString detail;   // none when empty
        QString warning;  // none when empty
        QString sizeText;
        std::optional<AIAdvice> advice;
        AIAdvisorContext context = AIAdvisorContext::browserPrivacy;
    };

    ItemRow(Content content, bool checked, std::function<void(bool)> onToggle, QWidget* parent = nullptr);

    bool isChecked() const;
    // Shows `checked` without calling back.
    void setChecked(bool checked);
    void toggle();

    const Content& content() const { return content_; }
    Design::AnimatedCheckbox* checkbox() const { return checkbox_; }
    // The warning line, or null.
    QLabel* warningLabel() const { return warning_; }
    // The advice's chip, or null.
    QWidget* chip() const { return chip_; }
    bool isHovered() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Content content_;
    std::function<void(bool)> onToggle_;
    Design::AnimatedCheckbox* checkbox_;
    QLabel* warning_ = nullptr;
    QWidget* chip_ = nullptr;
    bool hovering_ = false;
};

// The spinner above a line of text, centred in the space it is given.
QWidget* scanningView(const char* text, QWidget* parent);

// "%@ clearable" with the bytes.
QString reclaimableText(qint64 bytes);
// "Clear Selected (%lld)".
QString clearSelectedLabel(qsizetype count);
// "Clear %lld item(s)?".
QString confirmationTitle(qsizetype count);

// The sum of the items' sizes.
template <typename Item>
qint64 totalSize(const QList<Item>& items)
{
    qint64 total = 0;
    for (const Item& item : items)
        total += item.size;
    return total;
}

// The listed items whose id is selected, in list order. Selected ids of
// items no longer listed count nowhere.
template <typename Item>
QList<Item> selectedItems(const QList<Item>& items, const QSet<QUuid>& selected)
{
    QList<Item> out;
    for (const Item& item : items) {
        if (selected.contains(item.id))
            out.append(item);
    }
    return out;
}

// The selected ids of listed items that the advisor marked keep.
template <typename Item>
QSet<QUuid> keepAdvisedSelection(const QList<Item>& items, const QSet<QUuid>& selected,
                                 const QHash<QUuid, AIAdvice>& advice)
{
    QSet<QUuid> keep;
    for (const Item& item : items) {
        if (!selected.contains(item.id))
            continue;
        const auto found = advice.constFind(item.id);
        if (found != advice.cend() && found->verdict == AIAdvice::Verdict::keep)
            keep.insert(item.id);
    }
    return keep;
}

}  // namespace PrivacyPageParts
