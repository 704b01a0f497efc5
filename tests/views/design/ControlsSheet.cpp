/*
 * Builds three gallery pages that show the design controls side by side for checking by eye: the
 * controls in their states, the symbols, and the alerts. Each builder makes a backdrop, fills its
 * layout and hands it over as a unique_ptr, and the macros at the end tie the builders to page
 * names. Most controls are placed live, with their state set in code. Keyboard focus and open
 * alerts need an active window, so those are shown briefly in a window of their own, grabbed as a
 * pixmap and placed as a label. The widgets behind such pictures are destroyed before the page is
 * returned.
 */
#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/FocusRing.h"
#include "views/design/Icons.h"
#include "views/design/RowDelegate.h"
#include "views/design/Toggles.h"
#include "views/gallery/Gallery.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace Design;

namespace {

// `control` as it looks with the keyboard focus: drawn in a window of its own
// that is shown and active (the gallery's sheets are not), focused by Tab and
// pictured.
QLabel* focused(QWidget* control, QSize size)
{
    // Has to be in place before the control takes the focus below, or the picture could lack the
    // ring.
    installFocusRings();
    // Adding the control to the layout makes this local window its parent, so the control is
    // deleted when the function returns. Callers must pass a heap object and not use it
    // afterwards.
    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    // Leaves 6 pixels around the control so that a ring drawn outside its edge is not cut off. The
    // size passed in includes this margin.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(control);
    window.resize(size);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    // As a Tab press would move it there (the window gave it the focus on
    // coming forward, which shows none).
    control->clearFocus();
    // The reason matters: the ring belongs to keyboard focus, and a plain setFocus() would not
    // count as a Tab press.
    control->setFocus(Qt::TabFocusReason);
    // Lets the focus change and the repaints it causes go through before the grab.
    QApplication::processEvents();
    auto* picture = new QLabel;
    // The pixmap is a copy of the pixels, so it outlives the window. The label has no parent until
    // the caller adds it to a layout.
    picture->setPixmap(window.grab());
    return picture;
}

// Adds a headed, empty row to the column and returns it to be filled. The column owns the row, so
// callers only add to it.
QHBoxLayout* line(QVBoxLayout* column, const QString& title)
{
    column->addWidget(new SectionHeader(title));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    column->addLayout(row);
    return row;
}

// Widgets are made without a parent and get one when their layout is attached under the sheet, so
// deleting the sheet frees them all.
std::unique_ptr<QWidget> controlsSheet()
{
    auto sheet = std::make_unique<AmbientBackdrop>();
    auto* column = new QVBoxLayout(sheet.get());
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);

    // The button family, each style in both sizes, with a symbol, alone and disabled.
    const struct {
        const char* title;
        Button::Look look;
    } styles[] = {
        {"Scan this Mac", {.style = Button::Style::prominent, .symbol = QStringLiteral("magnifyingglass")}},
        {"Remove 3 items", {.style = Button::Style::destructive, .symbol = QStringLiteral("trash")}},
        {"Check access", {.style = Button::Style::bordered, .symbol = QStringLiteral("arrow.clockwise")}},
        {"Delete", {.style = Button::Style::bordered, .tint = Tint::red, .symbol = QStringLiteral("trash")}},
        {"Show in Finder", {.style = Button::Style::plain, .tint = Tint::accent, .symbol = QStringLiteral("folder")}},
        {"View releases", {.style = Button::Style::link}},
    };
    for (const Button::Size size : {Button::Size::regular, Button::Size::small}) {
        QHBoxLayout* row = line(column, size == Button::Size::regular ? QStringLiteral("Buttons")
                                                                      : QStringLiteral("Small buttons"));
        for (const auto& style : styles) {
            // Works on a copy, since the table is const and serves both sizes.
            Button::Look look = style.look;
            look.size = size;
            row->addWidget(new Button(QString::fromLatin1(style.title), look));
        }
        auto* disabled = new Button(QStringLiteral("Disabled"), {.style = Button::Style::prominent, .size = size});
        disabled->setEnabled(false);
        row->addWidget(disabled);
        // An empty title gives the button that is a symbol alone.
        row->addWidget(new Button(QString(), {.style = Button::Style::plain, .symbol = QStringLiteral("xmark.circle.fill"),
                                              .size = size}));
        row->addStretch(1);
    }
    QHBoxLayout* more = line(column, QStringLiteral("Menu, disclosure, pressed"));
    auto* ask = new Button(QStringLiteral("Ask AI"), {.symbol = QStringLiteral("sparkles")});
    // The button is the menu's parent, so the two are deleted together.
    ask->setMenu(new QMenu(ask));
    more->addWidget(ask);
    more->addWidget(new DisclosureButton(QStringLiteral("Skipped items")));
    auto* open = new DisclosureButton(QStringLiteral("About these readings"));
    open->setChecked(true);
    more->addWidget(open);
    auto* pressed = new Button(QStringLiteral("Pressed"));
    // Holds the button in its pressed look without a click, so it stays that way on the page.
    pressed->setDown(true);
    more->addWidget(pressed);
    more->addStretch(1);

    // Toggles and choices, on and off.
    QHBoxLayout* toggles = line(column, QStringLiteral("Switches, radio buttons, checkboxes, segments"));
    auto* switches = new QVBoxLayout;
    auto* on = new Switch(QStringLiteral("Play sound effects"));
    on->setChecked(true);
    auto* off = new Switch(QStringLiteral("Launch Sorvane at login"));
    auto* disabledSwitch = new Switch(QStringLiteral("Disabled"));
    disabledSwitch->setEnabled(false);
    for (Switch* toggle : {on, off, disabledSwitch}) {
        // One shared width makes the three rows end at the same edge, whatever the length of their
        // labels.
        toggle->setFixedWidth(260);
        switches->addWidget(toggle);
    }
    toggles->addLayout(switches);
    auto* radios = new QVBoxLayout;
    auto* strict = new RadioButton(QStringLiteral("Strict"));
    auto* enhanced = new RadioButton(QStringLiteral("Enhanced"));
    enhanced->setChecked(true);
    radios->addWidget(strict);
    radios->addWidget(enhanced);
    radios->addWidget(new RadioButton(QStringLiteral("Deep")));
    toggles->addLayout(radios);
    auto* boxes = new QVBoxLayout;
    auto* ticked = new AnimatedCheckbox(QStringLiteral("Selected item"));
    ticked->setChecked(true);
    auto* partly = new AnimatedCheckbox(QStringLiteral("Caches (1 of 2)"));
    partly->setTristate(true);
    // A box that is neither on nor off, as when one of two children is chosen.
    partly->setCheckState(Qt::PartiallyChecked);
    boxes->addWidget(ticked);
    boxes->addWidget(partly);
    boxes->addWidget(new AnimatedCheckbox(QStringLiteral("Unselected item")));
    toggles->addLayout(boxes);
    auto* segments = new SegmentedControl;
    segments->addSegment(QStringLiteral("System"), QStringLiteral("circle.lefthalf.filled"));
    segments->addSegment(QStringLiteral("Light"), QStringLiteral("sun.max.fill"));
    segments->addSegment(QStringLiteral("Dark"), QStringLiteral("moon.fill"));
    segments->setCurrent(1);
    // Without the alignment the segments would be given the whole height of the columns beside
    // them.
    toggles->addWidget(segments, 0, Qt::AlignTop);
    toggles->addStretch(1);

    // The focus ring on each kind of control.
    QHBoxLayout* rings = line(column, QStringLiteral("Keyboard focus"));
    // These are pictures, not live controls. Each size is chosen by hand to hold the control and
    // the 6 pixel margins.
    rings->addWidget(focused(new Button(QStringLiteral("Check access")), {150, 44}));
    rings->addWidget(focused(new Button(QStringLiteral("Set up"), {.style = Button::Style::prominent}), {110, 44}));
    rings->addWidget(focused(new Switch(QStringLiteral("Play sound effects")), {220, 44}));
    rings->addWidget(focused(new RadioButton(QStringLiteral("Enhanced")), {120, 44}));
    auto* ringSegments = new SegmentedControl;
    ringSegments->addSegment(QStringLiteral("General"));
    ringSegments->addSegment(QStringLiteral("Cleaning"));
    ringSegments->setCurrent(0);
    rings->addWidget(focused(ringSegments, {200, 44}));
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Search apps"));
    rings->addWidget(focused(field, {200, 44}));
    rings->addStretch(1);

    // A table's chosen row: a wash behind the icon; the focused row ringed.
    QHBoxLayout* tables = line(column, QStringLiteral("Rows"));
    // Both tables below share this model. Its parent is the sheet and not a table, because a view
    // does not own its model and the second table is deleted as soon as it has been pictured.
    auto* model = new QStandardItemModel(3, 2, sheet.get());
    const struct {
        const char* name;
        const char* symbol;
        AdaptiveColor tint;
        const char* size;
    } apps[] = {{"Example Editor", "app.fill", Tint::blue, "182 MB"},
                {"Notion", "doc.text.fill", Tint::red, "412.5 MB"},
                {"Slack", "sparkles", Tint::purple, "289 MB"}};
    for (int row = 0; row < 3; ++row) {
        // The tint is resolved to a plain colour here, so the icon keeps the colour it had when
        // the sheet was built.
        auto* name = new QStandardItem(QIcon(Icons::pixmap(QString::fromLatin1(apps[row].symbol), 22,
                                                           apps[row].tint.resolve())),
                                       QString::fromLatin1(apps[row].name));
        // The model takes ownership of the item.
        model->setItem(row, 0, name);
        auto* size = new QStandardItem(QString::fromLatin1(apps[row].size));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->setItem(row, 1, size);
    }
    // Makes two tables that are set up alike, so the only difference on the page is the keyboard
    // focus. Each call returns a table without a parent, for the caller to place.
    auto makeTable = [model] {
        auto* table = new QTableView;
        table->setModel(model);
        // Column 1, the sizes, is given to the delegate as secondary.
        RowDelegate::install(*table)->setSecondaryColumns({1});
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setShowGrid(false);
        table->setFrameShape(QFrame::NoFrame);
        table->setIconSize(QSize(22, 22));
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->horizontalHeader()->resizeSection(0, 200);
        table->verticalHeader()->setDefaultSectionSize(32);
        // Comes after setModel, which creates the selection that this changes. Row 1 is the middle
        // one, so the chosen row has a plain neighbour above and below.
        table->selectRow(1);
        return table;
    };
    auto* chosen = makeTable();
    chosen->setFixedSize(320, 130);
    tables->addWidget(chosen);
    auto* ringed = makeTable();
    // With 6 pixels of margin on each side, 332 by 142 leaves the table 320 by 130, the same as
    // the one beside it.
    tables->addWidget(focused(ringed, {332, 142}));
    tables->addStretch(1);
    column->addStretch(1);
    return sheet;
}

// Every symbol the registry maps or draws, with its name, and a name it does
// not know (the placeholder); above them the status chips of the Protection
// page, whose marks are drawn.
std::unique_ptr<QWidget> symbolsSheet()
{
    auto sheet = std::make_unique<AmbientBackdrop>();
    auto* column = new QVBoxLayout(sheet.get());
    column->setContentsMargins(24, 20, 24, 20);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    chips->addWidget(new StatusChip(QStringLiteral("On"), QStringLiteral("checkmark"), Tint::green));
    chips->addWidget(new StatusChip(QStringLiteral("Off"), QStringLiteral("exclamationmark"), Tint::orange));
    chips->addWidget(new StatusChip(QStringLiteral("Unknown"), QStringLiteral("questionmark"), Tint::neutral));
    chips->addWidget(new IconTile(QStringLiteral("questionmark.circle.fill"), {.tint = Tint::neutral, .size = 32}));
    chips->addStretch(1);
    column->addLayout(chips);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    // The drawn symbols come first, then the mapped ones. Taking both lists from the registry
    // means that a new symbol appears here without a change to this page.
    QStringList symbols = Icons::drawnSymbols() + Icons::knownSymbols();
    symbols.append(QStringLiteral("no.such.symbol"));
    // Cells fill row by row: with five columns, symbol 7 goes to row 7 / 5 = 1, column 7 % 5 = 2.
    const int columns = 5;
    for (int i = 0; i < symbols.size(); ++i) {
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* icon = new QLabel;
        icon->setPixmap(Icons::pixmap(symbols.at(i), 16, primaryText()));
        row->addWidget(icon);
        auto* name = new QLabel(symbols.at(i));
        // Stops the label from guessing at rich text, so a name is shown exactly as it is written.
        name->setTextFormat(Qt::PlainText);
        name->setFont(Design::font(10.5));
        // The name takes the spare width, which keeps the icon at the left edge of its cell.
        row->addWidget(name, 1);
        grid->addWidget(cell, i / columns, i % columns);
    }
    column->addLayout(grid);
    column->addStretch(1);
    return sheet;
}

// A removal's confirmation: the destructive button is not the default, the
// focus opens on Cancel.
std::unique_ptr<QWidget> alertSheet()
{
    auto sheet = std::make_unique<AmbientBackdrop>();
    auto* row = new QHBoxLayout(sheet.get());
    // Opens a real alert over a small window, pictures it and returns the picture. The buttons are
    // taken by value so that they can be moved into the alert.
    const auto picture = [](QList<Alert::Button> buttons) {
        auto* holder = new QWidget;
        holder->resize(460, 200);
        // The parent is shown and brought forward first, so that the alert opens over an active
        // window and can take the focus.
        holder->show();
        holder->activateWindow();
        (void)QTest::qWaitForWindowActive(holder);
        auto* alert = new Alert(QStringLiteral("Remove selected leftovers?"),
                                QStringLiteral("Files will be moved to the Trash. Items requiring administrator "
                                               "authorization may be permanently deleted."),
                                std::move(buttons), holder);
        installFocusRings();
        // Returns at once instead of waiting for an answer, so the code can go on to take the
        // picture.
        alert->open();
        (void)QTest::qWaitForWindowActive(alert);
        QApplication::processEvents();
        auto* label = new QLabel;
        // Must come before the holder is deleted, since that takes the alert, its child, with it.
        // The pixmap keeps its own pixels.
        label->setPixmap(alert->grab());
        delete holder;
        return label;
    };
    row->addWidget(picture({{QStringLiteral("Remove 2 items"), Alert::Role::destructive},
                            {QStringLiteral("Cancel"), Alert::Role::cancel}}),
                   0, Qt::AlignTop);
    // The same layout with a primary action in place of the destructive one, so the two roles can
    // be compared.
    row->addWidget(picture({{QStringLiteral("Send and ask"), Alert::Role::primary},
                            {QStringLiteral("Cancel"), Alert::Role::cancel}}),
                   0, Qt::AlignTop);
    row->addStretch(1);
    return sheet;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("design-controls"), controlsSheet);
// This page and the next pass a size of their own; the controls page leaves it to the macro.
SORVANE_GALLERY_PAGE(QStringLiteral("design-symbols"), symbolsSheet, QSize(1200, 1000));
SORVANE_GALLERY_PAGE(QStringLiteral("design-alerts"), alertSheet, QSize(1000, 260));
