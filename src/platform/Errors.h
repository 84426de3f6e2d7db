#pragma once
#include <QString>
#include <stdexcept>

// Every error the program raises carries a text meant for the operator.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }
private:
    QString m_text;
};

// Raised by the database engine (open, read, write, filter parsing).
class DbError : public AppError {
public:
    using AppError::AppError;
};

// Raised when a text does not convert to the requested number or date.
class ConvertError : public AppError {
public:
    using AppError::AppError;
};
