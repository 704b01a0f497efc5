#pragma once

#include "models/AIAdvice.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"

#include <QWidget>

#include <functional>
#include <optional>

class Confirmer;
class QLabel;
class QMenu;
class QPushButton;

// What the Ask AI control shows, first that applies: the progress row while
// any request runs anywhere, a button for one tool, a menu for two, nothing
// visible while the lookup runs, a greyed label once it found no tool.
enum class AskAIButtonFace { asking, oneTool, toolMenu, lookingForTools, noTool };

AskAIButtonFace askAIButtonFace(const AIAdvisor::State& state, const QList<AIProvider>& providers,
                                bool hasLookedForProviders);

// The entry point of the advisor on a review page. The first ask for a tool
// shows the consent question; the answer "Send and ask" records consent and
// asks, any other leaves the preference unset and sends nothing.
class AskAIButton : public QWidget {
    Q_OBJECT
public:
    using Items = std::function<QList<AIAdvisorItem>()>;

    // `items` is called only when a request is made. `advisor` and
    // `confirmer` are not owned; `confirmer` null: Confirmer::standard().
    AskAIButton(AIAdvisorContext context, Items items, AIAdvisor& advisor, Confirmer* confirmer = nullptr,
                QWidget* parent = nullptr);

    AskAIButtonFace face() const { return face_; }
    // The tool whose consent question is open.
    std::optional<AIProvider> consentProvider() const { return consentProvider_; }

    // The tap on a tool's button or menu entry.
    void tap(AIProvider provider);

    // The parts, for tests.
    QPushButton* toolButton() const { return button_; }
    QPushButton* menuButton() const { return menuButton_; }
    QMenu* toolMenu() const { return menu_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QWidget* unavailableLabel() const { return unavailable_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void paintIcons();

    AIAdvisorContext context_;
    Items items_;
    AIAdvisor& advisor_;
    Confirmer& confirmer_;
    std::optional<AIProvider> consentProvider_;
    AskAIButtonFace face_ = AskAIButtonFace::lookingForTools;

    QWidget* progress_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QPushButton* button_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* unavailable_ = nullptr;
    QLabel* unavailableIcon_ = nullptr;
    QLabel* unavailableText_ = nullptr;
};
