#pragma once
#include <QApplication>

// The program's application object. Its event dispatch is the general error display: an error
// that a handler does not catch is shown to the operator with its text, and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    static QString title();                       // "VELDORAN OTOMASYON PROGRAMI"
    static void showError(const QString& text);
};
