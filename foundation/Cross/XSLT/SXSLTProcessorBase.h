// Base of the XSLT processors: turns an XML file into an output file by a
// stylesheet. Stateless.
#pragma once

class SFileSpec;

class SXSLTProcessorBase {
public:
    virtual ~SXSLTProcessorBase() = default;

    // True when the output file was written completely.
    virtual bool Process(const SFileSpec& xmlFile, const SFileSpec& stylesheetFile,
                         const SFileSpec& outputFile) const = 0;
};
