#pragma once
// Gives a widget or action the object name that tests and saved layouts find
// it by, and hands it back, so that making and naming is one expression.
#include <QObject>
#include <QString>

template <class T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
