#include "views/Components/Confirmer.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

class MessageBoxConfirmer final : public Confirmer {
public:
    void ask(QWidget* parent, const Question& question, std::function<void(bool)> answer) override
    {
        auto* box = new QMessageBox(parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        box->setIcon(QMessageBox::Question);
        box->setTextFormat(Qt::PlainText);
        box->setText(question.title);
        box->setInformativeText(question.message);
        QPushButton* confirm = box->addButton(question.confirm, QMessageBox::AcceptRole);
        box->addButton(question.cancel, QMessageBox::RejectRole);
        box->setDefaultButton(confirm);
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, confirm, answer = std::move(answer)](int) { answer(box->clickedButton() == confirm); });
        box->open();
    }
};

}  // namespace

Confirmer& Confirmer::standard()
{
    static MessageBoxConfirmer confirmer;
    return confirmer;
}
