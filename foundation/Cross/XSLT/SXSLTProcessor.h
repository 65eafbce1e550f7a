// SXSLTProcessor: XSLT 1.0 transforms through libxslt (used for the cue-sheet
// report page).
//
// The XML file and the stylesheet are read by path with network access and
// DTD loading off; the stylesheet may not write files or reach the network.
// The result is serialized with the stylesheet's output settings and written
// atomically: a failed transform (a missing or malformed file, a stylesheet
// error) returns false and leaves the output path as it was, so no partial
// output is ever seen. Nothing is logged.
//
// Stateless; construction and copying have no effect. libxslt's error output
// is silenced process-wide while a transform runs, so transforms run on one
// thread at a time (the UI thread).
#pragma once

#include "SXSLTProcessorBase.h"

class SXSLTProcessor : public SXSLTProcessorBase {
public:
    SXSLTProcessor() = default;
    ~SXSLTProcessor() override = default;

    bool Process(const SFileSpec& xmlFile, const SFileSpec& stylesheetFile, const SFileSpec& outputFile) const override;
};
