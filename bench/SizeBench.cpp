// Measures a folder with FileSizeCalculator and, in the same run and on the
// same warm tree, with GNU du, and prints the median times, their ratio and
// the totals.
//
//   sorvane_size_bench <folder> [--runs N]
//
// Totals. FileSizeCalculator adds the allocated size of the regular files,
// leaving hidden entries out and counting every hard link. The nearest du is
// `du -s -l --exclude='.*'` (hidden names left out, hard links counted each
// time), which also adds the blocks of the folders themselves and of the
// links. A reference walk (nftw, without following links) sums both parts
// separately, so the report shows that
//     walker total == reference files
//     du -l --exclude total == reference files + reference folders and links

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/FileSizeCalculator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>

namespace {

struct Reference {
    qint64 files = 0;
    qint64 other = 0;  // folders, links and anything else
    qint64 fileCount = 0;
};

Reference g_reference;

int referenceEntry(const char* path, const struct stat* st, int type, struct FTW* ftw)
{
    const char* name = path + ftw->base;
    if (ftw->level > 0 && name[0] == '.')
        return type == FTW_D ? FTW_SKIP_SUBTREE : FTW_CONTINUE;
    const qint64 bytes = qint64(st->st_blocks) * 512;
    if (type == FTW_F && S_ISREG(st->st_mode)) {
        g_reference.files += bytes;
        ++g_reference.fileCount;
    } else if (type != FTW_NS && type != FTW_DNR) {
        g_reference.other += bytes;
    }
    return FTW_CONTINUE;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs du with `arguments`; the total in bytes and the wall time in seconds.
std::pair<qint64, double> runDu(const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess du;
    du.start(QStringLiteral("du"), arguments);
    du.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QByteArray out = du.readAllStandardOutput();
    return {out.split('\t').constFirst().trimmed().toLongLong(), seconds};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [--runs N]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int runs = 7;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, atoi(argv[i + 1]));
    }

    const QStringList duPlain{QStringLiteral("-s"), QStringLiteral("--block-size=1"), folder};
    const QStringList duComparable{QStringLiteral("-s"), QStringLiteral("-l"), QStringLiteral("--block-size=1"),
                                   QStringLiteral("--exclude=.*"), folder};

    // Warm the caches.
    FileSizeCalculator::size(folder);
    runDu(duPlain);

    std::vector<double> walkerTimes;
    std::vector<double> duTimes;
    std::vector<double> ratios;
    qint64 walkerTotal = 0;
    qint64 duTotal = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        walkerTotal = FileSizeCalculator::size(folder).value_or(-1);
        const double walker = double(timer.nsecsElapsed()) / 1e9;
        const auto [total, duSeconds] = runDu(duPlain);
        duTotal = total;
        walkerTimes.push_back(walker);
        duTimes.push_back(duSeconds);
        ratios.push_back(duSeconds / walker);
    }
    const qint64 comparableTotal = runDu(duComparable).first;
    ::nftw(folder.toLocal8Bit().constData(), referenceEntry, 64, FTW_PHYS | FTW_ACTIONRETVAL);

    std::printf("folder                      %s\n", qPrintable(folder));
    std::printf("walker threads              %d (processors available)\n", DirectoryWalker::availableProcessors());
    std::printf("runs                        %d, warm cache\n", runs);
    std::printf("FileSizeCalculator median   %.3f s\n", median(walkerTimes));
    std::printf("du -s median                %.3f s\n", median(duTimes));
    std::printf("median ratio du / walker    %.2fx\n", median(ratios));
    std::printf("walker total                %lld bytes (%lld files)\n", (long long)walkerTotal,
                (long long)g_reference.fileCount);
    std::printf("du -s total                 %lld bytes (hidden entries, folders and links included)\n",
                (long long)duTotal);
    std::printf("du -s -l --exclude='.*'     %lld bytes\n", (long long)comparableTotal);
    std::printf("reference: regular files    %lld bytes\n", (long long)g_reference.files);
    std::printf("reference: folders, links   %lld bytes\n", (long long)g_reference.other);
    const bool walkerAgrees = walkerTotal == g_reference.files;
    const bool duAgrees = comparableTotal == g_reference.files + g_reference.other;
    std::printf("walker == reference files:                      %s\n", walkerAgrees ? "yes" : "NO");
    std::printf("du -l --exclude == reference files + folders:   %s\n", duAgrees ? "yes" : "NO");
    return walkerAgrees && duAgrees ? 0 : 1;
}
