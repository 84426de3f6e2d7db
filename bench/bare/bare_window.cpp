// The yardstick of the start-up figure: a bare Qt program that shows one label and ends as soon
// as it is shown, as the program does under VELDORAN_EXIT_AFTER_MS=0.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("VELDORAN"));
    label.show();
    QTimer::singleShot(0, &label, &QWidget::close);
    return app.exec();
}
