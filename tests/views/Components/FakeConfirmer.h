#pragma once

#include "views/Components/Confirmer.h"

#include <QList>

#include <functional>

// Holds each question until the test answers it, and remembers what it was
// asked.
class FakeConfirmer : public Confirmer {
public:
    void ask(QWidget*, const Question& question, std::function<void(bool)> answer) override
    {
        ++asked;
        last = question;
        questions.append(question);
        pending = std::move(answer);
    }
    void answer(bool confirmed)
    {
        auto done = std::move(pending);
        pending = nullptr;
        if (done)
            done(confirmed);
    }

    int asked = 0;
    Question last;
    QList<Question> questions;
    std::function<void(bool)> pending;
};
