// Decoding a 1 MB integration catalogue and printing a 1 MB JSONValue compactly, side by side with
// QJsonDocument's own parse and compact toJson of the same document. Prints the two ratios.
#include "model/IntegrationSpecsResponse.h"
#include "model/JSONValue.h"
#include "model/JsonDecoder.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Builds the document by appending whole integrations. The size is tested only between two of
// them, so the result is at least targetSize and overshoots by at most one integration and the
// closing braces.
QByteArray makeCatalogue(qsizetype targetSize)
{
    QByteArray json = "{\"integrationSpecs\":{";
    for (int integration = 0; json.size() < targetSize; ++integration) {
        // The comma goes before every element but the first, here and in the two inner loops, so
        // no list ends in a comma that JSON forbids.
        if (integration > 0)
            json += ',';
        json += "\"integration-" + QByteArray::number(integration) + "\":{\"name\":\"Integration " + QByteArray::number(integration)
            + "\",\"version\":\"1.4.2\",\"platformVersion\":\"3\",\"logoUrl\":\"https://cdn.example/logos/" + QByteArray::number(integration)
            + ".png\",\"websiteUrl\":\"https://example.com/\",\"credentialTypes\":[\"oauth2\",\"apiKey\"],\"actions\":{";
        for (int action = 0; action < 6; ++action) {
            if (action > 0)
                json += ',';
            json += "\"action-" + QByteArray::number(action) + "\":{\"name\":\"Do thing " + QByteArray::number(action)
                + "\",\"description\":\"Does the thing \\u00e9 with \\\"care\\\"\",\"credentialTypes\":[\"oauth2\"],\"inputSchemas\":[";
            // Four inputs per action, with "required" false for the even ones and true for the odd
            // ones.
            for (int input = 0; input < 4; ++input) {
                if (input > 0)
                    json += ',';
                json += "{\"key\":\"field" + QByteArray::number(input) + "\",\"displayType\":\"string\",\"name\":\"Field "
                    + QByteArray::number(input) + "\",\"description\":\"A field\",\"required\":" + (input % 2 ? "true" : "false") + "}";
            }
            // The "extra" array brings in a fraction, an integer and a negative number with an
            // exponent. The tail then closes the score object, the outputSchemas array and the
            // action.
            json += "],\"outputSchemas\":[{\"key\":\"id\",\"displayType\":\"integer\",\"name\":\"Id\"},{\"key\":\"score\","
                    "\"displayType\":\"number\",\"name\":\"Score\",\"extra\":[1.5,2,-0.25e-7]}]}";
        }
        // Closes "actions" and the integration; the pair after the loop closes "integrationSpecs"
        // and the document.
        json += "}}";
    }
    json += "}}";
    return json;
}

// Built on the first call and kept for the whole run, so all four benchmarks work on the same
// bytes. main asks for its size before any benchmark starts, which keeps the building out of the
// timings.
const QByteArray &catalogue()
{
    static const QByteArray json = makeCatalogue(1024 * 1024);
    return json;
}

void decodeCatalogue(benchmark::State &state)
{
    // The decoded value is a temporary, so freeing it is part of the measured time, as it is for
    // the QJsonDocument below.
    for (auto _ : state)
        benchmark::DoNotOptimize(IntegrationSpecsResponse::fromJson(catalogue()));
    state.SetBytesProcessed(state.iterations() * catalogue().size());
}

void qtParseCatalogue(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(catalogue()));
    state.SetBytesProcessed(state.iterations() * catalogue().size());
}

void printCompactly(benchmark::State &state)
{
    // Decoded before the loop, so only the printing is timed.
    const JSONValue value = JsonDecoder::decodeDocument(catalogue(), &JSONValue::decode);
    for (auto _ : state)
        benchmark::DoNotOptimize(value.compactJSONString());
    // Throughput is counted in bytes of the source document, not of the printed text, whose length
    // may differ. Both printing benchmarks use this same basis.
    state.SetBytesProcessed(state.iterations() * catalogue().size());
}

void qtPrintCompactly(benchmark::State &state)
{
    const QJsonDocument document = QJsonDocument::fromJson(catalogue());
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Compact));
    state.SetBytesProcessed(state.iterations() * catalogue().size());
}

// The function names registered here are the keys that printRatios looks up, so a renamed
// benchmark must be renamed there too. All four share one time unit, because the stored times are
// divided without conversion.
BENCHMARK(decodeCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(qtParseCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(printCompactly)->Unit(benchmark::kMillisecond);
BENCHMARK(qtPrintCompactly)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Keeps the time per iteration under the benchmark's name. If runs are repeated, the last
        // one replaces those before it; mean and median rows carry a suffix in their names and so
        // do not collide.
        for (const Run &run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        printRatio("catalogue decoding / QJsonDocument parse", "decodeCatalogue", "qtParseCatalogue");
        printRatio("compact printing / QJsonDocument toJson", "printCompactly", "qtPrintCompactly");
    }

private:
    // Divides our time by Qt's: 12 ms against 8 ms prints 1.50x, and a figure below 1 means ours
    // was faster.
    void printRatio(const char *label, const std::string &ours, const std::string &qts) const
    {
        if (m_times.count(ours) && m_times.count(qts)) // a filter may have left one out
            std::printf("%s: %.2fx\n", label, m_times.at(ours) / m_times.at(qts));
    }


    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("document size: %lld bytes\n", static_cast<long long>(catalogue().size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, since the times are collected while the results are reported.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
