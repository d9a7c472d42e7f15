// The reference the tool is measured against: a bare Qt window of the splash's size, built by
// the same build with the same Qt. With --poll DEVICE it also holds a serial port open at
// 9600 bit/s and polls it every 50 ms, as the tool's window polls its open port.
//   kx72_bare_window [--poll DEVICE]

#include <QApplication>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* device = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--poll") == 0 && i + 1 < argc) {
            device = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--poll DEVICE]\n", argv[0]);
            return 2;
        }
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(801, 712);
    window.show();

    QSerialPort port;
    QTimer poll;
    if (device) {
        port.setPortName(QString::fromLocal8Bit(device));
        port.setBaudRate(9600);
        if (!port.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "%s: %s\n", device, qPrintable(port.errorString()));
            return 1;
        }
        QObject::connect(&poll, &QTimer::timeout, &port, [&port] {
            if (port.bytesAvailable() > 0)
                port.readAll();
        });
        poll.start(50);
    }
    return QApplication::exec();
}
