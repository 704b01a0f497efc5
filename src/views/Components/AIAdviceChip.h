#pragma once

#include "models/AIAdvice.h"
#include "views/design/Tokens.h"

#include <QWidget>

class QPainter;

// The chip's words and colour for a verdict on a page: the malware page
// speaks of unwanted and legitimate software, the others of removing and
// keeping.
struct AIAdviceChipLook {
    const char* label;  // a localization key
    Design::AdaptiveColor tint;
};

AIAdviceChipLook aiAdviceChipLook(AIAdvice::Verdict verdict, AIAdvisorContext context);

// A small capsule on a row with the row's verdict.
class AIAdviceChip : public QWidget {
    Q_OBJECT
public:
    AIAdviceChip(const AIAdvice& advice, AIAdvisorContext context, QWidget* parent = nullptr);

    QString label() const { return label_; }
    QSize sizeHint() const override;

    // The chip's size for a label, and the chip drawn into `capsule`: for
    // views that paint their rows rather than hold a widget per row.
    static QSize chipSize(const QString& label);
    static void paintChip(QPainter& painter, const QRectF& capsule, const QString& label,
                          Design::AdaptiveColor tint, Design::Appearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    Design::AdaptiveColor tint_;
};
