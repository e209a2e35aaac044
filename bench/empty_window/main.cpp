// The floor the benches compare the program with: an empty Qt Quick window
// (OpenGL, 1280 × 800) loaded through the QML engine, as the program's own
// window is. It prints one line at its first painted frame, the same moment
// the program logs "primer fotograma", and runs until it is stopped.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer desdeInicio;
    desdeInicio.start();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 1280; height: 800; visible: true; color: \"black\" }\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *ventana = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!ventana)
        return 1;
    auto *primerFotograma = new QMetaObject::Connection;
    *primerFotograma = QObject::connect(ventana, &QQuickWindow::frameSwapped, ventana, [primerFotograma, desdeInicio] {
        QObject::disconnect(*primerFotograma);
        delete primerFotograma;
        std::fprintf(stderr, "[EMPTY WINDOW] first frame at %lld ms\n", static_cast<long long>(desdeInicio.elapsed()));
        std::fflush(stderr);
    }, Qt::DirectConnection);
    return app.exec();
}
