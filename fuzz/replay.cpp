// Replays a fuzz target's corpus without libFuzzer, as a plain test: every input the target was
// seeded with or ever failed on runs once, and the run fails when one crashes (the target's own
// checks abort) or takes longer than the limit.
//   replay_<target> [--limit-ms N] FOLDER|FILE...
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    qint64 limitMs = 1000;
    std::vector<QString> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limit-ms") == 0 && i + 1 < argc) {
            limitMs = std::atoll(argv[++i]);
            continue;
        }
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            const QDir dir(path);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) inputs.push_back(dir.filePath(name));
        } else {
            inputs.push_back(path);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs given\n");
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int slow = 0;
    qint64 worst = 0;
    QString worstName;
    for (const QString& path : inputs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray data = f.readAll();
        QElapsedTimer t;
        t.start();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
        const qint64 ms = t.elapsed();
        if (ms > worst) {
            worst = ms;
            worstName = path;
        }
        if (ms > limitMs) {
            std::fprintf(stderr, "replay: %s took %lld ms (limit %lld ms)\n", qPrintable(path), (long long)ms,
                         (long long)limitMs);
            ++slow;
        }
    }
    std::printf("replay: %zu inputs, slowest %lld ms (%s), %d over the limit\n", inputs.size(), (long long)worst,
                qPrintable(QFileInfo(worstName).fileName()), slow);
    return slow == 0 ? 0 : 1;
}
