#include "views/design/Alert.h"

#include "logic/utilities/AppIdentity.h"
#include "models/Localizable.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Design {

namespace {

Button::Style styleOf(Alert::Role role)
{
    switch (role) {
    case Alert::Role::primary:
        return Button::Style::prominent;
    case Alert::Role::destructive:
        return Button::Style::destructive;
    case Alert::Role::normal:
    case Alert::Role::cancel:
        break;
    }
    return Button::Style::bordered;
}

}  // namespace

Alert::Alert(const QString& title, const QString& message, QList<Button> buttons, QWidget* parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    // The heading is the alert's first line; a title bar would only repeat
    // it, cut to its width. The window carries the program's name.
    setWindowTitle(AppIdentity::name());
    setMinimumWidth(320);

    auto* column = Design::column(8, this, {20, 18, 20, 16});

    title_ = new QLabel(Localizable::tr(title.toUtf8().constData()), this);
    title_->setObjectName(QStringLiteral("alert.title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Design::font(13, QFont::DemiBold));
    title_->setWordWrap(true);
    column->addWidget(title_);

    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("alert.message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setMaximumWidth(420);
    message_->setVisible(!message.isEmpty());
    column->addWidget(message_);

    // A removal is never what Return does: where a destructive button is
    // offered, the cancelling one is the default and has the focus.
    const bool destructive = std::any_of(buttons.begin(), buttons.end(),
                                         [](const Button& button) { return button.role == Role::destructive; });
    auto* row = Design::row(8);
    row->addStretch(1);
    for (int index = 0; index < buttons.size(); ++index) {
        const Button& button = buttons.at(index);
        auto* push = new Design::Button(Localizable::tr(button.text.toUtf8().constData()), {.style = styleOf(button.role)},
                                        this);
        push->setAutoDefault(false);
        const bool isDefault = destructive ? button.role == Role::cancel
                                           : button.role == Role::primary || buttons.size() == 1;
        push->setDefault(isDefault);
        if (button.role == Role::cancel)
            cancelIndex_ = index;
        connect(push, &QPushButton::clicked, this, [this, index] {
            pressed_ = index;
            Q_EMIT buttonPressed(index);
            done(index == cancelIndex_ ? QDialog::Rejected : QDialog::Accepted);
        });
        row->addWidget(push);
        pushButtons_ << push;
    }
    column->addSpacing(6);
    column->addLayout(row);
    // The cancelling button comes first in the Tab order, so it is the one
    // that has the focus (and shows it) when the alert opens.
    if (destructive && cancelIndex_ >= 0)
        for (int index = int(pushButtons_.size()) - 1; index >= 0; --index)
            if (index != cancelIndex_)
                QWidget::setTabOrder(pushButtons_.at(cancelIndex_), pushButtons_.at(index));
}

void Alert::reject()
{
    // Escape or the window's close: the cancel button's answer when there
    // is one.
    if (pressed_ < 0 && cancelIndex_ >= 0) {
        pressed_ = cancelIndex_;
        Q_EMIT buttonPressed(cancelIndex_);
    }
    QDialog::reject();
}

void showErrorAlert(QPointer<Alert>& alert, const std::optional<QString>& error, const QString& title,
                    const QString& objectName, QWidget* parent, std::function<void()> dismissed)
{
    if (!error) {
        if (alert) {
            Alert* open = alert;
            alert = nullptr;
            open->close();
        }
        return;
    }
    if (alert) {
        alert->messageLabel()->setText(*error);
        return;
    }
    alert = new Alert(title, *error, {{QStringLiteral("OK"), Alert::Role::cancel}}, parent);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The page owns `alert` and is the connection's context, so the pointer
    // is looked at only while the page lives.
    QObject::connect(alert, &QDialog::finished, parent,
                     [&alert, shown = alert.data(), dismissed = std::move(dismissed)] {
                         if (alert != shown)
                             return;
                         alert = nullptr;
                         dismissed();
                     });
    alert->open();
}

}  // namespace Design
