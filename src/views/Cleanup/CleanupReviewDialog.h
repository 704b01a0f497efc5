#pragma once

#include "models/AIAdvice.h"
#include "models/CleanableItem.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The removal review of the category review page: every item about to be
// removed, with its size, advice, path and what removal will do to it, and
// the buttons "Cancel" and "Remove N items". It only answers: the page
// closes it and starts the clean. All outside text is plain text.
class CleanupReviewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 580;
    static constexpr int listMinimumHeight = 160;
    static constexpr int listMaximumHeight = 300;

    using RemovalMethod = std::function<QString(const CleanableItem&)>;

    CleanupReviewDialog(QList<CleanableItem> items, QHash<QUuid, AIAdvice> advice, RemovalMethod removalMethod,
                        QWidget* parent);

    const QList<CleanableItem>& items() const { return items_; }
    // Greys "Remove" while the state object is busy.
    void setBusy(bool busy);

    QPushButton* removeButton() const { return remove_; }
    QPushButton* cancelButton() const { return cancel_; }
    QScrollArea* list() const { return scroll_; }
    QLabel* summaryLabel() const { return summary_; }
    // How many item blocks have been built so far (they are built as the list
    // is scrolled).
    int builtBlocks() const { return built_; }

Q_SIGNALS:
    // "Remove" was pressed: the ids of every reviewed item.
    void removeConfirmed(const QSet<QUuid>& ids);

private:
    void buildMore(int count);

    QList<CleanableItem> items_;
    QHash<QUuid, AIAdvice> advice_;
    RemovalMethod removalMethod_;
    bool busy_ = false;
    int built_ = 0;

    QLabel* summary_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* remove_ = nullptr;
};
