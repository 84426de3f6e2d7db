#pragma once
#include <QString>
#include <stdexcept>

// Every error the program raises carries a text meant for the operator, and may carry details
// for the technician (a server's own words), shown apart from it.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text, const QString& details = QString())
        : std::runtime_error(text.toStdString()), m_text(text), m_details(details) {}
    const QString& text() const { return m_text; }
    const QString& details() const { return m_details; }
private:
    QString m_text;
    QString m_details;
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
