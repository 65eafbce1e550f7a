// Splits the text of an XPath 1.0 expression into tokens, applying the
// language's rules that tell an operator name ("and", "div", ...) or the
// multiplication "*" from a name test, and a function name from an element name.
// Throws SXPathError for a character that cannot start a token or an
// unterminated literal.
#pragma once

#include <string>
#include <vector>

enum class eXPathToken {
    kEnd,
    kLiteral,      // 'text' or "text"
    kNumber,       // 12, 1.5, .5
    kName,         // a QName used as a name test
    kPrefixStar,   // prefix:*
    kStar,         // * as a name test
    kFunctionName, // a QName followed by "("
    kNodeType,     // node, text, comment, processing-instruction followed by "("
    kAxisName,     // a name followed by "::"
    kOperator,     // and or mod div * / // | + - = != < <= > >=
    kLeftParen,
    kRightParen,
    kLeftBracket,
    kRightBracket,
    kDot,
    kDotDot,
    kAt,
    kComma,
    kColonColon,
    kVariable // $name
};

struct SXPathToken {
    eXPathToken type = eXPathToken::kEnd;
    std::u16string text;
    double number = 0.0;
    size_t position = 0; // offset in the expression, for error messages
};

class SXPathTokenizer {
public:
    // The tokens of the expression, ending with one kEnd token.
    static std::vector<SXPathToken> Tokenize(const std::u16string& expression);
};
