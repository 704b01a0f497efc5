#pragma once

#include "views/Tools/SimilarPhotosViewModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPromise>

#include <memory>
#include <thread>
#include <vector>

// Scans of the Similar Photos page that the test answers by hand: each call
// is kept with its progress handler and a promise the test finishes.
class ManualPhotoScans {
public:
    using Outcome = SimilarPhotosViewModel::Outcome;

    struct Call {
        QString folder;
        SimilarPhotoFinder::ProgressHandler progress;
        QPromise<Outcome> promise;
    };

    SimilarPhotosViewModel::Scan scan()
    {
        return [this](const QString& folder, SimilarPhotoFinder::ProgressHandler progress) {
            auto call = std::make_unique<Call>();
            call->folder = folder;
            call->progress = std::move(progress);
            call->promise.start();
            QFuture<Outcome> future = call->promise.future();
            calls.push_back(std::move(call));
            return future;
        };
    }

    // Ends call `index` with `outcome`; a cancelled call delivers nothing.
    void finish(size_t index, const Outcome& outcome)
    {
        Call& call = *calls.at(index);
        if (!call.promise.isCanceled())
            call.promise.addResult(outcome);
        call.promise.finish();
    }

    // Ends call `index` with `outcome` on another thread, as the finder does:
    // the outcome then waits for the GUI thread's event loop.
    void finishElsewhere(size_t index, const Outcome& outcome)
    {
        std::thread([&] { finish(index, outcome); }).join();
    }

    // Ends call `index` as the finder ends a cancelled scan: no result.
    void finishCancelled(size_t index)
    {
        Call& call = *calls.at(index);
        call.promise.future().cancel();
        call.promise.finish();
    }

    ~ManualPhotoScans()
    {
        for (auto& call : calls) {
            if (!call->promise.future().isFinished())
                call->promise.finish();
        }
    }

    std::vector<std::unique_ptr<Call>> calls;
};

inline void runPostedWork()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A picture with a diagonal colour ramp and one block whose place and shade
// follow `variant`, so different variants never look alike.
inline QImage testPicture(int width, int height, int variant = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, (variant * 67) % 256));
    QPainter painter(&image);
    const int cellWidth = std::max(1, width / 4);
    const int cellHeight = std::max(1, height / 4);
    painter.fillRect((variant % 4) * cellWidth, ((variant / 4) % 4) * cellHeight, cellWidth, cellHeight,
                     variant % 2 ? Qt::white : Qt::black);
    return image;
}

inline QByteArray jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 82);
    return bytes;
}

inline SimilarPhoto samplePhoto(const QString& path, qint64 size, int width, int height, QByteArray thumbnail)
{
    SimilarPhoto photo;
    photo.path = path;
    photo.size = size;
    photo.pixelWidth = width;
    photo.pixelHeight = height;
    photo.thumbnailData = std::move(thumbnail);
    return photo;
}
