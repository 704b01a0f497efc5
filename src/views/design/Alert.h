#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// A small window-modal alert: a headline, a message and a row of buttons.
// Both texts are plain text, so a file name or a tool's output in the message
// is shown as written. It opens with open() (never exec()), and however it
// is closed (a button, Escape, the window's close) `finished` carries the
// index of the button pressed, or -1.
namespace Design {

class Alert : public QDialog {
    Q_OBJECT

public:
    enum class Role { normal, cancel, destructive, primary };
    struct Button {
        QString text;  // English; shown translated
        Role role = Role::normal;
    };

    // `title` is English and shown translated; `message` is shown as given.
    Alert(const QString& title, const QString& message, QList<Button> buttons, QWidget* parent);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QList<QPushButton*> buttons() const { return pushButtons_; }
    // The index of the button that closed the alert; -1 otherwise.
    int pressed() const { return pressed_; }

Q_SIGNALS:
    void buttonPressed(int index);

protected:
    void reject() override;

private:
    QLabel* title_;
    QLabel* message_;
    QList<QPushButton*> pushButtons_;
    int cancelIndex_ = -1;
    int pressed_ = -1;
};

// Keeps a page's one-button error alert in step with the error it shows:
// without an error an open alert closes; an open alert takes the new text;
// otherwise a new alert opens, `title` above the error, named `objectName`.
// When the person closes it, `dismissed` runs (not when the error went away
// by itself).
void showErrorAlert(QPointer<Alert>& alert, const std::optional<QString>& error, const QString& title,
                    const QString& objectName, QWidget* parent, std::function<void()> dismissed);

}  // namespace Design
