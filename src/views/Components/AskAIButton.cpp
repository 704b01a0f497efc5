/*
 * Offers to ask an AI tool about a page's items, and shows one of several faces depending on what
 * the advisor is doing and which tools it has found. refresh picks the face from the advisor's
 * state and shows the matching child widget. Both the single button and the menu entries lead to
 * tap, which asks at once if the tool already has consent and otherwise puts a question first. The
 * items are fetched through a callback at the moment of asking, so the request carries the list as
 * it is then.
 */
#include "views/Components/AskAIButton.h"

#include "platform/SystemWords.h"
#include "views/design/ActivitySpinner.h"

#include "models/Localizable.h"
#include "views/Components/Confirmer.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QVariantAnimation>
#include <QPushButton>

using namespace Design;

namespace {

QString askTitle(AIProvider provider)
{
    return Localizable::tr("Ask %1").arg(AIProviders::displayName(provider));
}

}  // namespace

// A running request wins over any number of tools. With an empty list the flag decides: before the
// search has finished the face is lookingForTools, and afterwards it is noTool.
AskAIButtonFace askAIButtonFace(const AIAdvisor::State& state, const QList<AIProvider>& providers,
                                bool hasLookedForProviders)
{
    if (state.kind == AIAdvisor::State::Kind::asking)
        return AskAIButtonFace::asking;
    if (providers.size() == 1)
        return AskAIButtonFace::oneTool;
    if (providers.size() > 1)
        return AskAIButtonFace::toolMenu;
    return hasLookedForProviders ? AskAIButtonFace::noTool : AskAIButtonFace::lookingForTools;
}

AskAIButton::AskAIButton(AIAdvisorContext context, Items items, AIAdvisor& advisor, Confirmer* confirmer,
                         QWidget* parent)
    : QWidget(parent), context_(context), items_(std::move(items)), advisor_(advisor),
      confirmer_(confirmer ? *confirmer : Confirmer::standard())
{
    auto* layout = Design::row(0, this);

    progress_ = new QWidget(this);
    auto* progressLayout = Design::row(6, progress_);
    auto* spinner = new Design::ActivitySpinner(progress_);
    progressLabel_ = new QLabel(Localizable::tr("Asking AI\u2026"), progress_);
    progressLabel_->setTextFormat(Qt::PlainText);
    progressLabel_->setFont(Design::font(12));
    progressLayout->addWidget(spinner, 0, Qt::AlignVCenter);
    progressLayout->addWidget(progressLabel_, 0, Qt::AlignVCenter);
    layout->addWidget(progress_);

    button_ = new Design::Button(QString(), {.symbol = QStringLiteral("sparkles")}, this);
    button_->setToolTip(SystemWords::tr("Ask the AI tool installed on this Mac which of these items are safe to remove."));
    // The provider is read at the press rather than captured, since the advisor's list can change
    // after this connection is made. The size test also guards constFirst, which needs a list that
    // is not empty.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (advisor_.providers().size() == 1)
            tap(advisor_.providers().constFirst());
    });
    layout->addWidget(button_);

    menuButton_ = new Design::Button(Localizable::tr("Ask AI"), {.symbol = QStringLiteral("sparkles")}, this);
    menuButton_->setToolTip(SystemWords::tr("Ask an AI tool installed on this Mac which of these items are safe to remove."));
    menu_ = new QMenu(menuButton_);
    menuButton_->setMenu(menu_);
    layout->addWidget(menuButton_);

    // Stands in while the tools are looked for, so this face has a visible child too, one pixel in
    // size.
    placeholder_ = new QWidget(this);
    placeholder_->setFixedSize(1, 1);
    layout->addWidget(placeholder_);

    unavailable_ = new QWidget(this);
    auto* unavailableLayout = Design::row(4, unavailable_);
    unavailableIcon_ = new QLabel(unavailable_);
    unavailableText_ = new QLabel(Localizable::tr("Ask AI"), unavailable_);
    unavailableText_->setTextFormat(Qt::PlainText);
    unavailableLayout->addWidget(unavailableIcon_);
    unavailableLayout->addWidget(unavailableText_);
    unavailable_->setToolTip(Localizable::tr(
        "Install and sign in to the Claude or Codex command-line tool to get advice on what is safe to remove."));
    layout->addWidget(unavailable_);

    connect(&advisor_, &AIAdvisor::changed, this, [this](AIAdvisor::Field field) {
        // The face depends on the state, the providers and whether they were looked for, none of
        // which is the advice, so changes of advice are skipped.
        if (field != AIAdvisor::Field::advice)
            refresh();
    });
    // Comes last, because refresh and paintIcons use the child widgets created above.
    refresh();
}

void AskAIButton::tap(AIProvider provider)
{
    if (advisor_.hasConsent(provider)) {
        advisor_.ask(provider, items_(), context_);
        return;
    }
    // One question at a time, whichever tool it is about: a tap on a second tool without consent
    // is dropped while the first question is open.
    if (consentProvider_)
        return;  // the question is already open
    // Set before the question is put, so that an answer arriving within the call still clears it.
    consentProvider_ = provider;
    const QString name = AIProviders::displayName(provider);
    const Confirmer::Question question{
        Localizable::tr("Send this list to %1?").arg(name),
        SystemWords::tr("The names, locations, sizes and dates of the largest %1 items in this list will be sent to "
                        "%2 through the %3 tool installed on this Mac. File contents are not sent. The answer is "
                        "advice only: nothing is selected or removed for you.")
            .arg(QString::number(AIAdvisorService::maximumItems), AIProviders::serviceName(provider), name),
        Localizable::tr("Send and ask"),
        Localizable::tr("Cancel"),
    };
    // The answer may come after this widget has been destroyed. The guarded pointer is then null
    // and the handler leaves without touching any member.
    QPointer<AskAIButton> self(this);
    confirmer_.ask(this, question, [self, provider](bool confirmed) {
        if (!self)
            return;
        // Cleared for either answer; otherwise a cancelled question would block the next tap.
        self->consentProvider_.reset();
        if (!confirmed)
            return;
        // Consent is recorded before asking, so the next tap for this tool takes the short path at
        // the top.
        self->advisor_.giveConsent(provider);
        self->advisor_.ask(provider, self->items_(), self->context_);
    });
}

void AskAIButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The search starts when the widget is shown, not when it is built, and is not requested again
    // once the advisor reports it has looked.
    if (!advisor_.hasLookedForProviders())
        advisor_.lookForProviders();
}

void AskAIButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
}

void AskAIButton::refresh()
{
    face_ = askAIButtonFace(advisor_.state(), advisor_.providers(), advisor_.hasLookedForProviders());
    const QList<AIProvider>& providers = advisor_.providers();
    // The face oneTool is returned only for a list of exactly one, so the first entry exists.
    if (face_ == AskAIButtonFace::oneTool)
        button_->setText(askTitle(providers.constFirst()));
    if (face_ == AskAIButtonFace::toolMenu) {
        // Emptied first, or each refresh would add the same entries again.
        menu_->clear();
        for (const AIProvider provider : providers)
            menu_->addAction(askTitle(provider), this, [this, provider] { tap(provider); });
    }
    // Each line tests a different face, so one child is visible at a time.
    progress_->setVisible(face_ == AskAIButtonFace::asking);
    button_->setVisible(face_ == AskAIButtonFace::oneTool);
    menuButton_->setVisible(face_ == AskAIButtonFace::toolMenu);
    placeholder_->setVisible(face_ == AskAIButtonFace::lookingForTools);
    unavailable_->setVisible(face_ == AskAIButtonFace::noTool);
    paintIcons();
}

// Sets the colours that are fixed when assigned: the pixmap's and those of the two labels. It has
// to run again after a palette change. Setting a child's palette notifies that child, not this
// widget, so changeEvent is not triggered in a loop.
void AskAIButton::paintIcons()
{
    const Appearance appearance = appearanceOf(palette());
    const qreal ratio = devicePixelRatioF();
    const QColor tertiary = withAlpha(primaryText(appearance), 0.4);
    unavailableIcon_->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), 14, tertiary, ratio));
    QPalette textPalette = unavailableText_->palette();
    textPalette.setColor(QPalette::WindowText, tertiary);
    unavailableText_->setPalette(textPalette);
    QPalette progressPalette = progressLabel_->palette();
    progressPalette.setColor(QPalette::WindowText, secondaryText(appearance));
    progressLabel_->setPalette(progressPalette);
}
