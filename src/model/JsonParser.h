#pragma once

#include "model/JsonNode.h"

#include <QByteArray>

#include <string_view>
#include <vector>

// A strict JSON parser (RFC 8259): the whole text must be one value, with only JSON's white space
// around it, only JSON's escapes in strings, no raw control characters in them, well-formed UTF-8,
// and numbers as the grammar writes them. Lone surrogates written as \u escapes are kept.
//
// A number is an integer when its text is an integral value in the signed 64-bit range, however it
// is written (7, 7.0, 0.7e1); it then keeps every digit. Any other number is a double, and one that
// a double cannot hold (1e400, or 1e-400, which would read as 0) fails the text.
class JsonParser
{
public:
    // Containers nest at most this deep.
    static constexpr int maximumDepth = 1024;

    // The nodes of the text in text order; the first is the top-level value. The nodes point into
    // json. Throws DecodingError (data corrupted) when the text is not JSON.
    static std::vector<JsonNode> parse(const QByteArray &json);

private:
    explicit JsonParser(const QByteArray &json);

    void value(int depth);
    void array(int depth);
    void object(int depth);
    size_t openContainer(JsonNode::Type type, int depth);
    void string();
    void number();
    void literal(std::string_view word);
    void escape(JsonNode &node);
    void utf8Sequence();
    void skipWhiteSpace();
    void skipDigits();
    bool atEnd() const { return m_cursor == m_end; }
    [[noreturn]] void fail(const char *reason) const;

    const char *const m_begin;
    const char *m_cursor;
    const char *const m_end;
    std::vector<JsonNode> m_nodes;
};
