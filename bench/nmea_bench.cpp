#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "geo/NmeaLineSplitter.h"
#include "geo/NmeaSentences.h"

// What a receiver sends at 5 Hz with every sentence switched on: half the
// lines are position fixes, the rest date, precision and error statistics.
// 100,000 lines, each with its own time and a valid checksum.
namespace {

constexpr int kLines = 100000;
// Serial reads hand over a few hundred bytes at a time.
constexpr std::size_t kReadBytes = 256;

std::string checksummedLine(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

std::string receiverText()
{
    std::string text;
    char time[16];
    char body[160];
    for (int i = 0; i < kLines; ++i) {
        const int tick = i / 2;
        std::snprintf(time, sizeof time, "%02d%02d%02d.%02d", (tick / 18000) % 24, (tick / 300) % 60, (tick / 5) % 60,
                      (tick % 5) * 20);
        switch (i % 8) {
        case 1:
            std::snprintf(body, sizeof body, "GPZDA,%s,03,06,2021,00,00", time);
            break;
        case 3:
            std::snprintf(body, sizeof body, "GNGSA,A,3,01,02,03,04,05,06,07,08,09,10,11,12,1.5,0.9,1.2,1");
            break;
        case 5:
            std::snprintf(body, sizeof body, "GPGST,%s,0.5,1.1,0.8,35.0,0.9,0.8,1.6", time);
            break;
        case 7:
            std::snprintf(body, sizeof body, "GPGSA,A,3,01,02,03,04,05,06,07,08,,,,,1.6,1.0,1.3,1");
            break;
        default:
            std::snprintf(body, sizeof body, "GPGGA,%s,4807.%03d,N,01131.%03d,E,4,08,0.9,545.%d,M,46.9,M,1.0,0000", time,
                          i % 1000, (i * 7) % 1000, i % 10);
        }
        text += checksummedLine(body);
    }
    return text;
}

const std::string& sharedText()
{
    static const std::string text = receiverText();
    return text;
}

template <typename OnLine>
void feedInReads(const std::string& text, OnLine onLine)
{
    NmeaLineSplitter splitter;
    for (std::size_t offset = 0; offset < text.size(); offset += kReadBytes)
        for (std::string& line : splitter.append(std::string_view(text).substr(offset, kReadBytes)))
            onLine(line);
}

} // namespace

// The floor: cutting the same reads into lines, nothing parsed.
static void BM_SplitNmeaTextAtLineFeeds(benchmark::State& state)
{
    const std::string& text = sharedText();
    for (auto _ : state) {
        std::size_t lines = 0;
        feedInReads(text, [&](std::string& line) { lines += !line.empty(); });
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SplitNmeaTextAtLineFeeds)->Unit(benchmark::kMillisecond);

// The receiver's path: cut into lines, then every line parsed.
static void BM_ParseNmeaLines(benchmark::State& state)
{
    const std::string& text = sharedText();
    for (auto _ : state) {
        std::size_t sentences = 0;
        feedInReads(text, [&](std::string& line) { sentences += parseNmeaLine(line, 1) != nullptr; });
        if (sentences != static_cast<std::size_t>(kLines))
            state.SkipWithError("a generated line did not parse");
        benchmark::DoNotOptimize(sentences);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ParseNmeaLines)->Unit(benchmark::kMillisecond);
