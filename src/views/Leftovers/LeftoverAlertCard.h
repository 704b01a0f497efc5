#pragma once

#include "models/LeftoverAlert.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Design {
class ToneLabel;
}  // namespace Design

// One leftover of an alert: a pink checkbox with the file's name over its
// path (the home shown as "~", cut in the middle) and its size. The whole
// row is the hit area.
class LeftoverItemRow : public QAbstractButton {
    Q_OBJECT
public:
    LeftoverItemRow(const LeftoverItem& item, QWidget* parent = nullptr);

    const LeftoverItem& item() const { return item_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LeftoverItem item_;
};

// The card of one leftover alert: the application, the total size of its
// items and the dismiss button; the warning; one row per item; the count of
// ticked items and "Clean Selected". It shows the page's selection and asks
// the page for changes through its signals.
class LeftoverAlertCard : public QWidget {
    Q_OBJECT
public:
    LeftoverAlertCard(const LeftoverAlert& alert, QWidget* parent = nullptr);

    // The same alert with other items (after a partial clean).
    void setAlert(const LeftoverAlert& alert);
    void setSelection(const QSet<QString>& selection);
    const LeftoverAlert& alert() const { return alert_; }

    QLabel* nameLabel() const { return name_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* footerLabel() const { return footer_; }
    QPushButton* cleanButton() const { return clean_; }
    QAbstractButton* dismissButton() const { return dismiss_; }
    const QList<LeftoverItemRow*>& rows() const { return rows_; }

Q_SIGNALS:
    void toggled(const QString& path, bool selected);
    void cleanRequested();
    void dismissRequested();

private:
    void rebuildRows();
    void refreshFooter();

    LeftoverAlert alert_;
    QSet<QString> selection_;
    QLabel* name_;
    Design::ToneLabel* identifier_;
    QLabel* total_;
    QAbstractButton* dismiss_;
    QVBoxLayout* rowsLayout_;
    QList<LeftoverItemRow*> rows_;
    QLabel* footer_;
    QPushButton* clean_;
};
