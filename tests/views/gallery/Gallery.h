#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// The page gallery: every registered page or sheet is built twice, in the
// light and in the dark appearance, rendered offscreen and saved as
// <build folder>/gallery/<name>-<light|dark>.png. A page adds itself with
//   SORVANE_GALLERY_PAGE(name, [] { return std::make_unique<MyPage>(...); });
namespace Gallery {

using Factory = std::function<std::unique_ptr<QWidget>()>;

struct Page {
    QString name;
    Factory make;
    QSize size;
};

// Registers a page; returns true so it can initialise a static.
bool add(const QString& name, Factory make, QSize size = QSize(1200, 800));

}  // namespace Gallery

#define SORVANE_GALLERY_CONCAT2(a, b) a##b
#define SORVANE_GALLERY_CONCAT(a, b) SORVANE_GALLERY_CONCAT2(a, b)
#define SORVANE_GALLERY_PAGE(...) \
    [[maybe_unused]] static const bool SORVANE_GALLERY_CONCAT(galleryPage_, __LINE__) = Gallery::add(__VA_ARGS__)
