/*
 * Builds an alert from a question and embeds it in a parent widget, so that grabbing the parent
 * includes it.
 */
#include "views/gallery/Gallery.h"

#include "views/design/Alert.h"

namespace Gallery {

Design::Alert* questionAlert(const Confirmer::Question& question, QWidget* parent)
{
    using Role = Design::Alert::Role;
    auto* alert = new Design::Alert(question.title, question.message,
                                    {{question.confirm, question.destructive ? Role::destructive : Role::primary},
                                     {question.cancel, Role::cancel}},
                                    parent);
    // Plain widget flags keep the alert from becoming a separate window. Changing flags hides a
    // widget, so show() has to come afterwards.
    alert->setWindowFlags(Qt::Widget);
    alert->setAutoFillBackground(true);
    alert->adjustSize();
    alert->show();
    return alert;
}

}  // namespace Gallery
