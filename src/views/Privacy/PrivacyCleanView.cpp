/*
 * Adapts the generic privacy page to browser data: the constructor hands over the texts, the state
 * members to read and call, and the fields to watch. When the list is built, fillRows() turns the
 * items into one section per browser followed by its rows, and clearQuestion() words the question
 * asked before clearing. Grouping, colours and warnings come from the presenter, while ticks and
 * row bookkeeping stay in the base class.
 */
#include "views/Privacy/PrivacyCleanView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "views/Privacy/PrivacyCleanPresenter.h"

#include <algorithm>

namespace P = PrivacyCleanPresenter;
using PrivacyPageParts::ItemRow;
using PrivacyPageParts::SectionLine;

PrivacyCleanView::PrivacyCleanView(AppState& state, QWidget* parent) : PrivacyCleanView(state, Options{}, parent) {}

// QT_TRANSLATE_NOOP only marks a text for translation; the base class translates the title and
// subtitle when it builds its widgets. The name "browserPrivacy" is also the stem of object names
// such as "page.browserPrivacy" and "browserPrivacy.clear", so changing it renames those too.
PrivacyCleanView::PrivacyCleanView(AppState& state, Options options, QWidget* parent)
    : PrivacyListPage(state, options,
                      Look{QStringLiteral("browserPrivacy"), QT_TRANSLATE_NOOP("Localizable", "Browser Privacy"),
                           Design::Tint::pink, QStringLiteral("hand.raised.fill"),
                           QT_TRANSLATE_NOOP("Localizable", "Clear caches, history, cookies and sessions from your "
                                                            "browsers. Passwords and bookmarks are never touched."),
                           QT_TRANSLATE_NOOP("Localizable", "Scanning installed browsers..."),
                           QStringLiteral("No Browser Data Found"),
                           QStringLiteral("No clearable privacy data was found for your installed browsers."),
                           QStringLiteral("Scan Browsers"), QStringLiteral("Couldn't clear some data"),
                           AIAdvisorContext::browserPrivacy,
                           {AppState::Field::privacyItems, AppState::Field::isScanningPrivacy,
                            AppState::Field::privacyError}},
                      {&AppState::privacyItems, &AppState::isScanningPrivacy, &AppState::scanPrivacy,
                       &AppState::clearPrivacyItems, &AppState::privacyError, &AppState::setPrivacyError,
                       &AIAdvisorItems::fromPrivacyItem},
                      parent)
{
    // Has to stay in this constructor: the first refresh reaches virtual methods, and while a base
    // constructor runs those would not resolve to the overrides of this class.
    start();
}

PrivacyCleanView::~PrivacyCleanView() = default;

void PrivacyCleanView::fillRows(const QList<PrivacyItem>& shown)
{
    // Sections follow the order in which browsers first appear in `shown`.
    for (PrivacyItem::Browser browser : P::groupedBrowsers(shown)) {
        const QList<PrivacyItem> items = P::itemsForBrowser(shown, browser);
        const Design::AdaptiveColor tint = P::tint(browser);
        auto* section = new SectionLine(P::sectionIcon(browser), tint, PrivacyBrowsers::displayName(browser),
                                        ByteCountFormatter::string(PrivacyPageParts::totalSize(items)), listBody());
        section->setObjectName(QStringLiteral("browserPrivacy.section.") + PrivacyBrowsers::rawValue(browser));
        // A browser that ran when its data were found keeps writing to them:
        // they cannot be ticked until it quits and the list is scanned again.
        const bool running = std::any_of(items.cbegin(), items.cend(),
                                         [](const PrivacyItem& item) { return item.browserRunning; });
        // One item found while the browser ran is enough for the note on the section, whereas each
        // row below is disabled by its own flag.
        if (running)
            section->setNote(PrivacyBrowsers::quitToCleanText(browser));
        // The section goes in before its rows because widgets are appended to the layout in call
        // order.
        addSection(section);
        for (const PrivacyItem& item : items) {
            ItemRow::Content content;
            content.symbol = P::rowIcon(item.kind);
            content.tint = tint;
            content.tileSize = 24;
            content.tileCorner = 7;
            // The name is only known at run time, so it is looked up through its UTF-8 bytes. The
            // temporary byte array lives until the end of this statement, long enough for the
            // call.
            content.name = Localizable::tr(item.displayName.toUtf8().constData());
            // The row warns only if the item is flagged and its kind has a text: a flagged cookies
            // item shows one, a flagged caches item gets an empty string.
            if (item.logsOut)
                content.warning = P::warningText(item.kind);
            content.sizeText = ByteCountFormatter::string(item.size);
            // `content` is moved from here and must not be read afterwards. The id ties the row to
            // its tick, and the object name joins the raw values of browser and kind with a dot.
            ItemRow* row = addRow(std::move(content), item.id,
                                  QStringLiteral("browserPrivacy.row.") + PrivacyBrowsers::rawValue(browser) +
                                      QLatin1Char('.') + PrivacyKinds::rawValue(item.kind));
            row->setEnabled(!item.browserRunning);
        }
    }
}

Confirmer::Question PrivacyCleanView::clearQuestion() const
{
    // Fetched once, so the count in the title and the message describe the same selection.
    const QList<PrivacyItem> chosen = chosenItems();
    return {PrivacyPageParts::confirmationTitle(chosen.size()), P::confirmationMessage(chosen),
            Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Move to Trash")),
            Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Cancel")), true};
}
