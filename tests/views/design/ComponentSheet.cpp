/*
 * Builds one sheet that shows the shared design components side by side, for viewing in the
 * gallery. A single function fills a column from top to bottom, each section being a header
 * followed by a row of widgets. Fixed texts and hand-set states take the place of user input, so
 * pressed and checked looks appear without any clicks. The function is then registered under a
 * page name.
 */
#include "views/design/AppBundleDragHandle.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/gallery/Gallery.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Design;

namespace {

std::unique_ptr<QWidget> componentSheet()
{
    // The sheet has no parent and goes to the caller. The widgets made with plain new below need
    // no delete, because adding them to its layouts makes the sheet their owner.
    auto sheet = std::make_unique<AmbientBackdrop>();
    auto* column = new QVBoxLayout(sheet.get());
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(18);

    column->addWidget(new SectionHeader(QStringLiteral("Icon tiles")));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(14);
    // No row sets glow and vivid together, so each effect can be judged alone. The last row names
    // a symbol that is not meant to exist, to show what a tile looks like then.
    const struct {
        const char* symbol;
        AdaptiveColor tint;
        bool glow;
        bool vivid;
    } tileCases[] = {
        {"sparkles", Tint::blue, false, false},   {"trash", Tint::red, true, false},
        {"internaldrive", Tint::accent, false, true}, {"lock.shield", Tint::orange, false, false},
        {"checkmark.shield.fill", Tint::green, false, true}, {"doc.on.doc", Tint::purple, true, false},
        {"photo.stack", Tint::pink, false, false}, {"gauge.with.dots.needle.67percent", Tint::cyan, false, true},
        {"wrench.and.screwdriver", Tint::teal, false, false}, {"folder", Tint::yellow, false, false},
        {"cpu", Tint::neutral, false, false},      {"no.such.symbol", Tint::accentWarm, false, false},
    };
    for (const auto& tile : tileCases)
        tiles->addWidget(new IconTile(QString::fromLatin1(tile.symbol),
                                      {.tint = tile.tint, .size = 44, .corner = 11, .glow = tile.glow, .vivid = tile.vivid}));
    // The stretch takes the spare width, which keeps the tiles packed at the left. The other rows
    // end in the same way.
    tiles->addStretch();
    column->addLayout(tiles);

    column->addWidget(new SectionHeader(QStringLiteral("Cards")));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(20);
    // Fields not named in a style keep their defaults, so the second card shows the default
    // elevation and changes just the accent.
    const struct {
        const char* title;
        CardSurface::Style style;
    } cardCases[] = {
        {"Flat", {.elevation = CardElevation::flat}},
        {"Standard with accent", {.accent = Tint::accent}},
        {"Raised with tint", {.elevation = CardElevation::raised, .tint = Tint::blue}},
    };
    for (const auto& card : cardCases) {
        auto* surface = new CardSurface(card.style);
        // The same minimum size for each card makes their edges and shadows easy to compare.
        surface->setMinimumSize(300, 120);
        auto* title = new QLabel(QString::fromLatin1(card.title));
        title->setTextFormat(Qt::PlainText);
        surface->contentLayout()->addWidget(title);
        // A chip without a symbol is made by passing nullopt; the chips further down show both
        // forms.
        surface->contentLayout()->addWidget(new StatusChip(QStringLiteral("12.4 GB"), std::nullopt, Tint::green));
        surface->contentLayout()->addStretch();
        cards->addWidget(surface);
    }
    cards->addStretch();
    column->addLayout(cards);

    column->addWidget(new SectionHeader(QStringLiteral("Chips")));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    chips->addWidget(new StatusChip(QStringLiteral("Ready"), QStringLiteral("checkmark.circle.fill"), Tint::green));
    chips->addWidget(new StatusChip(QStringLiteral("Limited access"), QStringLiteral("lock.fill"), Tint::orange));
    chips->addWidget(new StatusChip(QStringLiteral("Scanning"), QStringLiteral("magnifyingglass"), Tint::accent));
    chips->addWidget(new StatusChip(QStringLiteral("1,024 items"), std::nullopt, Tint::neutral));
    chips->addWidget(new StatusChip(QStringLiteral("Needs attention"), QStringLiteral("exclamationmark.circle.fill"),
                                    Tint::red));
    chips->addStretch();
    column->addLayout(chips);

    column->addWidget(new SectionHeader(QStringLiteral("Buttons and checkboxes")));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(16);
    controls->addWidget(new GlowProminentButton(QStringLiteral("Scan this Mac"), GlowProminentButton::Kind::accent));
    controls->addWidget(new GlowProminentButton(QStringLiteral("Clean 4.2 GB"), GlowProminentButton::Kind::accent, true));
    auto* pressed = new GlowProminentButton(QStringLiteral("Pressed"), GlowProminentButton::Kind::accent, true);
    // Holds the button in its pressed look with no mouse involved, and without emitting a click.
    pressed->setDown(true);
    controls->addWidget(pressed);
    controls->addWidget(
        new GlowProminentButton(QStringLiteral("Remove"), GlowProminentButton::Kind::destructive, true));
    auto* on = new AnimatedCheckbox(QStringLiteral("Selected item"));
    on->setChecked(true);
    controls->addWidget(on);
    controls->addWidget(new AnimatedCheckbox(QStringLiteral("Unselected item")));
    // The other checkboxes pass no tint and use the default, so this one shows that the colour can
    // be changed.
    auto* teal = new AnimatedCheckbox(QStringLiteral("Teal"), Tint::teal);
    teal->setChecked(true);
    controls->addWidget(teal);
    controls->addStretch();
    column->addLayout(controls);

    column->addWidget(new SectionHeader(QStringLiteral("App drag handle")));
    auto* handles = new QHBoxLayout;
    handles->setSpacing(16);
    // Both handles get the same path and differ only in their icon lookup, so a difference between
    // them comes from the icon alone.
    auto* withIcon = new AppBundleDragHandle(QStringLiteral("/opt/sorvane"));
    // The lookup is replaced so that the picture is drawn from the built-in symbols and does not
    // depend on what the machine has at that path.
    withIcon->setIconLookup([](const QString&) {
        return QIcon(Icons::pixmap(QStringLiteral("sparkles"), 56, Tint::accent.resolve()));
    });
    handles->addWidget(withIcon);
    auto* noIcon = new AppBundleDragHandle(QStringLiteral("/opt/sorvane"));
    // An empty icon stands for a failed lookup and shows how the handle looks without one.
    noIcon->setIconLookup([](const QString&) { return QIcon(); });
    handles->addWidget(noIcon);
    handles->addStretch();
    column->addLayout(handles);
    // Takes up the spare height, so the sections stay at the top instead of spreading out in a
    // tall window.
    column->addStretch();
    return sheet;
}

}  // namespace

// Passes the function itself and not a finished sheet, so no widget is created by this argument.
SORVANE_GALLERY_PAGE(QStringLiteral("design-components"), componentSheet);
