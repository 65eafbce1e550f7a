// Reads by path through REVOBase on a generated library document of about
// 5 MB: cue elements with attributes, texts and block lists. The same reads
// run with the document's cache of compiled expressions (the normal case: the
// stored objects read their fields with constant path texts) and with every
// expression compiled again, which is what an uncached engine would pay.
#include <benchmark/benchmark.h>

#include "REVOBase.h"
#include "REVODatabase.h"
#include "SXPathExpression.h"

#include <xercesc/dom/DOM.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kCues = 10700;

std::string MakeLibrary()
{
    std::string xml = "<Libraries><Library name=\"Generated\">";
    for (int c = 0; c < kCues; ++c) {
        const std::string id = std::to_string(c);
        xml += "<Cue GUID=\"guid-" + id + "\" ID=\"" + id + "\" Tempo=\"" + std::to_string(60 + c % 120) + "\">";
        xml += "<Name>Cue number " + id + "</Name><Notes>Generated notes for cue " + id + " of the library</Notes>";
        xml += "<PreviewLength>12.5000000000</PreviewLength><Blocking>";
        for (int b = 0; b < 6; ++b)
            xml += "<B start=\"" + std::to_string(b * 2.5) + "\" len=\"2.5\" flags=\"" + std::to_string(b) + "\"/>";
        xml += "</Blocking><CA>1</CA><CA>2</CA></Cue>";
    }
    xml += "</Library></Libraries>";
    return xml;
}

struct Library {
    REVODatabase db;
    std::vector<xercesc::DOMNode*> cues;
    size_t bytes = 0;

    Library()
    {
        if (!REVODatabase::InitializeXMLFramework())
            std::abort();
        const std::string xml = MakeLibrary();
        bytes = xml.size();
        if (!db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())))
            std::abort();
        REVOBase root(&db, db.GetDocumentRootNode());
        root.Query(u"Library/Cue");
        root.GetQueryResults(cues);
    }
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

// The fields a cue record reads from its own element.
const char16_t* const kFieldPaths[] = {u"Name", u"Notes", u"PreviewLength", u"Blocking/B[3]", u"CA[2]"};

void BM_CueFieldsCached(benchmark::State& state)
{
    Library& lib = TheLibrary();
    REVOBase cue(&lib.db, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        cue.SetDefaultNode(lib.cues[i++ % lib.cues.size()]);
        benchmark::DoNotOptimize(cue.GetValueString(u"Name"));
        benchmark::DoNotOptimize(cue.GetValueString(u"Notes"));
        benchmark::DoNotOptimize(cue.GetValueDouble(u"PreviewLength"));
        benchmark::DoNotOptimize(cue.GetAttributeDouble(u"start", u"Blocking/B[3]"));
        benchmark::DoNotOptimize(cue.GetValueLong(u"CA[2]"));
        benchmark::DoNotOptimize(cue.GetAttributeLong(u"Tempo"));
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_CueFieldsCached);

void BM_CueFieldsUncached(benchmark::State& state)
{
    Library& lib = TheLibrary();
    size_t i = 0;
    for (auto _ : state) {
        xercesc::DOMNode* node = lib.cues[i++ % lib.cues.size()];
        for (const char16_t* path : kFieldPaths)
            benchmark::DoNotOptimize(SXPathExpression::Compile(path)->SelectFirst(node));
        benchmark::DoNotOptimize(static_cast<xercesc::DOMElement*>(node)->getAttribute(u"Tempo"));
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_CueFieldsUncached);

// A lookup by id from the document: a search of the whole 5 MB tree.
void BM_FindCueByIdCached(benchmark::State& state)
{
    Library& lib = TheLibrary();
    REVOBase root(&lib.db, lib.db.GetDocumentRootNode());
    int i = 0;
    for (auto _ : state) {
        const SString id(static_cast<int32_t>(i++ * 7919 % kCues));
        benchmark::DoNotOptimize(root.GetValueString(u"Library/Cue[@ID=\"%s\"]/Name", id));
    }
    state.counters["document_MB"] = static_cast<double>(lib.bytes) / 1e6;
}
BENCHMARK(BM_FindCueByIdCached);

void BM_FindCueByIdUncached(benchmark::State& state)
{
    Library& lib = TheLibrary();
    xercesc::DOMNode* root = lib.db.GetDocumentRootNode();
    int i = 0;
    for (auto _ : state) {
        const std::u16string query =
            u"Library/Cue[@ID=\"" + SString(static_cast<int32_t>(i++ * 7919 % kCues)).Str() + u"\"]/Name";
        benchmark::DoNotOptimize(SXPathExpression::Compile(query)->SelectFirst(root));
    }
}
BENCHMARK(BM_FindCueByIdUncached);

// Descendant searches as the library file readers use them.
void BM_DescendantQuery(benchmark::State& state)
{
    Library& lib = TheLibrary();
    REVOBase root(&lib.db, lib.db.GetDocumentRootNode());
    for (auto _ : state)
        benchmark::DoNotOptimize(root.Query(u"//Cue[ @GUID ]"));
}
BENCHMARK(BM_DescendantQuery)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
