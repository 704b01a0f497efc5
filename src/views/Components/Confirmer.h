#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the user to confirm something, without blocking: the question (a
// `Design::Alert` by default) opens window-modal over `parent` (with
// `open()`, never `exec()`) and `answer` is called once, with true for the
// confirming button and false for any other way of closing it. Tests inject
// their own and answer when they choose.
class Confirmer {
public:
    struct Question {
        QString title;
        QString message;  // plain text
        QString confirm;  // the confirming button
        QString cancel;   // the cancelling button
        bool destructive = false;  // the confirming button removes something
    };

    virtual ~Confirmer() = default;
    virtual void ask(QWidget* parent, const Question& question, std::function<void(bool)> answer) = 0;

    // A `Design::Alert`.
    static Confirmer& standard();
};
