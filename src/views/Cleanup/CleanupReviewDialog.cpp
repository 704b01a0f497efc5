/*
 * Shows the items about to be removed in a window-modal dialog and reports the user's answer. The
 * constructor lays out a heading with the total size, a scrolling list and two buttons, then
 * builds the first batch of blocks. Later batches come from buildMore as the vertical scroll bar
 * nears its end, with built_ marking how far the list has got. Pressing the remove button emits
 * the ids and leaves the dialog open, while cancelling rejects it.
 */
#include "views/Cleanup/CleanupReviewDialog.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "views/Components/AIAdviceChip.h"
#include "views/Components/PathLabel.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/ToneLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Design;

namespace {

// Blocks are built in batches as the list nears its end, so a review of many
// thousands of items opens at once.
constexpr int batch = 60;

QWidget* divider(QWidget* parent)
{
    return new Divider(0, parent);
}

ToneLabel* wrapping(const QString& text, double points, QFont::Weight weight, TextTone tone, QWidget* parent)
{
    auto* label = new ToneLabel(text, points, weight, tone, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

CleanupReviewDialog::CleanupReviewDialog(QList<CleanableItem> items, QHash<QUuid, AIAdvice> advice,
                                         RemovalMethod removalMethod, QWidget* parent)
    : QDialog(parent), items_(std::move(items)), advice_(std::move(advice)), removalMethod_(std::move(removalMethod))
{
    setObjectName(QStringLiteral("cleanup.review"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(Localizable::tr("Review removal"));
    setFixedWidth(fixedWidth);

    auto* column = Design::column(16, this, {24, 24, 24, 24});

    auto* heading = Design::column(6);
    heading->addWidget(new ToneLabel(Localizable::tr("Review removal"), 17, QFont::DemiBold, TextTone::primary(), this));
    // The total covers the whole list, not just the blocks built so far, so the summary is final
    // from the start.
    qint64 total = 0;
    for (const CleanableItem& item : items_)
        total += item.size;
    summary_ = new ToneLabel(
        Localizable::tr("%n item · %1", "%n items · %1", int(items_.size())).arg(ByteCountFormatter::string(total)), 13,
        QFont::Normal, TextTone::secondary(), this);
    heading->addWidget(summary_);
    heading->addWidget(wrapping(Localizable::tr("Files and cleanup actions marked Permanent cannot be undone. Items "
                                                "marked Move to Trash can be recovered until the Trash is emptied."),
                                12, QFont::Normal, TextTone::secondary(), this));
    column->addLayout(heading);
    column->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("cleanup.review.list"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setMinimumHeight(listMinimumHeight);
    scroll_->setMaximumHeight(listMaximumHeight);
    auto* content = new QWidget(scroll_);
    // The rows are exactly as wide as the list: content wider than it would
    // scroll sideways under a touchpad, with no scroll bar to bring it back,
    // cutting the start of every row.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An explicit minimum width takes precedence over the one the layout would ask for, so a wide
    // block cannot set the width of the content.
    content->setMinimumWidth(1);
    column_ = Design::column(0, content, {0, 0, 8, 0});
    // The stretch stays the last entry of column_. It keeps a short list at the top, and buildMore
    // inserts its blocks just before it.
    column_->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_);
    // Needs scroll_ with its widget set and column_ with its stretch, because buildMore works on
    // both.
    buildMore(batch);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Loading starts one maximum list height, 300 pixels, before the end. With a maximum of
        // 5000 the next batch is built once the value reaches 4700, and the added blocks then
        // raise the maximum.
        if (value >= scroll_->verticalScrollBar()->maximum() - listMaximumHeight)
            buildMore(batch);
    });

    // Return and Escape answer "Cancel"; the removal is only a deliberate
    // press of its own button.
    auto* buttons = Design::row(8);
    buttons->addStretch(1);
    cancel_ = new Button(Localizable::tr("Cancel"), this);
    cancel_->setAutoDefault(false);
    cancel_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    remove_ = new Button(Localizable::tr("Remove %n item", "Remove %n items", int(items_.size())),
                         {.style = Button::Style::destructive}, this);
    // Push buttons in a QDialog are auto-default unless told otherwise. Left on, this button would
    // become the default when it gets the focus and would take Return from "Cancel".
    remove_->setAutoDefault(false);
    remove_->setEnabled(!items_.isEmpty());
    connect(remove_, &QPushButton::clicked, this, [this] {
        if (items_.isEmpty() || busy_)
            return;
        // Taken from items_, so items further down whose blocks have not been built yet are
        // included. Items that share an id are reported once.
        QSet<QUuid> ids;
        for (const CleanableItem& item : items_)
            ids.insert(item.id);
        Q_EMIT removeConfirmed(ids);
    });
    buttons->addWidget(remove_);
    column->addLayout(buttons);
    // "Cancel" first in the Tab order: it has the focus when the review opens.
    QWidget::setTabOrder(cancel_, remove_);
}

void CleanupReviewDialog::setBusy(bool busy)
{
    // Stored as well as applied, because the click handler reads it too. Leaving the busy state
    // does not enable the button for an empty list.
    busy_ = busy;
    remove_->setEnabled(!busy && !items_.isEmpty());
}

// Appends up to `count` blocks, each followed by a divider, and moves built_ along. With 150 items
// and batches of 60, the calls end at 60, 120 and 150; further calls change nothing.
void CleanupReviewDialog::buildMore(int count)
{
    QWidget* content = scroll_->widget();
    const int end = std::min(int(items_.size()), built_ + count);
    for (; built_ < end; ++built_) {
        const CleanableItem& item = items_.at(built_);
        const auto advice = advice_.constFind(item.id);
        // Advice is optional per item. The iterator may be dereferenced only where this is true.
        const bool hasAdvice = advice != advice_.constEnd();

        auto* block = new QWidget(content);
        block->setObjectName(QStringLiteral("cleanup.review.item"));
        auto* blockLayout = Design::column(5, block, {0, 12, 0, 12});

        auto* top = Design::row(12);
        auto* name = wrapping(item.name, 13, QFont::Medium, TextTone::primary(), block);
        name->setObjectName(QStringLiteral("cleanup.review.name"));
        // The stretch factor gives the name all the spare width. Top alignment keeps the chip and
        // the size beside the first line when the name wraps.
        top->addWidget(name, 1, Qt::AlignTop);
        if (hasAdvice)
            top->addWidget(new AIAdviceChip(*advice, AIAdvisorContext::cleanup, block), 0, Qt::AlignTop);
        top->addWidget(new ToneLabel(ByteCountFormatter::string(item.size), 13, QFont::Normal, TextTone::secondary(),
                                     block),
                       0, Qt::AlignTop);
        blockLayout->addLayout(top);

        if (hasAdvice && !advice->reason.isEmpty())
            blockLayout->addWidget(wrapping(advice->reason, 11, QFont::Normal,
                                            advice->verdict == AIAdvice::Verdict::keep ? TextTone::of(Tint::orange)
                                                                                       : TextTone::secondary(),
                                            block));
        if (!item.path.isEmpty()) {
            // Shortened in its middle: a long path never widens the list.
            auto* path = new PathLabel(11, QFont::Normal, TextTone::secondary(), block);
            path->setObjectName(QStringLiteral("cleanup.review.path"));
            path->setPath(item.path);
            blockLayout->addWidget(path);
        }
        // Asked once, when the block is built, so the wording does not follow later changes. The
        // callback must not be empty.
        auto* method = new ToneLabel(removalMethod_(item), 11, QFont::Medium, TextTone::secondary(), block);
        method->setObjectName(QStringLiteral("cleanup.review.method"));
        blockLayout->addWidget(method);

        // Before the stretch at the end.
        column_->insertWidget(column_->count() - 1, block);
        // The index is worked out again because the block has pushed the stretch down by one. In a
        // list holding only the stretch, the block goes to 0 and the divider to 1.
        column_->insertWidget(column_->count() - 1, divider(content));
    }
}
