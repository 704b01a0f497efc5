/*
 * Puts a question to the user in a window-modal alert and passes the answer on through a callback,
 * from one instance made at the first call and shared from then on.
 */
#include "views/Components/Confirmer.h"

#include "views/design/Alert.h"


namespace {

class AlertConfirmer final : public Confirmer {
public:
    void ask(QWidget* parent, const Question& question, std::function<void(bool)> answer) override
    {
        using Design::Alert;
        // The confirming button first, then the cancelling one.
        auto* alert = new Alert(question.title, question.message,
                                {{question.confirm, question.destructive ? Alert::Role::destructive : Alert::Role::primary}, {question.cancel, Alert::Role::cancel}},
                                parent ? parent->window() : nullptr);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // True only when pressed() is 0, the place of the confirming button in the list above, so
        // the order of the two buttons must stay.
        QObject::connect(alert, &QDialog::finished, alert,
                         [alert, answer = std::move(answer)] { answer(alert->pressed() == 0); });
        alert->open();
    }
};

}  // namespace

Confirmer& Confirmer::standard()
{
    static AlertConfirmer confirmer;
    return confirmer;
}
