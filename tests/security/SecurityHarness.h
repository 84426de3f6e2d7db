#pragma once
#include "MainWindowHarness.h"
#include <QCryptographicHash>

// The main window harness with what the password tests add.
class SecurityHarness : public MainWindowHarness {
public:
    using MainWindowHarness::MainWindowHarness;

    // Standard MD5 of the Latin-1 bytes: the digest every digit password must have.
    static QString md5(const QString& text)
    {
        return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
    }
};
