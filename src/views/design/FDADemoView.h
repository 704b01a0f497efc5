#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;

// A small animated picture of the Full Disk Access settings list: the
// program's row lights up, its switch turns on, a green check mark shows,
// and the picture holds before it starts over. It is a mock drawn from the
// program's own shapes; it neither reads nor changes any real setting.
namespace Design {

// The steps of the loop, in order (the integer values are fixed).
enum class FDADemoFrame { idle = 0, highlight = 1, toggleOn = 2, granted = 3, hold = 4 };
// The frame of an integer value; none for any other value.
std::optional<FDADemoFrame> fdaDemoFrame(int raw);

struct FDADemoRow {
    QString name;         // the app name shown (a localizable text)
    QString systemImage;  // design symbol of the row's icon
    bool granted;         // the row's switch is on
    bool isSorvane;       // the program's own row
};
// The three rows of the list in `frame`: Finder, Sorvane, Terminal.
std::vector<FDADemoRow> fdaDemoRows(FDADemoFrame frame);
// The program's row in the highlight frame.
bool fdaDemoRowHighlighted(const FDADemoRow& row, FDADemoFrame frame);
// The program's row once access is granted (granted and hold).
bool fdaDemoRowTicked(const FDADemoRow& row, FDADemoFrame frame);

// One pass of the loop, seconds; `hold` is shown for its last two.
inline constexpr double fdaDemoPassSeconds = 4.7;
// The frame `seconds` after the view came on screen (the loop repeats).
FDADemoFrame fdaDemoFrameAt(double seconds);

// How far each change of the program's row has gone, 0 to 1 (the switch's
// spring may overshoot a little), `seconds` after the view came on screen.
// The highlight and the check mark ease in and out over 0.35 s; the switch
// follows a spring (response 0.35 s, damping 0.78).
struct FDADemoLook {
    FDADemoFrame frame;
    double highlight;
    double tick;
    double switchOn;
};
FDADemoLook fdaDemoLookAt(double seconds);
// The closing picture, shown at once under Reduce Motion.
FDADemoLook fdaDemoHoldLook();

class FDADemoView : public QWidget {
    Q_OBJECT
public:
    explicit FDADemoView(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    FDADemoFrame frame() const { return look_.frame; }
    // The loop is running (on screen, motion not reduced).
    bool isPlaying() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double titleBarHeight() const;
    double cardHeight() const;

    FDADemoLook look_ = fdaDemoLookAt(0);
    QVariantAnimation* clock_;
};

}  // namespace Design
