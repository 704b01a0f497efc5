#pragma once

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// A top-level window holding a page for a scope, as the main window holds
// its detail page; the page leaves it again with the scope, unless it went
// first.
class PageWindow {
public:
    PageWindow(QWidget& page, QSize size) : page_(&page)
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        page.setParent(&window_);
        layout->addWidget(&page);
        window_.resize(size);
        window_.show();
        exposed_ = QTest::qWaitForWindowExposed(&window_);
    }
    ~PageWindow()
    {
        if (page_)
            page_->setParent(nullptr);
    }
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    bool exposed() const { return exposed_; }

    // Minimises the window and restores it; the window system sends the page
    // a hide and a show on the way.
    void minimiseAndRestore()
    {
        window_.showMinimized();
        settle();
        window_.showNormal();
        settle();
    }

private:
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QWidget window_;
    QPointer<QWidget> page_;
    bool exposed_ = false;
};
