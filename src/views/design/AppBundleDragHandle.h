#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QVariantAnimation;

// The program's own icon in a dashed tile that the user drags onto a list
// that takes files. What it drags is the running program's own file: the
// AppImage it runs from, the install folder it runs from, or else its
// executable, offered as a file URL. It never learns where the drop went.
namespace Design {

// The file the handle drags. `appImage` is the value of $APPIMAGE (set
// by the AppImage runtime), `executable` the running program's own file and
// `home` the user's home folder. In order: the AppImage when $APPIMAGE
// names an absolute path; the install folder when the executable lies in
// "<folder>/bin" of a folder of its own (not "/", "/usr", "/usr/local" or
// the home's ".local"); else the executable.
QString appBundleDragPath(const QString& executable, const QString& appImage, const QString& home);

// The drag's data: the file as one file URL; its suggested name is the
// file's own last path component.
std::unique_ptr<QMimeData> appBundleMimeData(const QString& path);

// How the tile looks, hovered or not.
struct DragTileLook {
    double fillOpacity;    // of the primary colour
    double edgeWidth;
    bool dashedEdge;       // 3 on, 3 off, in the primary colour at 0.1
    double edgeOpacity;    // of Tint.blue when solid, of the primary colour when dashed
    double iconScale;
    double shadowOpacity;  // black
    double shadowRadius;
    double shadowDown;
};
DragTileLook dragTileLook(bool hovering);

class AppBundleDragHandle : public QWidget {
    Q_OBJECT
public:
    // The icon of a file; a null icon when the desktop has none.
    using IconLookup = std::function<QIcon(const QString& path)>;

    // `path` is the file dragged; appBundleDragPath() of this process when empty.
    explicit AppBundleDragHandle(QString path = {}, QWidget* parent = nullptr);

    void setIconLookup(IconLookup lookup);

    QString path() const { return path_; }
    bool isHovering() const { return hovering_; }
    // The data a drag from the handle carries, made anew each time.
    std::unique_ptr<QMimeData> mimeData() const;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);

    QString path_;
    IconLookup iconLookup_;
    const QIcon& icon() const;

    mutable std::optional<QIcon> icon_;
    bool hovering_ = false;
    double hoverBlend_ = 0;  // 0 at rest, 1 hovered; animated
    QVariantAnimation* hoverAnimation_;
    QPoint pressPosition_;
    bool pressed_ = false;
};

}  // namespace Design
