#pragma once

#include "views/design/ToneLabel.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QWidget>

class Preferences;
class QAbstractButton;
class QVBoxLayout;

namespace Design {
class Divider;
class Switch;
}  // namespace Design

// The pieces the settings tabs are built from: a grouped form of titled card
// sections, secondary and caption texts, a middle-elided path line and the
// stepper. Texts from outside (paths) are plain text.
namespace SettingsForm {

// A label in the secondary text colour of the appearance in force.
class SecondaryLabel : public Design::ToneLabel {
    Q_OBJECT
public:
    explicit SecondaryLabel(const QString& text = {}, QWidget* parent = nullptr)
        : ToneLabel(text, Design::TextTone::secondary(), parent)
    {
    }
};

// The caption font (11 points) in the secondary colour, wrapping.
SecondaryLabel* caption(const QString& text, QWidget* parent = nullptr);

// One line of plain text cut in the middle when it does not fit; the whole
// text is in text() and the tooltip is given separately.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A thin horizontal rule in the secondary colour.
Design::Divider* divider(QWidget* parent = nullptr);

// A scrolling grouped form: sections stacked in a column.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    // A form that fills `tab` whole.
    static Form* filling(QWidget* tab);

    // Adds a section with a plain header (none for an empty title) and a
    // card; rows go into the returned layout.
    QVBoxLayout* addSection(const QString& title);
    // Ends the column (a stretch after the last section).
    void finish();

private:
    QVBoxLayout* column_;
};

// A number with a minus and a plus button, moved by `step` within [minimum,
// maximum]. The label is `format` with "%lld" filled with the value. Only a
// press announces a change: setValue (used when loading) is silent.
class Stepper : public QWidget {
    Q_OBJECT
public:
    struct Bounds {
        qint64 minimum;
        qint64 maximum;
        qint64 step;
    };

    Stepper(const char* format, Bounds bounds, QWidget* parent = nullptr);

    qint64 value() const { return value_; }
    // Shows `value` without announcing it, also one outside the bounds (a
    // stored value that is in force); a press then brings it within them.
    void setValue(qint64 value);
    QString labelText() const;
    QAbstractButton* decrementButton() const { return minus_; }
    QAbstractButton* incrementButton() const { return plus_; }

Q_SIGNALS:
    void valueChanged(qint64 value);

private:
    void step(int direction);
    void redraw();

    const char* format_;
    Bounds bounds_;
    qint64 value_ = 0;
    QLabel* label_;
    QAbstractButton* minus_;
    QAbstractButton* plus_;
};

// A switch showing the Boolean preference `key` (`fallback` when it is not
// stored) and storing every flip; `key` is also its object name.
Design::Switch* preferenceSwitch(const char* text, const QString& key, bool fallback, Preferences& preferences);
// A stepper storing every press under the whole-number preference `key`, also
// its object name.
Stepper* preferenceStepper(const char* format, Stepper::Bounds bounds, const QString& key, Preferences& preferences);

// Empties a layout: its widgets leave their parent at once and are deleted
// on a later turn of the event loop; nested layouts are emptied and deleted.
void clear(QLayout* layout);

}  // namespace SettingsForm
