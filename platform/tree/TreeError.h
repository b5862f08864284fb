#pragma once

#include <QString>

#include <stdexcept>

/** A refused tree operation, numbered as callers branch on it. */
class TreeError : public std::runtime_error
{
public:
    /** No node (or image) under that key. */
    static constexpr int ElementNotFound = 35601;
    /** A second node with a key already in the tree. */
    static constexpr int KeyNotUnique = 35602;

    TreeError(int number, const QString &description)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_description(description)
    {
    }

    int number() const { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};
