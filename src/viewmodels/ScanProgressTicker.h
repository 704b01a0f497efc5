#pragma once

#include <QObject>
#include <QString>

// Where the scanner is: the path it reported last. An object of its own, so
// that the many path updates of a scan reach only the view that shows the
// path, not every observer of the state object. Lives on the GUI thread.
class ScanProgressTicker : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QString& path() const { return path_; }
    // Emits pathChanged on every assignment.
    void setPath(const QString& path);

Q_SIGNALS:
    void pathChanged(const QString& path);

private:
    QString path_;
};
