// WStorePageMeta: the answers a store page carries for the program, read from its
// "meta" elements (attributes "name" and "content").
//
// The page is parsed with libxml2's HTML parser, which recovers from broken markup,
// resolves character references in attribute values and never touches the network;
// the text is read as UTF-8 unless the page declares another encoding. Only the
// elements' attributes are kept; the page's text, scripts and styles are ignored.
//
// A content is handed out decoded as a browser's address bar would: every "+"
// becomes a blank, then each escape "%" followed by two hexadecimal digits becomes
// its byte. An escape that is broken, or that would give a NUL byte, stays as it
// stands.
//
// A plain value; any thread, one at a time.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class WStorePageMeta {
public:
    // Pages larger than this are not read (nothing is found in them).
    static constexpr size_t kMaxPageBytes = 32 * 1024 * 1024;

    WStorePageMeta() = default;
    explicit WStorePageMeta(std::string_view html);
    // The meta elements as a browser read them: name and raw content of each element
    // that has both, in document order.
    explicit WStorePageMeta(std::vector<std::pair<std::string, std::string>> metas) : m_Metas(std::move(metas)) {}

    // The first meta element, in document order, whose "name" equals name without
    // regard to case and that has a "content" attribute: its content, decoded (UTF-8
    // bytes). found is false, and the result empty, when there is none.
    std::string Get(std::string_view name, bool& found) const;
    size_t GetCount() const { return m_Metas.size(); }

    // "+" to blank, then percent escapes; see the header comment.
    static std::string DecodeContent(std::string_view content);

private:
    // Name and raw content of each meta element that has both, in document order.
    std::vector<std::pair<std::string, std::string>> m_Metas;
};
