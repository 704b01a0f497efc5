/*
 * Builds a gallery page that shows the advisor controls in their different states, one section for
 * each kind of control. Every advisor state comes from an AdvisorFixture of its own, which is
 * brought there by lookUp(), startAsking() or fail() before a control is built over its advisor.
 * The sheet owns the fixtures as children and takes over the controls through its layouts, so all
 * of them live as long as the page. The callbacks are empty because the page is for looking at.
 */
#include "views/Components/AIAdviceChip.h"
#include "views/Components/AIAdviceReason.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/Components/AdvisorFixture.h"
#include "views/design/Components.h"
#include "views/gallery/Gallery.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Design;

namespace {

// Returned without a parent: the layout it is added to hands it to the sheet, which then owns it.
QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Design::font(11));
    return label;
}

std::unique_ptr<QWidget> advisorControlsSheet()
{
    auto sheet = std::make_unique<AmbientBackdrop>();
    // The advisors go before the controls that observe them.
    auto* pending = new AdvisorFixture(AIProviders::allCases(), sheet.get(), true);
    // The empty list has to be spelled out, since leaving the argument out means all tools.
    auto* none = new AdvisorFixture(QList<AIProvider>{}, sheet.get());
    auto* claude = new AdvisorFixture({AIProvider::claude}, sheet.get());
    auto* codex = new AdvisorFixture({AIProvider::codex}, sheet.get());
    auto* both = new AdvisorFixture(AIProviders::allCases(), sheet.get());
    auto* asking = new AdvisorFixture(AIProviders::allCases(), sheet.get());
    auto* failed = new AdvisorFixture(AIProviders::allCases(), sheet.get());
    // `pending` is left out on purpose. Its lookup is held until the fixture is destroyed, so
    // lookUp(), which loops until the lookup has ended, would not return.
    for (AdvisorFixture* fixture : {none, claude, codex, both, asking, failed})
        fixture->lookUp();
    // Nothing answers this request while the page exists, so the advisor stays in `asking` until
    // its fixture is destroyed.
    asking->startAsking(AIProvider::claude);
    // Long enough to wrap, and with a tag in it, so the page shows both the line break and the
    // plain text handling of the failure strip.
    failed->fail(QStringLiteral("error: the configuration file could not be read because it holds <markup> and a "
                                "very long explanation that wraps onto a second line of the strip"));

    auto* column = new QVBoxLayout(sheet.get());
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(16);

    column->addWidget(new SectionHeader(QStringLiteral("Ask AI")));
    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(28);
    buttons->setVerticalSpacing(6);
    const struct {
        const char* title;
        AdvisorFixture* fixture;
    } buttonCases[] = {
        {"Looking for tools (nothing)", pending}, {"No tool", none},   {"Claude only", claude},
        {"Codex only", codex},                    {"Both tools", both}, {"Asking", asking},
    };
    // Counts the columns and ends one past the last: six cases fill columns 0 to 5, and the
    // stretch set after the loop goes to the empty column 6. That column takes the spare width,
    // which keeps the others packed to the left.
    int index = 0;
    for (const auto& c : buttonCases) {
        buttons->addWidget(caption(QString::fromUtf8(c.title)), 0, index, Qt::AlignLeft);
        buttons->addWidget(new AskAIButton(AIAdvisorContext::cleanup, [] { return QList<AIAdvisorItem>(); },
                                           c.fixture->advisor()),
                           1, index, Qt::AlignLeft | Qt::AlignVCenter);
        ++index;
    }
    buttons->setColumnStretch(index, 1);
    column->addLayout(buttons);

    column->addWidget(new SectionHeader(QStringLiteral("Banner")));
    auto* failure = new AIAdvisorBanner(failed->advisor(), [] {});
    failure->setKeepCount(5);  // the failure wins
    column->addWidget(failure);
    // The advisor of `both` is idle after its lookup, so the count alone brings up the keep offer.
    auto* keep = new AIAdvisorBanner(both->advisor(), [] {});
    keep->setKeepCount(4);
    column->addWidget(keep);
    // A count of 1 gives the singular wording, and the busy flag shows the same offer with its
    // button disabled.
    auto* busy = new AIAdvisorBanner(claude->advisor(), [] {});
    busy->setKeepCount(1);
    busy->setBusy(true);
    column->addWidget(busy);

    column->addWidget(new SectionHeader(QStringLiteral("Chips")));
    auto* chips = new QGridLayout;
    chips->setHorizontalSpacing(12);
    chips->setVerticalSpacing(8);
    chips->addWidget(caption(QStringLiteral("Review pages")), 0, 0);
    chips->addWidget(caption(QStringLiteral("Malware page")), 1, 0);
    // Column 0 holds the captions, so the three verdicts take columns 1 to 3 and the stretch goes
    // to column 4.
    int verdictColumn = 1;
    for (const AIAdvice::Verdict verdict : {AIAdvice::Verdict::remove, AIAdvice::Verdict::keep, AIAdvice::Verdict::review}) {
        // The same verdict stands in both rows, one above the other, so a column shows what the
        // page changes: `remove` reads "AI: safe to remove" here and "AI: looks unwanted" below.
        chips->addWidget(new AIAdviceChip({verdict, {}}, AIAdvisorContext::cleanup), 0, verdictColumn);
        chips->addWidget(new AIAdviceChip({verdict, {}}, AIAdvisorContext::malware), 1, verdictColumn);
        ++verdictColumn;
    }
    chips->setColumnStretch(verdictColumn, 1);
    column->addLayout(chips);

    column->addWidget(new SectionHeader(QStringLiteral("Reasons")));
    // The first two reasons are short. The third runs past one line at the width set below and
    // holds a tag and an ampersand, which must appear as typed.
    const struct {
        AIAdvice::Verdict verdict;
        const char* reason;
    } reasonCases[] = {
        {AIAdvice::Verdict::remove, "Browser cache, rebuilt on the next visit."},
        {AIAdvice::Verdict::keep, "Holds the signing keys of your shipped builds."},
        {AIAdvice::Verdict::review,
         "A folder named like a cache but holding <documents> & exports that may be the only copy of the user's work, "
         "so it should be looked at before anything is removed from it."},
    };
    for (const auto& c : reasonCases) {
        auto* reason = new AIAdviceReason(AIAdvice{c.verdict, QString::fromUtf8(c.reason)});
        // Without a limit the reason could spread over the full width of the sheet, and the long
        // one might not need to wrap.
        reason->setMaximumWidth(360);
        column->addWidget(reason);
    }
    // Takes the height left over, so the sections stay together at the top.
    column->addStretch();
    return sheet;
}

}  // namespace

// Passes the function itself, not a finished sheet. It can live in the unnamed namespace because
// it is used only here.
SORVANE_GALLERY_PAGE(QStringLiteral("advisor-controls"), advisorControlsSheet);
