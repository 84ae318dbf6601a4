// The gallery's listing of a folder of scans and the e-mail draft of a large
// scan. Targets (2 cores): 1,000 scan files listed (headers only) in under
// 1 s, shown beside reading the same headers in one plain loop; a draft with
// a 200 MB attachment at least half as fast as coreutils' base64 on that
// file (BM_Base64Tool measures it in the same run).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "scene/io/SlimHvFileInterface.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/ScanFileEntry.h"
#include "ui/files/ShareManager.h"

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "file_sharing_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// 1,000 small scan files (headers with captions and a 64 x 48 thumbnail).
const QString& scanFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        ScanFileMetaData meta;
        meta.thumbnail = CVD::Image<CVD::Rgba<unsigned char>>(CVD::ImageRef(64, 48), {10, 20, 30, 255});
        for (int i = 0; i < 1000; ++i) {
            meta.caption = "Scan " + std::to_string(i);
            std::ofstream out(QFile::encodeName(dir.filePath(QString("scan_%1.hv").arg(i, 4, 10, QChar('0')))).toStdString(),
                              std::ios::binary);
            slim_interface::SlimHvFileInterface::writeFormatTag(out, SerializeHv);
            slim_interface::SlimHvFileInterface::writeMetaData(out, meta);
        }
        made = true;
    }
    static const QString path = dir.path();
    return path;
}

void BM_ListThousandScans(benchmark::State& state)
{
    application();
    const QString folder = scanFolder();
    for (auto _ : state) {
        HvFileListModel list(nullptr, folder);
        list.refresh();
        benchmark::DoNotOptimize(list.rowCount());
    }
}
BENCHMARK(BM_ListThousandScans)->Unit(benchmark::kMillisecond);

void BM_ReadThousandHeaders(benchmark::State& state)
{
    const QString folder = scanFolder();
    const QStringList names = QDir(folder).entryList({"*.hv"});
    for (auto _ : state) {
        for (const QString& name : names)
            benchmark::DoNotOptimize(readScanFileHeader(folder + "/" + name, false).metaData.caption.size());
    }
}
BENCHMARK(BM_ReadThousandHeaders)->Unit(benchmark::kMillisecond);

const QString& largeAttachment()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath("large.hv");
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131) & 0xFF);
        for (int i = 0; i < 200; ++i)
            file.write(block);
    }
    return path;
}

void BM_EmailDraftOf200MB(benchmark::State& state)
{
    application();
    const QString path = largeAttachment();
    QTemporaryDir drafts;
    qputenv("TMPDIR", QFile::encodeName(drafts.path()));
    // No desktop: openUrl answers false without a platform; the draft is written all the same.
    ShareManager share;
    for (auto _ : state) {
        share.sendEmail("HV_FILE", QStringList{path});
        state.PauseTiming();
        QDir(drafts.path()).removeRecursively();
        QDir().mkpath(drafts.path());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 200LL * (1 << 20));
}
BENCHMARK(BM_EmailDraftOf200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64Tool(benchmark::State& state)
{
    const QString path = largeAttachment();
    const std::string command = "base64 '" + path.toStdString() + "' > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(state.iterations() * 200LL * (1 << 20));
}
// The tool runs in a child process: wall time is what compares.
BENCHMARK(BM_Base64Tool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
