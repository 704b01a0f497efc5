/*
 * Builds the shared pieces of the settings tabs and ties switches and steppers to stored
 * preferences. A form is created, given sections whose returned layouts take the rows, and
 * finished last. The stepper holds the number itself: a press changes it, redraws the label and
 * buttons and then emits a signal, and the preference helpers store the new value from that
 * signal.
 */
#include "views/Settings/SettingsForm.h"

#include "models/Localizable.h"
#include "platform/Preferences.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/SlimScrollBars.h"
#include "views/design/Toggles.h"
#include "views/design/Tokens.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsForm {

SecondaryLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new SecondaryLabel(text, parent);
    label->setFont(Design::font(11));
    label->setWordWrap(true);
    return label;
}

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

// Four ellipses wide is the least a layout may squeeze the line to, whatever the text's length, so
// a long path does not force the tab wider.
QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 4, metrics.height()};
}

// The cut is worked out from the width at each paint, so a resize needs no stored state.
void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

Design::Divider* divider(QWidget* parent)
{
    auto* line = new Design::Divider(0, parent);
    line->setTone(Design::TextTone::secondary(), 0.25);
    return line;
}

Form::Form(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    Design::useSlimScrollBars(*scroll);
    auto* content = new QWidget;
    column_ = Design::column(8, content, {4, 4, 4, 12});
    scroll->setWidget(content);
    // The backdrop shows through (setWidget turns filling on).
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

Form* Form::filling(QWidget* tab)
{
    auto* form = new Form;
    Design::column(0, tab)->addWidget(form);
    return form;
}

QVBoxLayout* Form::addSection(const QString& title)
{
    // The extra gap separates a section from the one before it; the first has nothing above it and
    // gets none.
    if (column_->count() > 0)
        column_->addSpacing(10);
    if (!title.isEmpty())
        column_->addWidget(new Design::SectionHeader(title));
    auto* card = new Design::CardSurface({.padding = 14, .elevation = Design::CardElevation::flat, .cornerRadius = 10});
    card->contentLayout()->setSpacing(10);
    column_->addWidget(card);
    return card->contentLayout();
}

// Call it after the last addSection: the stretch takes the spare height below the cards, and a
// section added later would land under it.
void Form::finish()
{
    column_->addStretch(1);
}

// Shows the minimum until setValue runs. Only the pointer `format` is kept, so the text must
// outlive the stepper, as a string literal does.
Stepper::Stepper(const char* format, Bounds bounds, QWidget* parent)
    : QWidget(parent), format_(format), bounds_(bounds), value_(bounds.minimum)
{
    auto* row = Design::row(6, this);
    label_ = new QLabel;
    label_->setTextFormat(Qt::PlainText);
    row->addWidget(label_);
    row->addStretch(1);
    minus_ = new Design::Button(QStringLiteral("−"), {.size = Design::Button::Size::small});
    minus_->setAccessibleName(Localizable::tr("Decrement"));
    plus_ = new Design::Button(QStringLiteral("+"), {.size = Design::Button::Size::small});
    plus_->setAccessibleName(Localizable::tr("Increment"));
    for (QAbstractButton* button : {minus_, plus_}) {
        button->setFixedSize(28, 24);
        row->addWidget(button);
    }
    connect(minus_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { step(1); });
    redraw();
}

void Stepper::setValue(qint64 value)
{
    value_ = value;
    redraw();
}

QString Stepper::labelText() const
{
    return label_->text();
}

// With bounds {10, 1000, 10}, plus at 995 gives 1005, clamped to 1000, while a stored 5 goes to 10
// and not to 15. The value is replaced before the signal, so listeners that call value() read the
// new one.
void Stepper::step(int direction)
{
    // A value outside the bounds goes to the nearer bound.
    const bool outside = value_ < bounds_.minimum || value_ > bounds_.maximum;
    const qint64 next = std::clamp(outside ? value_ : value_ + direction * bounds_.step, bounds_.minimum,
                                   bounds_.maximum);
    if (next == value_)
        return;
    value_ = next;
    redraw();
    Q_EMIT valueChanged(value_);
}

// The format is translated before the number goes in, because the lookup text contains "%lld"
// itself. A value above the maximum leaves only minus enabled, one below the minimum only plus.
void Stepper::redraw()
{
    label_->setText(Localizable::tr(format_).replace(QStringLiteral("%lld"), QString::number(value_)));
    minus_->setEnabled(value_ > bounds_.minimum);
    plus_->setEnabled(value_ < bounds_.maximum);
}

// The stored value is set before connecting, so loading writes nothing back. The lambda keeps a
// reference to `preferences`, which must outlive the switch.
Design::Switch* preferenceSwitch(const char* text, const QString& key, bool fallback, Preferences& preferences)
{
    auto* control = new Design::Switch(Localizable::tr(text));
    control->setObjectName(key);
    control->setChecked(preferences.boolValue(key, fallback));
    QObject::connect(control, &QAbstractButton::toggled, control,
                     [&preferences, key](bool on) { preferences.setBool(key, on); });
    return control;
}

// The stored number is not loaded here: the stepper shows its minimum until the caller passes the
// number to setValue.
Stepper* preferenceStepper(const char* format, Stepper::Bounds bounds, const QString& key, Preferences& preferences)
{
    auto* stepper = new Stepper(format, bounds);
    stepper->setObjectName(key);
    QObject::connect(stepper, &Stepper::valueChanged, stepper,
                     [&preferences, key](qint64 value) { preferences.setInteger(key, value); });
    return stepper;
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A row may be cleared from inside its own button's signal.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        else if (QLayout* inner = item->layout())
            clear(inner);
        // For a nested layout the item is the layout itself, so this deletes it once emptied; for
        // a widget it deletes only the wrapper.
        delete item;
    }
}

}  // namespace SettingsForm
