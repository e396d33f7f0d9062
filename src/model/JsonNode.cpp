#include "model/JsonNode.h"

#include <cstring>

namespace {

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return digit - 'A' + 10;
}

} // namespace

QString JsonNode::string() const
{
    if (m_escaped)
        return unescapedString();
    return QString::fromUtf8(m_text, m_size);
}

// The parser has checked the escapes and the UTF-8, so this only converts. An escaped surrogate
// stays one UTF-16 unit: a pair makes its character, a lone one is kept as it is.
QString JsonNode::unescapedString() const
{
    QString text(m_size, Qt::Uninitialized); // never more UTF-16 units than UTF-8 bytes
    QChar *out = text.data();
    const auto *in = reinterpret_cast<const unsigned char *>(m_text);
    const auto *const end = in + m_size;
    while (in != end) {
        const unsigned char byte = *in;
        if (byte == '\\') {
            switch (in[1]) {
            case 'b':
                *out++ = u'\b';
                break;
            case 'f':
                *out++ = u'\f';
                break;
            case 'n':
                *out++ = u'\n';
                break;
            case 'r':
                *out++ = u'\r';
                break;
            case 't':
                *out++ = u'\t';
                break;
            case 'u': {
                char16_t unit = 0;
                for (int index = 2; index < 6; ++index)
                    unit = char16_t(unit << 4 | hexValue(char(in[index])));
                *out++ = QChar(unit);
                in += 4;
                break;
            }
            default: // '"', '\\' and '/' stand for themselves
                *out++ = QChar(in[1]);
                break;
            }
            in += 2;
        } else if (byte < 0x80) {
            *out++ = QChar(byte);
            ++in;
        } else if (byte < 0xE0) {
            *out++ = QChar(char16_t((byte & 0x1F) << 6 | (in[1] & 0x3F)));
            in += 2;
        } else if (byte < 0xF0) {
            *out++ = QChar(char16_t((byte & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F)));
            in += 3;
        } else {
            const char32_t codePoint = char32_t(byte & 0x07) << 18 | char32_t(in[1] & 0x3F) << 12 | char32_t(in[2] & 0x3F) << 6
                | char32_t(in[3] & 0x3F);
            *out++ = QChar(QChar::highSurrogate(codePoint));
            *out++ = QChar(QChar::lowSurrogate(codePoint));
            in += 4;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

const JsonNode *JsonNode::member(QLatin1StringView name) const
{
    const JsonNode *found = nullptr;
    const JsonNode *memberName = firstChild();
    for (qsizetype index = 0; index < m_size; ++index) {
        const JsonNode *value = memberName + 1;
        if (memberName->nameEquals(name))
            found = value;
        memberName = value->next();
    }
    return found;
}

bool JsonNode::nameEquals(QLatin1StringView name) const
{
    if (m_escaped)
        return unescapedString() == name;
    // Names in the code are ASCII, so equal texts have equal bytes.
    return m_size == name.size() && std::memcmp(m_text, name.data(), size_t(m_size)) == 0;
}
