#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QtGlobal>

// One value of a parsed JSON text. JsonParser lays a document out as one array of nodes in text
// order: a container is followed by its elements, an object's members by their name and then their
// value, so a node reaches its children without pointers of its own. Strings and numbers point
// into the parsed text, which must outlive the nodes.
class JsonNode
{
public:
    enum class Type : quint8 { Null, Bool, Integer, Double, String, Array, Object };

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    bool boolean() const { return m_boolean; }
    qint64 integer() const { return m_integer; }
    double doubleValue() const { return m_double; }
    QString string() const;

    // The number of elements of an array or of members of an object.
    qsizetype size() const { return m_size; }

    // The first element of an array, or the name of an object's first member (its value follows
    // the name). Valid only when size() is not zero.
    const JsonNode *firstChild() const { return this + 1; }
    // The node after this one and everything inside it.
    const JsonNode *next() const { return this + m_span; }

    // The value of the member with this name, the last one when the name repeats; null if none.
    const JsonNode *member(QLatin1StringView name) const;

private:
    friend class JsonParser;

    bool nameEquals(QLatin1StringView name) const;
    QString unescapedString() const;

    union {
        const char *m_text = nullptr; // a string's UTF-8 between its quotation marks
        qint64 m_integer;
        double m_double;
        bool m_boolean;
    };
    qsizetype m_size = 0; // a string's bytes, or a container's elements or members
    qsizetype m_span = 1; // this node and all the nodes inside it
    Type m_type = Type::Null;
    bool m_escaped = false; // a string with backslash escapes
};
