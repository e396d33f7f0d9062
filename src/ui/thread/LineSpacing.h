#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

// Extra space between the lines of a text edit's document, in points, kept as its text changes
// (a TextEdit has no line spacing of its own).
class LineSpacing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit LineSpacing(QObject *parent = nullptr);

    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *textDocument);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

signals:
    void textDocumentChanged();
    void spacingChanged();

private:
    void apply();

    QPointer<QQuickTextDocument> m_textDocument;
    QMetaObject::Connection m_contentsChanged;
    qreal m_spacing = 0;
    bool m_isApplying = false;
};
