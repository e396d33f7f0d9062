#pragma once

#include <QKeyCombination>
#include <QObject>

// Desktop-wide key combinations, delivered to this application whichever window has the keyboard.
// Lives on the GUI thread; its signals arrive there.
class GlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Takes `combination` for this application, whatever lock keys (Caps Lock, Num Lock) are on.
    // False when the desktop refuses it (another program holds it, or the key does not exist);
    // the refusal is logged with the combination.
    virtual bool grab(QKeyCombination combination) = 0;
    // Gives the combination back; one that is not held is ignored.
    virtual void ungrab(QKeyCombination combination) = 0;

signals:
    // The combination's key went up after it was pressed with the combination's modifiers; a key held
    // down (auto-repeat) yields one release.
    void released(QKeyCombination combination);
};
