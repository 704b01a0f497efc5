#pragma once

#include "models/AIAdvice.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QWidget>

#include <optional>

// `text` laid out in lines of at most `width`, at most `maximumLines` of
// them; the last one shown ends in an ellipsis when text is left over.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maximumLines);

// A row's reason: at most two lines in the caption font, orange for keep,
// secondary otherwise, the whole reason as its tooltip. Nothing when there is
// no advice or its reason is empty.
class AIAdviceReason : public QWidget {
    Q_OBJECT
public:
    explicit AIAdviceReason(std::optional<AIAdvice> advice, QWidget* parent = nullptr);

    void setAdvice(std::optional<AIAdvice> advice);
    // The lines on screen at the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int maximumLines = 2;

    std::optional<AIAdvice> advice_;
};
