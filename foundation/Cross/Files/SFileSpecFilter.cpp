#include "SFileSpecFilter.h"

#include <algorithm>

void SFileSpecExtensionFilter::Filter(const std::vector<SString>& extensions, std::vector<SFileSpec>& list)
{
    const auto unwanted = [&](const SFileSpec& spec) {
        const SString extension = spec.GetFileNameExtension();
        return std::none_of(extensions.begin(), extensions.end(),
                            [&](const SString& e) { return extension.CompareIgnoreCase(e) == 0; });
    };
    list.erase(std::remove_if(list.begin(), list.end(), unwanted), list.end());
}
