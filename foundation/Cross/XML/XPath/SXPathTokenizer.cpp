#include "SXPathTokenizer.h"

#include "SXPathNode.h"

#include <charconv>
#include <string>

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// NCName characters, approximated by code unit ranges: everything above
// Latin-1's symbols counts as a letter, which accepts every real name.
bool IsNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool IsNameChar(char16_t c)
{
    return IsNameStart(c) || IsDigit(c) || c == u'-' || c == u'.' || c == 0xB7;
}

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

[[noreturn]] void Fail(const char* what, size_t pos)
{
    throw SXPathError(std::string("XPath syntax error: ") + what + " at offset " + std::to_string(pos));
}

// Whether the token before the current one makes "*" and operator names
// operators (XPath 1.0, section 3.7).
bool PrecedingForcesOperator(const std::vector<SXPathToken>& tokens)
{
    if (tokens.empty())
        return false;
    switch (tokens.back().type) {
    case eXPathToken::kAt:
    case eXPathToken::kColonColon:
    case eXPathToken::kLeftParen:
    case eXPathToken::kLeftBracket:
    case eXPathToken::kComma:
    case eXPathToken::kOperator:
        return false;
    default:
        return true;
    }
}

} // namespace

std::vector<SXPathToken> SXPathTokenizer::Tokenize(const std::u16string& e)
{
    std::vector<SXPathToken> tokens;
    const size_t n = e.size();
    size_t i = 0;
    auto push = [&](eXPathToken type, std::u16string text, size_t pos) {
        SXPathToken t;
        t.type = type;
        t.text = std::move(text);
        t.position = pos;
        tokens.push_back(std::move(t));
    };
    auto skipSpace = [&](size_t j) {
        while (j < n && IsSpace(e[j]))
            ++j;
        return j;
    };

    while (true) {
        i = skipSpace(i);
        if (i >= n)
            break;
        const size_t start = i;
        const char16_t c = e[i];

        if (c == u'"' || c == u'\'') {
            const size_t close = e.find(c, i + 1);
            if (close == std::u16string::npos)
                Fail("unterminated literal", start);
            push(eXPathToken::kLiteral, e.substr(i + 1, close - i - 1), start);
            i = close + 1;
            continue;
        }
        if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(e[i + 1]))) {
            while (i < n && IsDigit(e[i]))
                ++i;
            if (i < n && e[i] == u'.') {
                ++i;
                while (i < n && IsDigit(e[i]))
                    ++i;
            }
            const std::string digits = Narrow(e.substr(start, i - start));
            SXPathToken t;
            t.type = eXPathToken::kNumber;
            t.text = e.substr(start, i - start);
            t.position = start;
            std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
            tokens.push_back(std::move(t));
            continue;
        }
        switch (c) {
        case u'(':
            push(eXPathToken::kLeftParen, u"(", start);
            ++i;
            continue;
        case u')':
            push(eXPathToken::kRightParen, u")", start);
            ++i;
            continue;
        case u'[':
            push(eXPathToken::kLeftBracket, u"[", start);
            ++i;
            continue;
        case u']':
            push(eXPathToken::kRightBracket, u"]", start);
            ++i;
            continue;
        case u'@':
            push(eXPathToken::kAt, u"@", start);
            ++i;
            continue;
        case u',':
            push(eXPathToken::kComma, u",", start);
            ++i;
            continue;
        case u'.':
            if (i + 1 < n && e[i + 1] == u'.') {
                push(eXPathToken::kDotDot, u"..", start);
                i += 2;
            } else {
                push(eXPathToken::kDot, u".", start);
                ++i;
            }
            continue;
        case u':':
            if (i + 1 < n && e[i + 1] == u':') {
                push(eXPathToken::kColonColon, u"::", start);
                i += 2;
                continue;
            }
            Fail("unexpected ':'", start);
        case u'/':
            if (i + 1 < n && e[i + 1] == u'/') {
                push(eXPathToken::kOperator, u"//", start);
                i += 2;
            } else {
                push(eXPathToken::kOperator, u"/", start);
                ++i;
            }
            continue;
        case u'|':
        case u'+':
        case u'-':
        case u'=':
            push(eXPathToken::kOperator, std::u16string(1, c), start);
            ++i;
            continue;
        case u'!':
            if (i + 1 < n && e[i + 1] == u'=') {
                push(eXPathToken::kOperator, u"!=", start);
                i += 2;
                continue;
            }
            Fail("unexpected '!'", start);
        case u'<':
        case u'>':
            if (i + 1 < n && e[i + 1] == u'=') {
                push(eXPathToken::kOperator, std::u16string(1, c) + u"=", start);
                i += 2;
            } else {
                push(eXPathToken::kOperator, std::u16string(1, c), start);
                ++i;
            }
            continue;
        case u'*':
            push(PrecedingForcesOperator(tokens) ? eXPathToken::kOperator : eXPathToken::kStar, u"*", start);
            ++i;
            continue;
        case u'$': {
            ++i;
            if (i >= n || !IsNameStart(e[i]))
                Fail("bad variable name", start);
            while (i < n && (IsNameChar(e[i]) || e[i] == u':'))
                ++i;
            push(eXPathToken::kVariable, e.substr(start + 1, i - start - 1), start);
            continue;
        }
        default:
            break;
        }
        if (!IsNameStart(c))
            Fail("unexpected character", start);

        // An NCName, possibly prefix:local or prefix:*.
        while (i < n && IsNameChar(e[i]))
            ++i;
        std::u16string name = e.substr(start, i - start);
        if (PrecedingForcesOperator(tokens)) {
            if (name == u"and" || name == u"or" || name == u"mod" || name == u"div") {
                push(eXPathToken::kOperator, name, start);
                continue;
            }
            Fail("operator expected", start);
        }
        if (i + 1 < n && e[i] == u':' && e[i + 1] != u':') {
            if (e[i + 1] == u'*') {
                push(eXPathToken::kPrefixStar, name, start);
                i += 2;
                continue;
            }
            if (!IsNameStart(e[i + 1]))
                Fail("bad qualified name", start);
            i += 1;
            while (i < n && IsNameChar(e[i]))
                ++i;
            name = e.substr(start, i - start);
        }
        const size_t next = skipSpace(i);
        if (next < n && e[next] == u'(') {
            const bool nodeType =
                name == u"node" || name == u"text" || name == u"comment" || name == u"processing-instruction";
            push(nodeType ? eXPathToken::kNodeType : eXPathToken::kFunctionName, name, start);
        } else if (next + 1 < n && e[next] == u':' && e[next + 1] == u':') {
            push(eXPathToken::kAxisName, name, start);
        } else {
            push(eXPathToken::kName, name, start);
        }
    }
    push(eXPathToken::kEnd, u"", n);
    return tokens;
}
