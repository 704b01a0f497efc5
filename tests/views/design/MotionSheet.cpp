/*
 * Builds one sheet that shows charts, meters, a medal, byte counts, empty states and a
 * demonstration view side by side, and registers it with the gallery. motionSheet() first creates
 * the backdrop, whose constructor sets the environment variable, and only then the blocks placed
 * on it. Sample data includes extremes such as no segments, zero totals and a negative count, so
 * their drawing can be seen too.
 */
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/EmptyStateView.h"
#include "views/design/FDADemoView.h"
#include "views/gallery/Gallery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Design;

namespace {

// The sheet shows every animated block at its final state: Reduce Motion is
// on while the sheet lives.
class ReducedMotionSheet : public AmbientBackdrop {
public:
    ReducedMotionSheet() : previous_(qgetenv("SORVANE_REDUCE_MOTION")) { qputenv("SORVANE_REDUCE_MOTION", "1"); }
    ~ReducedMotionSheet() override
    {
        // Null means the variable was not set before, so it is removed and not left behind as an
        // empty value.
        if (previous_.isNull())
            qunsetenv("SORVANE_REDUCE_MOTION");
        else
            qputenv("SORVANE_REDUCE_MOTION", previous_);
    }

private:
    QByteArray previous_;
};

// Mixes large shares with one of 0.2 and one of 0. The values add up to 100.2, so they are weights
// and not exact percentages.
std::vector<ChartSegment> diskSegments()
{
    return {{QStringLiteral("apps"), 48, Tint::blue},
            {QStringLiteral("documents"), 22, Tint::orange},
            {QStringLiteral("system"), 18, Tint::purple},
            {QStringLiteral("tiny"), 0.2, Tint::pink},
            {QStringLiteral("empty"), 0, Tint::teal},
            {QStringLiteral("other"), 12, Tint::neutral}};
}

std::unique_ptr<QWidget> motionSheet()
{
    // Comes before every block, so that each is constructed with the variable already set.
    auto sheet = std::make_unique<ReducedMotionSheet>();
    auto* columns = new QHBoxLayout(sheet.get());
    columns->setContentsMargins(32, 28, 32, 28);
    columns->setSpacing(28);

    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    left->addWidget(new SectionHeader(QStringLiteral("Rings")));
    auto* rings = new QHBoxLayout;
    rings->setSpacing(24);
    rings->addWidget(new StorageDonut(diskSegments(), 14, 0.01));
    rings->addWidget(new StorageDonut(diskSegments(), 14, 0.01, QStringLiteral("documents")));
    rings->addWidget(new StorageDonut({{QStringLiteral("one"), 1, Tint::green}}, 10, 0.05));
    rings->addWidget(new StorageDonut({}, 10, 0.01));
    // Runs before addStretch(): a stretch is a layout item without a widget, and widget() would
    // return null for it.
    for (int i = 0; i < rings->count(); ++i)
        rings->itemAt(i)->widget()->setFixedSize(96, 96);
    rings->addStretch();
    // The rings have no parent until their layout joins one that belongs to the sheet; from then
    // on the sheet owns and deletes them.
    left->addLayout(rings);

    left->addWidget(new SectionHeader(QStringLiteral("Meters")));
    left->addWidget(new StackedMeter(diskSegments(), 10));
    left->addWidget(new StackedMeter(diskSegments(), 10, QStringLiteral("apps")));
    // Two segments that are both zero: the total is 0, so no share can be worked out by dividing
    // by it.
    left->addWidget(new StackedMeter({{QStringLiteral("zero"), 0, Tint::red}, {QStringLiteral("none"), 0, Tint::blue}}, 10));

    left->addWidget(new SectionHeader(QStringLiteral("Medal and byte counts")));
    auto* counts = new QHBoxLayout;
    counts->setSpacing(24);
    counts->addWidget(new SuccessMedal(Tint::green, 72));
    // Larger than a 32-bit integer can hold, so a narrowed count would show a wrong figure.
    auto* large = new CountUpBytes(12'345'678'901);
    large->setFont(Design::font(26, QFont::DemiBold));
    counts->addWidget(large);
    auto* negative = new CountUpBytes(-42);
    negative->setFont(Design::font(18, QFont::Bold));
    counts->addWidget(negative);
    counts->addStretch();
    left->addLayout(counts);
    left->addStretch();
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(new SectionHeader(QStringLiteral("Empty states")));
    auto* tinted = new CardSurface({});
    // The action is an empty function, so the button can be pictured without doing anything. The
    // second card leaves out the action, its label and the tint.
    tinted->contentLayout()->addWidget(new EmptyStateView(
        {QStringLiteral("No Large Files Found"), QStringLiteral("doc.on.doc"),
         QStringLiteral("Nothing in your home folder is larger than the size you chose. Try a smaller size or another "
                        "folder."),
         [] {}, QStringLiteral("Scan Again"), Tint::purple}));
    right->addWidget(tinted, 1);
    auto* plain = new CardSurface({});
    plain->contentLayout()->addWidget(new EmptyStateView(
        {QStringLiteral("Select an Item"), QStringLiteral("sparkles"), QStringLiteral("Choose a tool in the sidebar.")}));
    right->addWidget(plain, 1);
    right->addWidget(new SectionHeader(QStringLiteral("Full Disk Access demonstration")));
    auto* demo = new FDADemoView;
    demo->setMaximumWidth(420);
    right->addWidget(demo, 0, Qt::AlignHCenter);
    // Both columns have stretch 1 and share the spare width equally.
    columns->addLayout(right, 1);
    return sheet;
}

}  // namespace

// Registration happens during static initialisation; the sheet itself is built only when the
// gallery calls the function. The height of 960 replaces the default of 800.
SORVANE_GALLERY_PAGE(QStringLiteral("design-motion"), motionSheet, QSize(1200, 960));
