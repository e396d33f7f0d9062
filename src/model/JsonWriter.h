#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringList>
#include <QStringView>

// Writes compact UTF-8 JSON: no white space, "/" escaped as "\/", control characters escaped,
// doubles in their shortest round-trip form without a trailing ".0". Members come out in the order
// they are written.
class JsonWriter
{
public:
    enum class NonFiniteDoubles { Fail, WriteNull };

    explicit JsonWriter(NonFiniteDoubles nonFiniteDoubles = NonFiniteDoubles::Fail);

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(QLatin1StringView name);
    JsonWriter &key(QStringView name);

    JsonWriter &string(QStringView text);
    JsonWriter &stringArray(const QStringList &texts);
    JsonWriter &integer(qint64 value);
    // Throws EncodingError for NaN and infinities unless the writer writes them as null.
    JsonWriter &number(double value);
    JsonWriter &boolean(bool value);
    JsonWriter &null();

    const QByteArray &data() const { return m_output; }
    QByteArray take() { return std::move(m_output); }

    // The text of a double: the shortest digits that read back exactly, exponent form below 1e-4 and
    // from 1e16 on, whole numbers with ".0" when keepWholeNumberFraction is true; "nan", "inf", "-inf".
    static QByteArray doubleText(double value, bool keepWholeNumberFraction);

private:
    void separate();
    void appendEscaped(QStringView text);

    QByteArray m_output;
    NonFiniteDoubles m_nonFiniteDoubles;
    bool m_needsComma = false;
};
